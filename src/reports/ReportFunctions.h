#pragma once
// The user functions that report expressions may call, by category, as the designer's
// function list shows them. The registry is process-wide: a subsystem registers its
// functions once (at start-up or before its first report), and every report engine made
// afterwards offers them. Names are recognised regardless of case.
//
//   reports::ReportFunctions::instance().add({
//       "Funciones Tarvel", "ValorEscrito",
//       "Function ValorEscrito(pExValor:Extended):string;",
//       "Convierte un valor numérico a Letras",
//       [](const QVariantList& args) -> QVariant { ... }});
//
// A function reports a bad argument by throwing Exception (or a subclass): the expression
// fails with that message and the object's name.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <mutex>

namespace reports {

struct ReportFunction {
    QString category;
    QString name;
    QString signature;    // as the designer shows it
    QString description;  // one line for the designer
    std::function<QVariant(const QVariantList& args)> call;
};

class ReportFunctions {
public:
    static ReportFunctions& instance();

    // Adds a function; one of the same name (any case) is replaced.
    void add(ReportFunction function);
    bool remove(const QString& name);
    // The function of that name in any case, or an empty one (no call) when none.
    ReportFunction find(const QString& name) const;
    bool contains(const QString& name) const;
    // Categories in the order they were first registered.
    QStringList categories() const;
    QList<ReportFunction> inCategory(const QString& category) const;
    QList<ReportFunction> all() const;
    // Counts every change, so engines know when to offer the functions again.
    quint64 generation() const;

private:
    mutable std::mutex m_mutex;
    QList<ReportFunction> m_functions;
    quint64 m_generation = 0;
};

}  // namespace reports

#pragma once
// Evaluates the expressions of a report on Qt's JavaScript engine. A text object's text is
// fixed text with expressions in [ ]; inside the brackets:
//   QryDatos."NOM_CURS"  (or QryDatos.NOM_CURS)  the field of the bound dataset's current row
//   gStTitulo            a report variable (case-insensitive)
//   Page#, TotalPages#, Line#   page number, number of pages (0 until known), row number
//   Date, Time           the date (dd/mm/yyyy) and time (hh:mm:ss) the report started
//   ValorEscrito(x)      a registered user function (ReportFunctions), any case
// and JavaScript operators and literals; the report designer's habits are accepted too:
// 'text' with '' for a quote, <> for "not equal", = for "equal", and, or, not.
//
// Each distinct expression is compiled once. A failing expression throws
// EReportExpressionError naming the object and giving the engine's message.
#include "platform/core/Exception.h"
#include "reports/ReportModel.h"

#include <QDateTime>
#include <QHash>
#include <QJSValue>
#include <QString>
#include <QVariant>
#include <memory>

class QJSEngine;

namespace reports {

class ReportDataSource;
class ScriptBridge;

class EReportExpressionError : public Exception {
public:
    EReportExpressionError(QString objectName, QString expression, QString detail);
    const char* className() const noexcept override { return "EReportExpressionError"; }
    const QString& objectName() const { return m_objectName; }
    const QString& expression() const { return m_expression; }
    const QString& detail() const { return m_detail; }

private:
    QString m_objectName, m_expression, m_detail;
};

class ReportScript {
public:
    explicit ReportScript(const Report& report);
    ~ReportScript();
    ReportScript(const ReportScript&) = delete;
    ReportScript& operator=(const ReportScript&) = delete;

    const Report& report() const { return m_report; }

    // Binds the rows of a dataset name; the source stays the caller's.
    void bind(const QString& dataSetName, ReportDataSource* source);
    ReportDataSource* source(const QString& dataSetName) const;  // case-insensitive
    QStringList boundNames() const;

    // A value for a variable at run time; it wins over the report's own value.
    void setVariable(const QString& name, const QVariant& value);
    QVariant variable(const QString& name) const;

    void setPage(int page) { m_page = page; }
    void setTotalPages(int pages) { m_totalPages = pages; }
    void setLine(int line) { m_line = line; }
    int page() const { return m_page; }
    // The moment [Date] and [Time] print; set when the report starts.
    void setStartTime(const QDateTime& at) { m_start = at; }
    QDateTime startTime() const { return m_start; }

    // The value of one expression (without brackets).
    QVariant evaluate(const QString& expression, const QString& objectName = {});
    // A text with [ ] expressions, each replaced by its printed value.
    QString expand(const QString& text, const QString& objectName = {});
    // Whether the text holds an expression at all.
    static bool hasExpressions(const QString& text);
    // The JavaScript an expression becomes (for the designer's check and for tests).
    QString translate(const QString& expression) const;

    // The field a whole expression names, when it is a field and nothing else.
    struct FieldRef {
        QString dataSet, field;
        bool valid() const { return !dataSet.isEmpty(); }
    };
    FieldRef fieldReference(const QString& expression) const;

private:
    friend class ScriptBridge;
    struct Compiled;
    Compiled& compiled(const QString& expression, const QString& objectName);
    void installFunctions();
    QVariant fieldValue(const QString& dataSet, const QString& field, QString* error) const;

    Report m_report;
    std::unique_ptr<QJSEngine> m_engine;
    std::unique_ptr<ScriptBridge> m_bridge;
    QHash<QString, ReportDataSource*> m_sources;  // keyed upper-cased
    QHash<QString, QVariant> m_variables;          // keyed upper-cased
    QHash<QString, std::shared_ptr<Compiled>> m_cache;
    quint64 m_functionsGeneration = ~quint64(0);
    int m_page = 1, m_totalPages = 0, m_line = 0;
    QDateTime m_start;
};

}  // namespace reports

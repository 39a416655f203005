#pragma once
// The saved dynamic reports of one program (GN_DREPO rows whose FOR_DREP, upper-cased,
// is the program code), reached through the application server: read, numbered, added,
// renamed, redesigned and deleted, each change with its audit stamp in the server's time.
//
//     DynamicReportStore store(connection, u"KBiZelcu"_s, u"TARVEL"_s);
//     store.open();
//     const int n = store.append(store.defaultName(), plan);   // "Reporte Dinámico 3"
//
// The report number of a new row is drawn by the server (the highest of the program plus
// one, inside the write), so two users saving at once never get the same number.
#include <QByteArray>
#include <QString>
#include <QVariant>

class QObject;
class SClientDataSet;
class TCustomRemoteServer;

class DynamicReportStore {
public:
    static constexpr const char* kProvider = "DtsPDRepo";
    // The constant that marks a report made by the dynamic reports window.
    static QString plantillaDinamica() { return QStringLiteral("PLANTILLA DINAMICA FASTREPORTS"); }
    // The longest name GN_DREPO keeps.
    static constexpr int kNameLength = 50;

    DynamicReportStore(TCustomRemoteServer* server, QString program, QString user, QObject* owner = nullptr);
    ~DynamicReportStore();
    DynamicReportStore(const DynamicReportStore&) = delete;
    DynamicReportStore& operator=(const DynamicReportStore&) = delete;

    QString program() const { return m_program; }
    QString user() const { return m_user; }
    TCustomRemoteServer* server() const { return m_server; }

    // Reads the program's reports (in number order) through the provider given; changes
    // are applied at once unless autoApply is off (then applyUpdates() sends them).
    void open(const QString& provider = QLatin1String(kProvider));
    // Reads them through "DtsPTemporal", for a server whose "DtsPDRepo" fails.
    void openThroughTemporal();
    void setAutoApply(bool on);
    // The rows read; the current row is the report the window works on.
    SClientDataSet* rows() const { return m_rows; }

    int count() const;
    // Moves to the report with that number; false when the program has none.
    bool locate(int number) const;
    int number() const;
    QString name() const;
    // The current report's stored definition; empty when REP_PLAN is null.
    QByteArray plan() const;
    bool hasPlan() const;

    // "Reporte Dinámico N": N starts at the count of saved reports plus 1 and goes up while
    // a saved report of the program has that number.
    QString defaultName() const;
    // The next report number of a program: the highest saved plus 1, 1 for the first.
    int maximoForma(const QString& program) const;

    // Adds a report with stamp "A" and returns the number the server gave it. The name is
    // checked first (see checkName); a failure leaves no row.
    int append(const QString& name, const QByteArray& plan);
    // The name of the current report, stamped "M" (pending until applyUpdates when autoApply
    // is off). Refuses a null or blank name with "Nuevo Nombre del Reporte Inválido.".
    void rename(const QString& name);
    // The definition of the current report, stamped "M".
    void setPlan(const QByteArray& plan);
    // Deletes the current report.
    void remove();
    // Sends pending changes; throws the first error, and then nothing is applied.
    void applyUpdates();
    void cancelUpdates();
    int changeCount() const;

    // A name for a report: not blank, at most kNameLength characters, not the name of another
    // report of the program (compared trimmed and without regard to case). Throws with the
    // reason; exceptNumber is the report being renamed.
    void checkName(const QString& name, int exceptNumber = 0) const;

private:
    void stamp(const char* state);
    QVariant serverNow() const;

    TCustomRemoteServer* m_server;
    QString m_program;
    QString m_user;
    SClientDataSet* m_rows;
    SClientDataSet* m_temporal;
};

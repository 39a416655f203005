#pragma once
// The change log of one dataset: a GN_LOGBO row for every deleted record ("D") and every
// posted edit ("E"); inserts are not logged.
//
//     auto* log = new TKDatasetLog(form);
//     log->setUsua(sessionContext().gStCodiUsua);
//     log->setDataSet(qryBiZelcu);   // takes over BeforeDelete, BeforeEdit, BeforePost
//
// Attaching keeps the dataset's own BeforeDelete, BeforeEdit and BeforePost and runs
// each of them before the log's work, so an abort there logs nothing. Detaching (another
// dataset, nullptr, or destroying the log) puts them back; when someone chained on top
// of the log meanwhile, the log's callbacks stay in their chain and only forward.
//
// The log row is written through a log dataset of the watched dataset's family: an
// SClientDataSet (applies itself) or a plain TClientDataSet (applied at once, errors
// ignored) on provider "DtsPTemporal" and the watched dataset's server, or an SQuery on
// the watched query's connection. Its columns are filled by position: kind, user, date
// (the server's "BuscarFechaServidor"; the workstation clock for a direct query), table,
// text, IPv4 list, computer name, employee number (COD_EMPL, 0 when absent).
//
// Errors abort the user's delete or post: "El componente <class> no tiene programación"
// for other dataset families, "La consulta para las pistas de Auditoría debe ser
// modificable y de una sola tabla" for read-only datasets, "La consulta no tiene asignada
// la tabla principal" without a main table, "No se ha asignado el campo usuario para las
// pistas de Auditoria" without a user code, and the database errors of the write.
#include "platform/core/TComponent.h"
#include "platform/db/TDataSet.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QTimer;

class TKDatasetLog : public TComponent {
    Q_OBJECT
public:
    explicit TKDatasetLog(QObject* owner = nullptr);
    ~TKDatasetLog() override;

    TDataSet* dataSet() const { return m_dataSet; }
    // Detaches from the previous dataset and attaches to this one (nullptr only detaches).
    void setDataSet(TDataSet* dataSet);
    // Off: the chained callbacks still run, nothing is written. On after construction.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Field names always reported on an edit, changed or not (case-insensitive substring).
    QString fieldsToReportOnEdit() const { return m_fieldsToReportOnEdit; }
    void setFieldsToReportOnEdit(const QString& names) { m_fieldsToReportOnEdit = names; }
    // Milliseconds the log dataset stays open after a write; 0 keeps it open until the
    // next write reopens it.
    int closeTime() const { return m_closeTime; }
    void setCloseTime(int msecs);

    // The user code written into every row; set by the log's owners.
    QString usua() const { return m_usua; }
    void setUsua(const QString& userCode) { m_usua = userCode; }

    // The dataset the rows are written with; nullptr when the watched family has none.
    TDataSet* logDataSet() const { return m_logDataSet.get(); }
    // The table name written into the rows, once found.
    QString tableName() const { return m_tableName; }

    static const QString kLogCommandText;
    static const QString kLogProvider;

    // The table of a plain client dataset's statement: the ten characters after the
    // first "FROM" of the upper-cased text, trimmed.
    static QString tableFromCommandText(const QString& commandText);

private:
    struct Hook;
    struct ChainedEvent;
    enum class Family { None, AppServerClient, PlainClient, DirectQuery };

    void attach(TDataSet* dataSet);
    void detach();
    void createLogDataSet();

    void logBeforeEdit(TDataSet* dataSet);
    void logBeforeDelete(TDataSet* dataSet);
    void logBeforePost(TDataSet* dataSet);

    void prepare();
    void connectLogDataSet();
    void findTableName();
    void findPrimaryKey();
    QDateTime changeTime() const;
    void write(const QString& kind, const QStringList& lines);
    void scheduleClose();

    QPointer<TDataSet> m_dataSet;
    std::shared_ptr<Hook> m_hook;
    Family m_family = Family::None;
    std::unique_ptr<TDataSet> m_logDataSet;
    std::unique_ptr<QTimer> m_closeTimer;

    bool m_enabled = true;
    QString m_fieldsToReportOnEdit;
    int m_closeTime = 0;
    QString m_usua;
    QString m_tableName;
    double m_employee = 0;
    QString m_computerName;
    QString m_ipList;
    QStringList m_snapshot;
    QString m_primaryKey;
    bool m_primaryKeyLooked = false;
};

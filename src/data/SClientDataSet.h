#pragma once
// The suite's client dataset. Over the platform's client dataset it adds:
//  - AutoApply (default on): after every post and delete that leaves changes in the log,
//    the changes go to the server (ApplyUpdates(-1)); an error there is raised again as
//    "<dataset name>: <message>". A post that changed nothing sends nothing.
//  - SQL: the command text as lines, kept equal to it in both directions. Setting the
//    command text closes the dataset and replaces the lines only when they differ;
//    changing the lines closes the dataset and sets the command text only when it
//    differs.
//  - a connection component as remote server (setRemoteServer(TCustomRemoteServer*)).
//  - stored settings for the tools that build SQL on the dataset (SMainTable, Company,
//    Criteria, SortCriteria, SAuditFields, DebugMode).
//  - reconcile handlers: OstrelReconcileError (the default) asks the standard
//    reconcile-error dialog and, unless the answer is Cancel, puts the dataset back into
//    edit on the failed row once the apply is over; TarvelReconcileError raises
//    EDatabaseError with the server's message.
//
//     auto* qry = new SClientDataSet(dm);
//     qry->setName(u"QryBiZelcu"_s);
//     qry->setRemoteServer(connection);
//     qry->setProviderName(u"DtsPBiZelcu"_s);
//     qry->sql().add(u"SELECT * FROM BI_ZELCU"_s);   // the command text follows
//     qry->open();
//     qry->edit(); ...; qry->post();                  // applied at once
#include "data/TCustomRemoteServer.h"
#include "data/TStringList.h"
#include "platform/db/TClientDataSet.h"

#include <QPointer>
#include <optional>


class SClientDataSet : public TClientDataSet {
    Q_OBJECT
public:
    using ReconcileHandler = std::function<ReconcileAction(TClientDataSet*, const ReconcileError&, UpdateKind)>;

    explicit SClientDataSet(QObject* owner = nullptr);
    ~SClientDataSet() override;

    bool autoApply() const { return m_autoApply; }
    void setAutoApply(bool on) { m_autoApply = on; }
    QString sMainTable() const { return m_sMainTable; }
    void setSMainTable(const QString& table) { m_sMainTable = table; }
    // The lines of the command text; changing them sets the command text.
    TStringList& sql() { return m_sql; }
    const TStringList& sql() const { return m_sql; }
    void setSQL(const QStringList& lines) { m_sql.assign(lines); }
    int company() const { return m_company; }
    void setCompany(int company) { m_company = company; }
    QString criteria() const { return m_criteria; }
    void setCriteria(const QString& criteria) { m_criteria = criteria; }
    QString sortCriteria() const { return m_sortCriteria; }
    void setSortCriteria(const QString& criteria) { m_sortCriteria = criteria; }
    bool sAuditFields() const { return m_sAuditFields; }
    void setSAuditFields(bool on) { m_sAuditFields = on; }
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on) { m_debugMode = on; }

    // The connection component the dataset reaches its provider through; nullptr when
    // none (or when a provider was given directly).
    TCustomRemoteServer* remoteServerComponent() const { return m_remoteServer; }
    void setRemoteServer(TCustomRemoteServer* connection);
    void setRemoteServer(DataProviderPtr provider);

    void setCommandText(const QString& text) override;
    void post() override;
    // The platform's apply; afterwards the dataset goes back into edit on the row that
    // OstrelReconcileError left to correct.
    int applyUpdates(int maxErrors) override;
    // After the dataset's settings were loaded: a command text that differs from the SQL
    // lines is copied into them.
    void loaded();

    ReconcileAction OstrelReconcileError(TClientDataSet* dataSet, const ReconcileError& error, UpdateKind kind);
    ReconcileAction TarvelReconcileError(TClientDataSet* dataSet, const ReconcileError& error, UpdateKind kind);
    // The two handlers, ready to assign to OnReconcileError.
    ReconcileHandler ostrelReconcileErrorHandler();
    ReconcileHandler tarvelReconcileErrorHandler();

protected:
    void internalDelete() override;

private:
    void applyAfterChange(bool resumeEdit);
    void sqlChanged();
    void resumeEdit();

    bool m_autoApply = true;
    QString m_sMainTable;
    TStringList m_sql;
    int m_company = 0;
    QString m_criteria;
    QString m_sortCriteria;
    bool m_sAuditFields = false;
    bool m_debugMode = false;
    QPointer<TCustomRemoteServer> m_remoteServer;
    std::optional<TBookmark> m_editAfterApply;
};

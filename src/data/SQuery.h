/*
 * Adds a set of independent stored values to a direct query. Each setter writes its one member and
 * does nothing more: it does not check the value, signal a change, or open, close or refresh the
 * query. Code that wants a setting to have an effect has to read it through the getter and act on
 * it. The setters can therefore run in any order, before or after the query opens.
 */
#pragma once
// The suite's direct query: the platform's, with the settings that the process log and the
// tools that build SQL keep with it (stored only).
#include "data/TDirectQuery.h"

class SQuery : public TDirectQuery {
    Q_OBJECT
public:
    explicit SQuery(QObject* owner = nullptr);
    ~SQuery() override;

    QString sMainTable() const { return m_sMainTable; }
    void setSMainTable(const QString& v) { m_sMainTable = v; }
    int company() const { return m_company; }
    void setCompany(int v) { m_company = v; }
    QString criteria() const { return m_criteria; }
    // Kept exactly as given, with no trimming and no merging into the SQL.
    void setCriteria(const QString& v) { m_criteria = v; }
    QString sortCriteria() const { return m_sortCriteria; }
    void setSortCriteria(const QString& v) { m_sortCriteria = v; }
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool v) { m_debugMode = v; }
    QString sProgramName() const { return m_sProgramName; }
    void setSProgramName(const QString& v) { m_sProgramName = v; }
    QString sUser() const { return m_sUser; }
    void setSUser(const QString& v) { m_sUser = v; }
    QString originalSQL() const { return m_originalSQL; }
    // Only a copy for callers: nothing in this class ties it to the SQL that the base query runs.
    void setOriginalSQL(const QString& v) { m_originalSQL = v; }
    QString sIPcliente() const { return m_sIPcliente; }
    void setSIPcliente(const QString& v) { m_sIPcliente = v; }
    QString sMaquinaCliente() const { return m_sMaquinaCliente; }
    void setSMaquinaCliente(const QString& v) { m_sMaquinaCliente = v; }
    bool sLogSQL() const { return m_sLogSQL; }
    void setSLogSQL(bool v) { m_sLogSQL = v; }
    QString sFiltrarUsuarioLog() const { return m_sFiltrarUsuarioLog; }
    void setSFiltrarUsuarioLog(const QString& v) { m_sFiltrarUsuarioLog = v; }
    QString sFiltrarProgramaLog() const { return m_sFiltrarProgramaLog; }
    void setSFiltrarProgramaLog(const QString& v) { m_sFiltrarProgramaLog = v; }
    QString sTiempoLog() const { return m_sTiempoLog; }
    // Held as text, so no number is parsed and no range is checked here.
    void setSTiempoLog(const QString& v) { m_sTiempoLog = v; }
    QString sHostNameLog() const { return m_sHostNameLog; }
    // The log host, database, user and password are set one at a time and open no connection, so
    // they may be incomplete between calls.
    void setSHostNameLog(const QString& v) { m_sHostNameLog = v; }
    QString sDataBaseLog() const { return m_sDataBaseLog; }
    void setSDataBaseLog(const QString& v) { m_sDataBaseLog = v; }
    QString sUserDataBaseLog() const { return m_sUserDataBaseLog; }
    void setSUserDataBaseLog(const QString& v) { m_sUserDataBaseLog = v; }
    QString sPasswordDataBaseLog() const { return m_sPasswordDataBaseLog; }
    void setSPasswordDataBaseLog(const QString& v) { m_sPasswordDataBaseLog = v; }

private:
    QString m_sMainTable;
    // Without the initializer an int member would start indeterminate. A reader cannot tell this 0
    // from one set on purpose.
    int m_company = 0;
    QString m_criteria;
    QString m_sortCriteria;
    bool m_debugMode = false;
    QString m_sProgramName;
    QString m_sUser;
    QString m_originalSQL;
    QString m_sIPcliente;
    QString m_sMaquinaCliente;
    bool m_sLogSQL = false;
    QString m_sFiltrarUsuarioLog;
    QString m_sFiltrarProgramaLog;
    QString m_sTiempoLog;
    QString m_sHostNameLog;
    QString m_sDataBaseLog;
    QString m_sUserDataBaseLog;
    QString m_sPasswordDataBaseLog;
};

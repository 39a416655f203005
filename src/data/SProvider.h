#pragma once
// The suite's dataset provider: the platform's, with the audit and log settings that the
// suite's servers read (stored only) and the audit handler GenerarAuditoria, which on the
// workstation does nothing (the server keeps the audit trail).
//
//     provider->BeforeUpdateRecord = provider->generarAuditoriaHandler();
#include "data/TDataSetProvider.h"

#include <QString>

class SProvider : public TDataSetProvider {
    Q_OBJECT
public:
    explicit SProvider(QObject* owner = nullptr);
    ~SProvider() override;

    QString sAuditoria() const { return m_sAuditoria; }
    void setSAuditoria(const QString& v) { m_sAuditoria = v; }
    QString sProgramName() const { return m_sProgramName; }
    void setSProgramName(const QString& v) { m_sProgramName = v; }
    QString sIPcliente() const { return m_sIPcliente; }
    void setSIPcliente(const QString& v) { m_sIPcliente = v; }
    QString sMaquinaCliente() const { return m_sMaquinaCliente; }
    void setSMaquinaCliente(const QString& v) { m_sMaquinaCliente = v; }
    QString sHostNameLog() const { return m_sHostNameLog; }
    void setSHostNameLog(const QString& v) { m_sHostNameLog = v; }
    QString sDataBaseLog() const { return m_sDataBaseLog; }
    void setSDataBaseLog(const QString& v) { m_sDataBaseLog = v; }
    QString sUserDataBaseLog() const { return m_sUserDataBaseLog; }
    void setSUserDataBaseLog(const QString& v) { m_sUserDataBaseLog = v; }
    QString sPasswordDataBaseLog() const { return m_sPasswordDataBaseLog; }
    void setSPasswordDataBaseLog(const QString& v) { m_sPasswordDataBaseLog = v; }

    void GenerarAuditoria(QObject* sender, TDataSet* source, TClientDataSet* delta, UpdateKind kind);
    UpdateRecordEvent generarAuditoriaHandler();

private:
    QString m_sAuditoria;
    QString m_sProgramName;
    QString m_sIPcliente;
    QString m_sMaquinaCliente;
    QString m_sHostNameLog;
    QString m_sDataBaseLog;
    QString m_sUserDataBaseLog;
    QString m_sPasswordDataBaseLog;
};

#pragma once
// The suite's direct connection: the platform's, with the program, user and transaction
// settings the process log keeps with it (stored only; the password in memory only).
#include "data/TDirectConnection.h"

class SDatabase : public TDirectConnection {
    Q_OBJECT
public:
    explicit SDatabase(QObject* owner = nullptr);
    ~SDatabase() override;

    QString sProgramName() const { return m_sProgramName; }
    void setSProgramName(const QString& v) { m_sProgramName = v; }
    QString sUser() const { return m_sUser; }
    void setSUser(const QString& v) { m_sUser = v; }
    QString sPassword() const { return m_sPassword; }
    void setSPassword(const QString& v) { m_sPassword = v; }
    bool sTransac() const { return m_sTransac; }
    void setSTransac(bool on) { m_sTransac = on; }
    int sIsolationLevel() const { return m_sIsolationLevel; }
    void setSIsolationLevel(int level) { m_sIsolationLevel = level; }

private:
    QString m_sProgramName;
    QString m_sUser;
    QString m_sPassword;
    bool m_sTransac = false;
    int m_sIsolationLevel = 0;
};

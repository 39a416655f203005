#pragma once
// A direct database connection over a Qt SQL driver ("QSQLITE", "QPSQL"), for the few
// places that write to the database without the application server (the process log).
// Each component has a Qt SQL connection of its own, opened by setConnected(true) and
// removed on disconnect. The password is kept in memory only.
//
//     auto* db = new TDirectConnection(dm);
//     db->setDriverName(u"QSQLITE"_s);
//     db->setDatabaseName(path);
//     db->open();                        // EDatabaseError with the driver's message
#include "platform/core/TComponent.h"

#include <QSqlDatabase>
#include <functional>

class TDirectConnection : public TComponent {
    Q_OBJECT
public:
    using Event = std::function<void(TDirectConnection*)>;

    explicit TDirectConnection(QObject* owner = nullptr);
    ~TDirectConnection() override;

    QString driverName() const { return m_driverName; }
    void setDriverName(const QString& v) { changeSetting(m_driverName, v); }
    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& v) { changeSetting(m_databaseName, v); }
    QString hostName() const { return m_hostName; }
    void setHostName(const QString& v) { changeSetting(m_hostName, v); }
    int port() const { return m_port; }
    void setPort(int port);
    QString userName() const { return m_userName; }
    void setUserName(const QString& v) { changeSetting(m_userName, v); }
    void setPassword(const QString& v) { changeSetting(m_password, v); }
    QString connectOptions() const { return m_connectOptions; }
    void setConnectOptions(const QString& v) { changeSetting(m_connectOptions, v); }

    bool connected() const { return m_open; }
    virtual void setConnected(bool on);
    void open() { setConnected(true); }
    void close() { setConnected(false); }

    // The open connection; connects first. Throws EDatabaseError.
    QSqlDatabase database();

    // Transactions of the connection; EDatabaseError when the driver refuses.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    Event BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

private:
    void changeSetting(QString& setting, const QString& value);

    QString m_connectionName;
    QString m_driverName;
    QString m_databaseName;
    QString m_hostName;
    int m_port = -1;
    QString m_userName;
    QString m_password;
    QString m_connectOptions;
    bool m_open = false;
    bool m_inTransaction = false;
};

/*
 * Runs one named Qt SQL connection per component, registered when it connects and removed when it
 * disconnects. Changing a setting closes the connection first, and the next use opens it with the
 * new values. Transaction calls connect on demand, and a flag remembers an open transaction so
 * that disconnecting can roll it back.
 */
#include "data/TDirectConnection.h"

#include "platform/core/Exception.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace {

QString errorText(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

} // namespace

TDirectConnection::TDirectConnection(QObject* owner) : TComponent(owner)
{
    // Qt keeps connections in a registry by name, and adding a name twice replaces the first, so
    // each component needs its own. The atomic counter keeps names distinct across threads.
    static QAtomicInteger<quint64> serial;
    m_connectionName = QStringLiteral("tarvel-direct-%1").arg(serial.fetchAndAddRelaxed(1));
}

TDirectConnection::~TDirectConnection()
{
    // A disconnect handler may throw, and an exception must not leave a destructor.
    try {
        setConnected(false);
    } catch (...) {
    }
}

void TDirectConnection::changeSetting(QString& setting, const QString& value)
{
    if (setting == value)
        return;
    setConnected(false);
    setting = value;
}

void TDirectConnection::setPort(int port)
{
    if (port == m_port)
        return;
    setConnected(false);
    m_port = port;
}

void TDirectConnection::setConnected(bool on)
{
    if (on == m_open)
        return;
    if (on) {
        // Called before the settings are read, so a handler can still fill them in; the setters'
        // disconnect does nothing while m_open is false.
        if (BeforeConnect)
            BeforeConnect(this);
        if (!QSqlDatabase::isDriverAvailable(m_driverName))
            throw EDatabaseError(QStringLiteral("Database driver '%1' is not available").arg(m_driverName));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(m_driverName, m_connectionName);
            db.setDatabaseName(m_databaseName);
            db.setHostName(m_hostName);
            // The default of -1 leaves the port to the driver.
            if (m_port > 0)
                db.setPort(m_port);
            db.setUserName(m_userName);
            db.setPassword(m_password);
            db.setConnectOptions(m_connectOptions);
            if (!db.open()) {
                const QString message = errorText(db.lastError());
                // Qt wants no handle in use when a connection is removed, so this one is cleared
                // first, after its error text has been taken.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_connectionName);
                throw EDatabaseError(message);
            }
        }
        m_open = true;
        if (AfterConnect)
            AfterConnect(this);
    } else {
        if (BeforeDisconnect)
            BeforeDisconnect(this);
        {
            // The false argument stops Qt from reopening the connection here. The block ends the
            // handle's life before removeDatabase.
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            if (m_inTransaction)
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
        m_open = false;
        m_inTransaction = false;
        if (AfterDisconnect)
            AfterDisconnect(this);
    }
}

QSqlDatabase TDirectConnection::database()
{
    setConnected(true);
    // Callers should let go of the returned handle before disconnecting, for the same reason.
    return QSqlDatabase::database(m_connectionName, false);
}

void TDirectConnection::startTransaction()
{
    QSqlDatabase db = database();
    if (!db.transaction())
        throw EDatabaseError(errorText(db.lastError()));
    m_inTransaction = true;
}

void TDirectConnection::commit()
{
    QSqlDatabase db = database();
    if (!db.commit())
        throw EDatabaseError(errorText(db.lastError()));
    // Reached only on success; after a failed commit the flag stays set and disconnecting rolls
    // back.
    m_inTransaction = false;
}

void TDirectConnection::rollback()
{
    QSqlDatabase db = database();
    // Cleared before the attempt, so a failed rollback is not tried again on disconnect.
    m_inTransaction = false;
    if (!db.rollback())
        throw EDatabaseError(errorText(db.lastError()));
}

/*
 * Keeps a second set of server identifiers for the non-DCOM protocols, and configure() chooses
 * which set the base connection uses. The setters influence each other: the non-DCOM class can
 * rewrite m_serverName, and the non-DCOM name is compared with m_serverName to decide whether the
 * class is looked up again, so their order matters. Failures while connecting are reworded with
 * the computer and server names.
 */
#include "data/SDCOMConnection.h"

#include "data/ServerRegistry.h"
#include "session/TSessionContext.h"
#include "platform/core/Exception.h"

SDCOMConnection::SDCOMConnection(QObject* owner) : TDCOMConnection(owner) {}

SDCOMConnection::~SDCOMConnection() = default;

QString SDCOMConnection::serverGUIDNet() const
{
    return m_classIdNet.isNull() ? QString() : ServerRegistry::toRegistryForm(m_classIdNet);
}

void SDCOMConnection::setServerGUIDNet(const QString& guid)
{
    disconnectForChange();
    if (guid.trimmed().isEmpty()) {
        m_classIdNet = QUuid();
        return;
    }
    m_classIdNet = parseClassId(guid);
    // A class without a registered name leaves m_serverName as it was.
    const QString progId = ServerRegistry::progIdOf(m_classIdNet);
    if (!progId.isEmpty())
        m_serverName = progId;
}

void SDCOMConnection::setServerNameNet(const QString& name)
{
    if (name != m_serverName && !loading()) {
        setConnected(false);
        m_classIdNet = ServerRegistry::classIdOf(name);
    }
    m_serverNameNet = name;
}

QString SDCOMConnection::connectionErrorText(const QString& message) const
{
    const QString cr = QStringLiteral("\r");
    const QString computer = m_computerName.trimmed().isEmpty() ? QStringLiteral("ComputerName: LocalMachine")
                                                                : QStringLiteral("ComputerName: ") + m_computerName;
    return QStringLiteral("SDCOM ") + name() + QStringLiteral(". Non successful connection Server!") + cr + cr + computer + cr
        + QStringLiteral("Server Name: ") + m_serverName + cr + cr + QStringLiteral("Error message:") + cr + message;
}

void SDCOMConnection::setConnected(bool on)
{
    try {
        doSetConnected(on);
    } catch (const EAbort&) {
        // EAbort passes through with no added text; the errors caught below become a plain
        // Exception, whatever type they had.
        throw;
    } catch (const Exception& e) {
        throw Exception(connectionErrorText(e.message()));
    } catch (const std::exception& e) {
        throw Exception(connectionErrorText(QString::fromLocal8Bit(e.what())));
    }
}

void SDCOMConnection::configure(const TSessionContext& session)
{
    setComputerName(session.gStServidorApp);
    setServerGUID(session.gStServerGUID);
    setServerName(session.gStServerName);
    setServerGUIDNet(QString());
    setServerNameNet(QString());
    setPublicKeyToken(QString());
    // For DCOM the non-DCOM identifiers stay blank, so none remain from an earlier configure().
    if (session.isDcom())
        return;
    setComputerName(QString());
    setServerGUID(session.gStServerGUIDNet);
    setServerGUIDNet(session.gStServerGUIDNet);
    // Follows setServerGUIDNet, which may have put the registry's name into m_serverName, and
    // precedes setServerNameNet, which keeps the class just set when the names are equal.
    setServerName(session.gStServerNameNet);
    setServerNameNet(session.gStServerNameNet);
    setPublicKeyToken(session.gStPublicKeyToken);
}

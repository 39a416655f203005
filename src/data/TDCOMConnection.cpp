/*
 * Chooses and creates the application server from a class and a computer name. The class
 * identifier and the server name are kept in step through the registry when either is set, and a
 * changed setting drops the open connection, so the next connect builds a server from the new
 * values. Creation resolves the class first, then picks the local component or HTTP.
 */
#include "data/TDCOMConnection.h"

#include "data/AppServerAddress.h"
#include "data/ServerRegistry.h"
#include "data/TLocalServerComponent.h"
#include "platform/core/Exception.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QRegularExpression>

TDCOMConnection::TDCOMConnection(QObject* owner) : TCustomRemoteServer(owner) {}

TDCOMConnection::~TDCOMConnection() = default;

void TDCOMConnection::disconnectForChange()
{
    if (!loading())
        setConnected(false);
}

QUuid TDCOMConnection::parseClassId(const QString& text)
{
    // The pattern is stricter than QUuid::fromString, which returns a null identifier for bad text
    // instead of failing. An all-zero identifier in braces passes and gives a null one.
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    return QUuid::fromString(t);
}

void TDCOMConnection::setComputerName(const QString& name)
{
    // Setting the same name again keeps the connection open.
    if (name == m_computerName)
        return;
    disconnectForChange();
    m_computerName = name;
}

QString TDCOMConnection::serverGUID() const
{
    return m_classId.isNull() ? QString() : ServerRegistry::toRegistryForm(m_classId);
}

void TDCOMConnection::setServerGUID(const QString& guid)
{
    disconnectForChange();
    if (guid.trimmed().isEmpty()) {
        // The server name stays, so the class can still be found by name when connecting.
        m_classId = QUuid();
        return;
    }
    // Parsing throws before the assignment, so bad text leaves the previous class in place, though
    // the connection has been closed by then.
    m_classId = parseClassId(guid);
    const QString progId = ServerRegistry::progIdOf(m_classId);
    if (!progId.isEmpty())
        m_serverName = progId;
}

void TDCOMConnection::setServerName(const QString& name)
{
    if (name == m_serverName)
        return;
    disconnectForChange();
    // The member is written directly because setServerGUID would replace the name with the
    // registry's spelling; the caller's own spelling is kept.
    m_classId = ServerRegistry::classIdOf(name);
    m_serverName = name;
}

AppServerPtr TDCOMConnection::createAppServer()
{
    if (m_classId.isNull() && m_serverName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Missing server name or GUID"));
    const ServerRegistry::Entry entry = ServerRegistry::find(m_classId, m_serverName);
    if (entry.kind == ServerRegistry::Kind::Unknown)
        throw EOSError(QStringLiteral("Class not registered"));

    const QString computer = m_computerName.trimmed();
    // A local component class with a computer name does not stop here: it goes over HTTP to that
    // computer like the other class.
    if (computer.isEmpty() && entry.kind == ServerRegistry::Kind::LocalComponent)
        return std::make_shared<TLocalServerComponent>();

    const QUrl url = AppServerAddress::url(QStringLiteral("http"), computer.isEmpty() ? QStringLiteral("127.0.0.1") : computer);
    auto server = std::make_shared<RemoteAppServer>(std::make_shared<HttpTransport>(url));
    // Creating the remote object answers at once whether the server is there: a call that
    // needs no session tells the same.
    QVariantList probe{QStringLiteral("DCOM"), computer};
    // If this call throws, the server is never returned and the component stays disconnected.
    server->call(QStringLiteral("Set_Appserver"), probe);
    return server;
}

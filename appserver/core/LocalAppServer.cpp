/*
 * Passes each server call to one of two RemoteAppServer objects: one reaches a ServerCore in this
 * process through a dispatcher, the other, when set, reaches another server over HTTP. target()
 * chooses anew at each call, so a change made in call() also holds for getData() and
 * applyUpdates().
 */
#include "appserver/core/LocalAppServer.h"

#include "appserver/core/Logging.h"
#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerCore.h"
#include "platform/core/Exception.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QUrl>

std::shared_ptr<LocalAppServer> LocalAppServer::create(const QString& path)
{
    ServerConfig c;
    c.databaseUrl = QStringLiteral("sqlite:") + (path.isEmpty() ? ServerConfig::defaultSqlitePath() : path);
    return create(c);
}

std::shared_ptr<LocalAppServer> LocalAppServer::create(const ServerConfig& config)
{
    return std::shared_ptr<LocalAppServer>(new LocalAppServer(config));
}

TransportPtr LocalAppServer::inProcessTransport(std::shared_ptr<ServerCore> core)
{
    auto dispatcher = std::make_shared<RequestDispatcher>(std::move(core));
    // The lambda's copy of the pointer keeps the dispatcher alive for as long as the handler
    // exists.
    return std::make_shared<LocalTransport>(LocalTransport::ResponseHandler(
        [dispatcher](const QByteArray& rq, const WireLimits& limits) { return dispatcher->handleInProcess(rq, PeerInfo{}, limits); }));
}

// m_core is declared before m_local and so is built first; the transport needs it.
LocalAppServer::LocalAppServer(const ServerConfig& config)
    : m_core(std::make_shared<ServerCore>(config)), m_local(std::make_shared<RemoteAppServer>(inProcessTransport(m_core)))
{
}

IAppServer& LocalAppServer::target() const
{
    return m_remote ? static_cast<IAppServer&>(*m_remote) : static_cast<IAppServer&>(*m_local);
}

QVariant LocalAppServer::call(const QString& method, QVariantList& args)
{
    if (method.trimmed().compare(u"Set_Appserver", Qt::CaseInsensitive) == 0 && args.size() >= 2) {
        const QString protocol = args[0].toString().trimmed().toUpper();
        const QString host = args[1].toString().trimmed();
        if ((protocol == QLatin1String("HTTP") || protocol == QLatin1String("HTTPS")) && !host.isEmpty()) {
            QUrl url(protocol.toLower() + QStringLiteral("://") + host);
            if (!url.isValid() || url.host().isEmpty())
                throw ERemoteError(QStringLiteral("Invalid application server address %1").arg(host));
            if (url.port() < 0)
                url.setPort(8211);
            url.setPath(QStringLiteral("/rpc"));
            m_remote = std::make_shared<RemoteAppServer>(std::make_shared<HttpTransport>(url));
            qCInfo(lcCore) << "calls now go to" << url.toString();
            return 0;
        }
        // Another protocol or an empty host goes back to the server in this process, which then
        // receives this call itself.
        m_remote.reset();
    }
    return target().call(method, args);
}

DataPacket LocalAppServer::getData(const DataRequest& request)
{
    return target().getData(request);
}

ApplyResult LocalAppServer::applyUpdates(const ApplyRequest& request)
{
    return target().applyUpdates(request);
}

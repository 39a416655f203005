#include "data/TLocalServerComponent.h"

#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerConfig.h"
#include "appserver/core/ServerCore.h"
#include "data/AppServerAddress.h"
#include "platform/core/Exception.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// One server core per database file while any component uses it: opening a core checks
// (and on first use builds) the database, which is worth doing once.
std::shared_ptr<ServerCore> sharedCore(const QString& path)
{
    static QMutex mutex;
    static QHash<QString, std::weak_ptr<ServerCore>> cores;
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&mutex);
    if (auto core = cores.value(key).lock())
        return core;
    // The embedded database is created on first use, its folder too.
    QDir().mkpath(QFileInfo(key).absolutePath());
    ServerConfig config;
    config.databaseUrl = QStringLiteral("sqlite:") + key;
    auto core = std::make_shared<ServerCore>(config);
    cores.insert(key, core);
    return core;
}

AppServerPtr inProcessServer()
{
    auto dispatcher = std::make_shared<RequestDispatcher>(sharedCore(ServerConfig::defaultSqlitePath()));
    auto transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) { return dispatcher->handle(rq, PeerInfo{}); });
    return std::make_shared<RemoteAppServer>(transport);
}

} // namespace

TLocalServerComponent::TLocalServerComponent() = default;

TLocalServerComponent::~TLocalServerComponent() = default;

void TLocalServerComponent::setAppserver(const QString& protocol, const QString& host)
{
    const QString p = protocol.trimmed().toUpper();
    AppServerPtr next;
    if (p == QLatin1String("LOCAL"))
        next = inProcessServer();
    else if (p == QLatin1String("HTTP") || p == QLatin1String("HTTPS"))
        next = std::make_shared<RemoteAppServer>(std::make_shared<HttpTransport>(AppServerAddress::url(p.toLower(), host)));
    else
        throw ERemoteError(QStringLiteral("Unsupported application server protocol '%1'").arg(protocol.trimmed()));
    m_target = std::move(next);
    m_protocol = p;
}

IAppServer& TLocalServerComponent::target() const
{
    if (!m_target)
        throw ERemoteError(QStringLiteral("The application server is not set (Set_Appserver)"));
    return *m_target;
}

QVariant TLocalServerComponent::call(const QString& method, QVariantList& args)
{
    if (method.trimmed().compare(u"Set_Appserver", Qt::CaseInsensitive) == 0) {
        setAppserver(args.value(0).toString(), args.value(1).toString());
        return 0;
    }
    return target().call(method, args);
}

DataPacket TLocalServerComponent::getData(const DataRequest& request)
{
    return target().getData(request);
}

ApplyResult TLocalServerComponent::applyUpdates(const ApplyRequest& request)
{
    return target().applyUpdates(request);
}

#include "localserver/TInProcessServer.h"

#include "appserver/core/LocalAppServer.h"
#include "appserver/core/ServerConfig.h"
#include "appserver/core/ServerCore.h"
#include "platform/remote/InProcessServer.h"
#include "platform/remote/RemoteAppServer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

// One server core per database file while any connection uses it: opening a core checks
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

} // namespace

void TInProcessServer::install()
{
    InProcessServer::install([] { return create(); });
}

AppServerPtr TInProcessServer::create(const QString& path)
{
    return std::make_shared<RemoteAppServer>(
        LocalAppServer::inProcessTransport(sharedCore(path.isEmpty() ? ServerConfig::defaultSqlitePath() : path)));
}

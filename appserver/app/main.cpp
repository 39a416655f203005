// tarvel-appserver: serves the application server core over HTTP(S) until SIGTERM or
// SIGINT, or creates the database's schema and demo data with --init-db.
#include "appserver/app/AppServerOptions.h"
#include "appserver/http/SignalWatcher.h"
#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerCore.h"
#include "appserver/core/UserAdmin.h"
#include "appserver/http/HttpLogging.h"
#include "appserver/http/HttpServer.h"
#include "appserver/schema/DatabaseUrl.h"
#include "platform/core/Exception.h"
#include "platform/core/LocalTimeZone.h"
#include "platform/core/Translations.h"
#include "platform/remote/WireStream.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void fail(const QString& message)
{
    std::fprintf(stderr, "tarvel-appserver: %s\n", qPrintable(message));
}

QString redactedDatabase(const QString& url)
{
    try {
        return DatabaseUrl::parse(url).redacted();
    } catch (const Exception&) {
        return QStringLiteral("(unreadable database address)");
    }
}

// A PostgreSQL schema named by --schema is created when missing, so the tables have a
// place to go.
void createSchema(const ServerConfig& config)
{
    const DatabaseUrl url = DatabaseUrl::parse(config.databaseUrl);
    if (url.isSqlite() || config.databaseSchema.isEmpty())
        return;
    const QString name = QStringLiteral("tarvel-appserver-init");
    {
        QSqlDatabase db = url.open(name);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(url.dialect().quoteIdentifier(config.databaseSchema))))
            throw EDatabaseError(q.lastError().text());
    }
    QSqlDatabase::removeDatabase(name);
}

int initDatabase(const ServerConfig& config)
{
    Database db(config); // checks the schema name before it is used
    createSchema(config);
    db.initialize(true);
    std::printf("tarvel-appserver: schema and demo data ready in %s\n", qPrintable(redactedDatabase(config.databaseUrl)));
    return 0;
}

// --block, --unblock, --set-password: one change of a user, straight on the database.
int changeUser(const AppServerOptions& options)
{
    Database database(options.server);
    const QString& user = options.actionUser;
    bool done = false;
    if (options.userAction == QLatin1String("block")) {
        done = UserAdmin::block(database, user);
    } else if (options.userAction == QLatin1String("unblock")) {
        done = UserAdmin::unblock(database, user);
    } else {
        QTextStream in(stdin);
        const QString password = in.readLine();
        done = UserAdmin::setPassword(database, user, password);
    }
    if (!done) {
        fail(QStringLiteral("no user %1").arg(user));
        return 1;
    }
    std::printf("tarvel-appserver: %s %s done\n", qPrintable(options.userAction), qPrintable(user));
    return 0;
}

PeerInfo peerInfoOf(const HttpPeer& peer)
{
    PeerInfo p;
    p.address = peer.address.toString();
    p.port = peer.port;
    p.tls = peer.encrypted;
    p.transport = peer.encrypted ? QStringLiteral("HTTPS") : QStringLiteral("HTTP");
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    // Local date-times are read without looking at the zone file again for each value.
    localtimezone::pin();
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-warning}warning %{endif}%{if-critical}error "
                                      "%{endif}%{category}: %{message}"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel-appserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
    QCommandLineParser parser;
    AppServerOptions::declare(parser);
    parser.process(app);
    AppServerOptions options;
    QString error;
    if (!options.read(parser, &error)) {
        fail(error);
        return 2;
    }
    // The errors the server sends to its users are in their language; its command line and its
    // own log stay English, for its administrators.
    Translations::install();

    try {
        if (options.initDb)
            return initDatabase(options.server);
        if (!options.userAction.isEmpty())
            return changeUser(options);

        auto core = std::make_shared<ServerCore>(options.server);
        // Opens the database once now, so a missing schema or a wrong address stops the
        // start instead of the first request.
        core->database().connection();
        RequestDispatcher dispatcher(core);

        // A client that takes answers in parts gets a data packet's rows as they are read.
        HttpServer server(options.http, HttpServer::RequestHandler([&dispatcher](const HttpRequestHead& head, const QByteArray& body,
                                                                                 const HttpPeer& peer) {
            HttpResponse r;
            r.contentType = QByteArrayLiteral("application/cbor");
            // Parts go chunked, which HTTP/1.0 does not know.
            if (head.versionMinor < 1 || !head.header("Accept").contains(wirestream::kStreamMediaType)) {
                r.body << dispatcher.handle(body, peerInfoOf(peer));
                return r;
            }
            RequestDispatcher::Answer answer = dispatcher.handleStreamed(body, peerInfoOf(peer));
            if (!answer.stream) {
                r.body << std::move(answer.bytes);
                return r;
            }
            r.contentType = QByteArray(wirestream::kStreamMediaType);
            r.stream = [stream = std::move(answer.stream)](HttpBodyWriter& out) {
                stream({[&out](QByteArray part) { return out.write(std::move(part)); },
                        [&out](QByteArray whole) {
                            HttpResponse one;
                            one.contentType = QByteArrayLiteral("application/cbor");
                            one.body << std::move(whole);
                            out.whole(std::move(one));
                        }});
            };
            return r;
        }));
        if (!server.listen()) {
            fail(server.errorString());
            return 1;
        }
        qCInfo(lcHttp).noquote() << "database" << redactedDatabase(options.server.databaseUrl);
        std::printf("tarvel-appserver: listening on %s\n", qPrintable(server.baseUrl()));
        std::fflush(stdout);

        // Stopping: requests in progress get most of the grace period; then their
        // statements are cancelled (each rolls back and answers its client) and whatever
        // still runs at the end is left to the database to roll back as the process exits.
        const int grace = qMax(0, options.server.shutdownGraceMs);
        const int lastWaitMs = qMin(500, grace / 4);
        const int cancelAtMs = grace - lastWaitMs - qMin(3000, grace / 3);
        QTimer cancelTimer;
        cancelTimer.setSingleShot(true);
        QObject::connect(&cancelTimer, &QTimer::timeout, &server, [&core] { core->stop(); });
        SignalWatcher watcher;
        QObject::connect(&watcher, &SignalWatcher::signalReceived, &server, [&](int number) {
            if (cancelTimer.isActive())
                return;
            qCInfo(lcHttp) << "signal" << number << "received; stopping within" << grace << "ms";
            cancelTimer.start(qMax(0, cancelAtMs));
            server.shutdown(grace - lastWaitMs);
        });
        QObject::connect(&server, &HttpServer::stopped, &app, &QCoreApplication::quit);
        const int rc = app.exec();
        core->stop();
        if (!server.close(lastWaitMs)) {
            qCWarning(lcHttp) << "requests still running after the grace period; exiting without them";
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(1);
        }
        qCInfo(lcHttp) << "stopped";
        return rc;
    } catch (const Exception& e) {
        fail(QStringLiteral("%1: %2").arg(QLatin1String(e.className()), e.message()));
        return 1;
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
        return 1;
    }
}

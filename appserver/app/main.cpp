// tarvel-appserver: serves the application server core over HTTP(S) until SIGTERM or
// SIGINT, or creates the database's schema and demo data with --init-db.
#include "appserver/app/AppServerOptions.h"
#include "appserver/app/SignalWatcher.h"
#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerCore.h"
#include "appserver/http/HttpLogging.h"
#include "appserver/http/HttpServer.h"
#include "appserver/schema/DatabaseUrl.h"
#include "platform/core/Exception.h"
#include "platform/core/Translations.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <memory>

namespace {

// Stopping waits this long for requests in progress.
constexpr int kShutdownGraceMs = 10000;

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
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-warning}warning %{endif}%{if-critical}error "
                                      "%{endif}%{category}: %{message}"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel-appserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
    // The errors the server sends to its users are in their language; its own log stays English.
    Translations::install();

    QCommandLineParser parser;
    AppServerOptions::declare(parser);
    parser.process(app);
    AppServerOptions options;
    QString error;
    if (!options.read(parser, &error)) {
        fail(error);
        return 2;
    }

    try {
        if (options.initDb)
            return initDatabase(options.server);

        auto core = std::make_shared<ServerCore>(options.server);
        // Opens the database once now, so a missing schema or a wrong address stops the
        // start instead of the first request.
        core->database().connection();
        RequestDispatcher dispatcher(core);

        HttpServer server(options.http, [&dispatcher](const QByteArray& body, const HttpPeer& peer) {
            return dispatcher.handle(body, peerInfoOf(peer));
        });
        if (!server.listen()) {
            fail(server.errorString());
            return 1;
        }
        qCInfo(lcHttp).noquote() << "database" << redactedDatabase(options.server.databaseUrl);
        const QHostAddress address = server.serverAddress();
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
            ? QStringLiteral("[%1]").arg(address.toString())
            : address.toString();
        std::printf("tarvel-appserver: listening on %s://%s:%u\n", server.isTls() ? "https" : "http", qPrintable(host),
                    unsigned(server.serverPort()));
        std::fflush(stdout);

        SignalWatcher watcher;
        QObject::connect(&watcher, &SignalWatcher::signalReceived, &server, [&server](int number) {
            qCInfo(lcHttp) << "signal" << number << "received; stopping";
            server.shutdown(kShutdownGraceMs);
        });
        QObject::connect(&server, &HttpServer::stopped, &app, &QCoreApplication::quit);
        const int rc = app.exec();
        server.close();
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

// tarvel-translation: the reference translation service, served over HTTP until SIGTERM or SIGINT.
#include "appserver/http/HttpLogging.h"
#include "appserver/http/HttpServer.h"
#include "appserver/http/SignalWatcher.h"
#include "services/translation/LanguageStore.h"
#include "services/translation/LexorEndpoint.h"
#include "services/translation/LexorOptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

void fail(const QString& message)
{
    std::fprintf(stderr, "tarvel-translation: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-warning}warning %{endif}%{if-critical}error "
                                      "%{endif}%{category}: %{message}"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel-translation"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));

    QCommandLineParser parser;
    LexorOptions::declare(parser);
    parser.process(app);
    LexorOptions options;
    QString error;
    if (!options.read(parser, &error)) {
        fail(error);
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument '%1' (see --help)").arg(parser.positionalArguments().first()));
        return 2;
    }

    LanguageStore store(options.root, options.maxDefinitionBytes);
    if (!QFileInfo(store.root()).isDir()) {
        fail(QStringLiteral("the definitions folder %1 does not exist").arg(store.root()));
        return 1;
    }
    LexorEndpoint endpoint(store);
    HttpServer server(options.http, HttpServer::RequestHandler([&endpoint](const HttpRequestHead& head, const QByteArray& body,
                                                                           const HttpPeer&) { return endpoint.handle(head, body); }));
    if (!server.listen()) {
        fail(server.errorString());
        return 1;
    }
    std::printf("tarvel-translation: listening on %s%s (definitions in %s)\n", qPrintable(server.baseUrl()), qPrintable(options.http.rpcPath),
                qPrintable(store.root()));
    std::fflush(stdout);

    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::signalReceived, &server, [&server] { server.shutdown(10000); });
    QObject::connect(&server, &HttpServer::stopped, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    server.close();
    return rc;
}

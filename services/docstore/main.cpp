// tarvel-docstore: the reference document service, served over HTTP until SIGTERM or SIGINT.
#include "appserver/http/HttpLogging.h"
#include "appserver/http/HttpServer.h"
#include "appserver/http/SignalWatcher.h"
#include "services/docstore/DocStore.h"
#include "services/docstore/DocStoreOptions.h"
#include "services/docstore/SoapEndpoint.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void fail(const QString& message)
{
    std::fprintf(stderr, "tarvel-docstore: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-warning}warning %{endif}%{if-critical}error "
                                      "%{endif}%{category}: %{message}"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel-docstore"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));

    QCommandLineParser parser;
    DocStoreOptions::declare(parser);
    parser.process(app);
    DocStoreOptions options;
    QString error;
    if (!options.read(parser, &error)) {
        fail(error);
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument '%1' (see --help)").arg(parser.positionalArguments().first()));
        return 2;
    }

    DocStore store(options.root, options.suiteDatabase, options.stampUser, options.suiteSchema);
    try {
        store.open();
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
    SoapEndpoint endpoint(store, options.maxFileBytes);
    HttpServer server(options.http, HttpServer::RequestHandler([&endpoint](const HttpRequestHead& head, const QByteArray& body,
                                                                           const HttpPeer&) { return endpoint.handle(head, body); }));
    if (!server.listen()) {
        fail(server.errorString());
        return 1;
    }
    std::printf("tarvel-docstore: listening on %s%s (files in %s)\n", qPrintable(server.baseUrl()), qPrintable(options.http.rpcPath),
                qPrintable(store.root()));
    std::fflush(stdout);

    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::signalReceived, &server, [&server] { server.shutdown(10000); });
    QObject::connect(&server, &HttpServer::stopped, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    server.close();
    return rc;
}

// tarvel-docstore: the reference document service, served over HTTP until SIGTERM or SIGINT.
#include "appserver/http/HttpLogging.h"
#include "appserver/http/HttpServer.h"
#include "services/docstore/DocStore.h"
#include "services/docstore/DocStoreOptions.h"
#include "services/docstore/SoapEndpoint.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const char c = char(number);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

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
    const QHostAddress address = server.serverAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(address.toString())
                                                                             : address.toString();
    std::printf("tarvel-docstore: listening on http://%s:%u%s (files in %s)\n", qPrintable(host), unsigned(server.serverPort()),
                qPrintable(options.http.rpcPath), qPrintable(store.root()));
    std::fflush(stdout);

    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &server, [&server] {
            char c;
            while (::read(g_signalPipe[0], &c, 1) > 0) {
            }
            server.shutdown(10000);
        });
    }
    QObject::connect(&server, &HttpServer::stopped, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    server.close();
    return rc;
}

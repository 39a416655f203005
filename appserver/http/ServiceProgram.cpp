/*
 * Carries a service process from its log format and options to its event loop and exit status.
 * serve links the shutdown as a chain of signals: a caught signal calls shutdown, the server's
 * stopped signal quits the application, exec returns and close ends what is left.
 */
#include "appserver/http/ServiceProgram.h"

#include "appserver/http/HttpServer.h"
#include "appserver/http/SignalWatcher.h"

#include <cstdio>

ServiceProgram::ServiceProgram(int& argc, char** argv, const QString& name, const QString& version)
    : m_app(argc, argv), m_name(name)
{
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-warning}warning %{endif}%{if-critical}error "
                                      "%{endif}%{category}: %{message}"));
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
}

void ServiceProgram::fail(const QString& message) const
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(m_name), qPrintable(message));
}

bool ServiceProgram::noArguments(const QCommandLineParser& parser) const
{
    // QCommandLineParser itself rejects unknown options but accepts stray words, so those are
    // caught here.
    if (parser.positionalArguments().isEmpty())
        return true;
    fail(QStringLiteral("unexpected argument '%1' (see --help)").arg(parser.positionalArguments().first()));
    return false;
}

int ServiceProgram::serve(HttpServer& server, const QString& path, const QString& where)
{
    if (!server.listen()) {
        fail(server.errorString());
        return 1;
    }
    std::printf("%s: listening on %s%s (%s)\n", qPrintable(m_name), qPrintable(server.baseUrl()), qPrintable(path),
                qPrintable(where));
    // Output to a pipe or file is buffered, and exec blocks next; without the flush a waiting
    // parent process would not see the line.
    std::fflush(stdout);

    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::signalReceived, &server, [&server] { server.shutdown(10000); });
    QObject::connect(&server, &HttpServer::stopped, &m_app, &QCoreApplication::quit);
    const int rc = m_app.exec();
    server.close();
    return rc;
}

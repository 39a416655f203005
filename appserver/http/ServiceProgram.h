#pragma once
// The frame of a reference service's main: its log format, name and version, its command
// line read into its options, and its serving until SIGTERM or SIGINT.
//
//   ServiceProgram program(argc, argv, QStringLiteral("tarvel-translation"), QStringLiteral(TARVEL_VERSION));
//   LexorOptions options;
//   if (!program.readOptions(options))
//       return 2;
//   HttpServer server(options.http, handler);
//   return program.serve(server, options.http.rpcPath, QStringLiteral("definitions in %1").arg(root));
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

class HttpServer;

class ServiceProgram {
public:
    ServiceProgram(int& argc, char** argv, const QString& name, const QString& version);

    // Options::declare(parser) and options.read(parser, &error), as the services' option
    // types have them; --help and --version print and exit. False after saying what is
    // wrong (a malformed value, an argument that is no option).
    template <typename Options>
    bool readOptions(Options& options)
    {
        QCommandLineParser parser;
        Options::declare(parser);
        parser.process(m_app);
        QString error;
        if (!options.read(parser, &error)) {
            fail(error);
            return false;
        }
        return noArguments(parser);
    }

    // "NAME: message" on standard error.
    void fail(const QString& message) const;
    // Listens (1 when it cannot, after saying why), prints
    // "NAME: listening on URLPATH (where)" and serves until SIGTERM or SIGINT, letting the
    // requests in progress finish; the exit status.
    int serve(HttpServer& server, const QString& path, const QString& where);

private:
    bool noArguments(const QCommandLineParser& parser) const;

    QCoreApplication m_app;
    QString m_name;
};

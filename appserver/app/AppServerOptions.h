#pragma once
// The settings of one tarvel-appserver process, from its command line and the INI file
// named by --config (command-line options win over the file).
//
//   tarvel-appserver --listen 0.0.0.0:8211 --db "host=db dbname=tarvel user=tarvel" --workers 8
//   tarvel-appserver --db "host=db dbname=tarvel user=tarvel" --init-db
//   tarvel-appserver --config /etc/tarvel/appserver.ini
//
//   tarvel-appserver --db ... --unblock CONSULTA          (also --block USER, --set-password USER
//                                                          with the password on standard input)
//
// INI keys: [server] listen, database, schema, tls_cert, tls_key, workers and the keys
// ServerConfig::fromIni reads; [http] max_connections, max_connections_per_source,
// max_header_bytes, idle_timeout_ms, header_timeout_ms, body_timeout_ms,
// min_body_bytes_per_second, write_timeout_ms.
#include "appserver/core/ServerConfig.h"
#include "appserver/http/HttpServerConfig.h"

#include <QCommandLineParser>
#include <QString>

class AppServerOptions {
public:
    HttpServerConfig http;
    ServerConfig server;
    bool initDb = false;
    // An administrator's change of one user, then exit: empty, "block", "unblock" or
    // "set-password".
    QString userAction;
    QString actionUser;

    // Declares the options on parser (help and version included).
    static void declare(QCommandLineParser& parser);
    // Reads a parsed command line (and its --config file). False with error set when a
    // value is malformed or the file unreadable.
    bool read(const QCommandLineParser& parser, QString* error);

private:
    bool readIni(const QString& path, QString* error);
};

/*
 * Turns a parsed command line, and the INI file it may name, into one set of HTTP, server and
 * action settings that agree with each other. read() loads the file first and lays the
 * command-line values over it; checks that need the final values, such as the certificate and key
 * going together, come after both sources. The HTTP side and the core each hold a worker count and
 * a size limit, which read() makes equal near the end. The first bad value stops the reading with
 * a message, and fields set before it keep their new values.
 */
#include "appserver/app/AppServerOptions.h"

#include "platform/core/Exception.h"

#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <functional>
#include <limits>

namespace {

const QString kListen = QStringLiteral("listen");
const QString kDb = QStringLiteral("db");
const QString kSchema = QStringLiteral("schema");
const QString kInitDb = QStringLiteral("init-db");
const QString kTlsCert = QStringLiteral("tls-cert");
const QString kTlsKey = QStringLiteral("tls-key");
const QString kConfig = QStringLiteral("config");
const QString kWorkers = QStringLiteral("workers");
// These three names double as the values of userAction, which main compares with the same texts,
// so a renamed option has to be renamed there too.
const QString kBlock = QStringLiteral("block");
const QString kUnblock = QStringLiteral("unblock");
const QString kSetPassword = QStringLiteral("set-password");

// Writes *out only on success, so a default held there survives a bad value. " 8 " gives 8, while
// "0", "-3", "8x" and numbers too large for an int give false.
bool positiveInt(const QString& text, int* out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v <= 0)
        return false;
    *out = v;
    return true;
}

} // namespace

void AppServerOptions::declare(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("The Tarvel HCM application server (HTTP/1.1 and TLS, CBOR bodies)."));
    parser.addHelpOption();
    parser.addVersionOption();
    // An entry with a third text takes a value; --init-db has none and is a plain switch, so
    // read() only asks whether it is set.
    parser.addOptions({
        {kListen, QStringLiteral("Address and port to listen on (default 127.0.0.1:8211)."), QStringLiteral("host:port")},
        {kDb,
         QStringLiteral("Database: sqlite:PATH or a PostgreSQL connection string (default: the SQLite file under "
                        "$TARVEL_HOME/data)."),
         QStringLiteral("database")},
        {kSchema, QStringLiteral("PostgreSQL schema to work in."), QStringLiteral("name")},
        {kInitDb, QStringLiteral("Create the schema and the demo data, then exit.")},
        {kTlsCert, QStringLiteral("PEM certificate (chain) for HTTPS."), QStringLiteral("file")},
        {kTlsKey, QStringLiteral("PEM private key for HTTPS."), QStringLiteral("file")},
        {kConfig, QStringLiteral("INI file with the same settings."), QStringLiteral("file")},
        {kWorkers, QStringLiteral("Worker threads serving requests (default: one per core)."), QStringLiteral("n")},
        {kBlock, QStringLiteral("Block a user (their sessions end), then exit."), QStringLiteral("user")},
        {kUnblock, QStringLiteral("Lift a user's block and the waits of failed logins, then exit."), QStringLiteral("user")},
        {kSetPassword,
         QStringLiteral("Give a user the password read from standard input (their sessions end), then exit."),
         QStringLiteral("user")},
    });
}

bool AppServerOptions::readIni(const QString& path, QString* error)
{
    try {
        // This replaces server as a whole, so it has to happen before any command-line value is
        // put into it.
        server = ServerConfig::fromIni(path);
    } catch (const Exception& e) {
        *error = e.message();
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("server"));
    const QString listen = ini.value(QStringLiteral("listen")).toString().trimmed();
    // A missing or blank listen key leaves the address and port as they were; only a text that is
    // there and cannot be parsed is an error.
    if (!listen.isEmpty() && !HttpServerConfig::parseListen(listen, &http.address, &http.port)) {
        *error = QStringLiteral("Invalid listen address \"%1\" in %2").arg(listen, path);
        return false;
    }
    // A missing key reads as an empty string, which the pair check in read() counts as not given.
    http.tlsCertificateFile = ini.value(QStringLiteral("tls_cert")).toString().trimmed();
    http.tlsKeyFile = ini.value(QStringLiteral("tls_key")).toString().trimmed();
    // The count comes from what fromIni() already stored. Without the key http.workers is left
    // alone, and read() chooses a count if it is still not positive.
    if (ini.contains(QStringLiteral("workers")))
        http.workers = server.workerThreads;
    ini.endGroup();

    ini.beginGroup(QStringLiteral("http"));
    // Each entry points straight at its field in http. A missing key keeps the field's default,
    // and a key that is present must be positive, so 0 is refused here.
    struct Key {
        const char* name;
        int* target;
    } keys[] = {
        {"max_connections", &http.maxConnections},   {"max_header_bytes", &http.maxHeaderBytes},
        {"idle_timeout_ms", &http.idleTimeoutMs},    {"header_timeout_ms", &http.headerTimeoutMs},
        {"body_timeout_ms", &http.bodyTimeoutMs},    {"write_timeout_ms", &http.writeTimeoutMs},
    };
    for (const Key& k : keys) {
        const QString name = QLatin1String(k.name);
        if (ini.contains(name) && !positiveInt(ini.value(name).toString(), k.target)) {
            *error = QStringLiteral("Invalid value for %1 in %2").arg(name, path);
            return false;
        }
    }
    // Bounds that 0 turns off.
    struct Bound {
        const char* name;
        // Checked before the setter narrows the value: 3000000000 is refused for
        // max_connections_per_source, which is stored as an int, but accepted for
        // min_body_bytes_per_second.
        qint64 max;
        std::function<void(qint64)> set;
    } bounds[] = {
        {"max_connections_per_source", std::numeric_limits<int>::max(), [this](qint64 v) { http.maxConnectionsPerSource = int(v); }},
        {"min_body_bytes_per_second", std::numeric_limits<qint64>::max(), [this](qint64 v) { http.minBodyBytesPerSecond = v; }},
    };
    for (const Bound& b : bounds) {
        const QString name = QLatin1String(b.name);
        if (!ini.contains(name))
            continue;
        bool ok = false;
        const qint64 v = ini.value(name).toString().trimmed().toLongLong(&ok);
        if (!ok || v < 0 || v > b.max) {
            *error = QStringLiteral("Invalid value for %1 in %2").arg(name, path);
            return false;
        }
        b.set(v);
    }
    ini.endGroup();
    return true;
}

bool AppServerOptions::read(const QCommandLineParser& parser, QString* error)
{
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return false;
    }
    // readIni() has already filled in error, so its failure is passed on as it is.
    if (parser.isSet(kConfig) && !readIni(parser.value(kConfig), error))
        return false;

    if (parser.isSet(kListen) && !HttpServerConfig::parseListen(parser.value(kListen), &http.address, &http.port)) {
        *error = QStringLiteral("Invalid --listen \"%1\": expected host:port").arg(parser.value(kListen));
        return false;
    }
    if (parser.isSet(kDb))
        server.databaseUrl = parser.value(kDb);
    // Tested after both sources, so the default path is used only when neither names a database,
    // or when the value given is empty.
    if (server.databaseUrl.isEmpty())
        server.databaseUrl = QStringLiteral("sqlite:") + ServerConfig::defaultSqlitePath();
    if (parser.isSet(kSchema))
        server.databaseSchema = parser.value(kSchema);
    if (parser.isSet(kTlsCert))
        http.tlsCertificateFile = parser.value(kTlsCert);
    if (parser.isSet(kTlsKey))
        http.tlsKeyFile = parser.value(kTlsKey);
    // Compared after merging, so a certificate from the file and a key from the command line make
    // a valid pair. Both empty passes as well.
    if (http.tlsCertificateFile.isEmpty() != http.tlsKeyFile.isEmpty()) {
        *error = QStringLiteral("HTTPS needs both --tls-cert and --tls-key");
        return false;
    }
    if (parser.isSet(kWorkers)) {
        if (!positiveInt(parser.value(kWorkers), &http.workers)) {
            *error = QStringLiteral("Invalid --workers \"%1\": expected a positive number").arg(parser.value(kWorkers));
            return false;
        }
        server.workerThreads = http.workers;
    }
    // The qMax keeps at least one worker whatever the platform reports as its ideal thread count.
    if (http.workers <= 0)
        http.workers = qMax(1, QThread::idealThreadCount());
    // Copied back because the count may have just been chosen here, or the file may have left
    // server with a different one.
    server.workerThreads = http.workers;
    http.maxBodyBytes = server.maxRequestBytes;
    initDb = parser.isSet(kInitDb);
    // Counts the requested actions, not the distinct users: --init-db with --block ANA gives 2 and
    // is refused below. With several user actions userAction holds the last one, but then read()
    // fails anyway.
    int actions = initDb ? 1 : 0;
    for (const QString& action : {kBlock, kUnblock, kSetPassword}) {
        if (!parser.isSet(action))
            continue;
        ++actions;
        userAction = action;
        actionUser = parser.value(action).trimmed();
        if (actionUser.isEmpty()) {
            *error = QStringLiteral("--%1 needs a user code").arg(action);
            return false;
        }
    }
    if (actions > 1) {
        *error = QStringLiteral("Give one of --init-db, --block, --unblock and --set-password at a time");
        return false;
    }
    return true;
}

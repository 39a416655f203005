/*
 * Registers the common service options with a command line parser and later turns the parsed
 * values into an HttpServerConfig and a root folder. The struct's fields serve twice, as defaults
 * quoted in the help text and as the values used when an option is absent. read stops at the first
 * bad option with its message in error, so by then the outputs may already be partly filled and
 * must not be used.
 */
#include "appserver/http/ServiceOptions.h"

#include <QStandardPaths>

void ServiceOptions::declare(QCommandLineParser& parser, const QString& description, const QList<QCommandLineOption>& own) const
{
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("listen"),
                      QStringLiteral("Address and port to listen on (default 127.0.0.1:%1; port 0 picks a free one).").arg(port),
                      QStringLiteral("host:port")});
    parser.addOption({QStringLiteral("path"), QStringLiteral("HTTP path of the service (default %1).").arg(path), QStringLiteral("path")});
    parser.addOption({QStringLiteral("root"), folderHelp, QStringLiteral("folder")});
    for (const QCommandLineOption& o : own)
        parser.addOption(o);
    parser.addOption({QStringLiteral("workers"), QStringLiteral("Threads that serve requests (default %1).").arg(workers),
                      QStringLiteral("count")});
}

bool ServiceOptions::read(const QCommandLineParser& parser, HttpServerConfig* http, QString* root, QString* error) const
{
    // Defaults go in first and given options replace them. The address has no default here:
    // without --listen it stays as the caller's config had it.
    http->port = port;
    http->rpcPath = path;
    http->workers = workers;
    if (parser.isSet(QStringLiteral("listen"))
        && !HttpServerConfig::parseListen(parser.value(QStringLiteral("listen")), &http->address, &http->port)) {
        *error = QStringLiteral("--listen takes host:port, not '%1'").arg(parser.value(QStringLiteral("listen")));
        return false;
    }
    if (parser.isSet(QStringLiteral("path"))) {
        const QString p = parser.value(QStringLiteral("path"));
        // In an HTTP request a space ends the target and '?' begins the query, so neither can be
        // part of the path.
        if (!p.startsWith(u'/') || p.contains(u'?') || p.contains(u' ')) {
            *error = QStringLiteral("--path takes a path that starts with '/', not '%1'").arg(p);
            return false;
        }
        http->rpcPath = p;
    }
    *root = parser.isSet(QStringLiteral("root"))
        ? parser.value(QStringLiteral("root"))
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarvel/") + folderName;
    if (root->trimmed().isEmpty()) {
        *error = QStringLiteral("--root is empty");
        return false;
    }
    // n starts as the default, which readBounded leaves alone when --workers is absent; only a
    // given value is checked against maxWorkers.
    qint64 n = workers;
    if (!readBounded(parser, QStringLiteral("workers"), 1, maxWorkers, &n, error))
        return false;
    http->workers = int(n);
    return true;
}

bool ServiceOptions::readBounded(const QCommandLineParser& parser, const QString& name, qint64 min, qint64 max, qint64* value,
                                 QString* error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const QString text = parser.value(name);
    const qint64 n = text.toLongLong(&ok);
    // Text that is empty, not a number or too large for 64 bits clears ok, so it gets the same
    // message as a value out of range.
    if (!ok || n < min || n > max) {
        *error = QStringLiteral("--%1 takes %2 to %3, not '%4'").arg(name).arg(min).arg(max).arg(text);
        return false;
    }
    *value = n;
    return true;
}

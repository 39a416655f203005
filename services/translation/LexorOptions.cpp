#include "services/translation/LexorOptions.h"

#include <QStandardPaths>

namespace {

bool parseListen(const QString& text, QHostAddress* address, quint16* port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    if (host == u"*")
        *address = QHostAddress(QHostAddress::Any);
    else if (host == u"localhost")
        *address = QHostAddress(QHostAddress::LocalHost);
    else if (!address->setAddress(host))
        return false;
    *port = quint16(p);
    return true;
}

} // namespace

void LexorOptions::declare(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Reference translation service of the suite: serves the language definitions kept per language and "
                       "program under a folder through the SOAP 1.1 operations of the translation client."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("listen"), QStringLiteral("Address and port to listen on (default 127.0.0.1:8092; port 0 picks a free one)."),
                      QStringLiteral("host:port")});
    parser.addOption({QStringLiteral("path"), QStringLiteral("HTTP path of the service (default /lexor)."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("root"),
                      QStringLiteral("Folder of the language definitions (default: translation under the user's data folder)."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("max-definition-mib"),
                      QStringLiteral("Largest definition served, all its files together, in MiB (default 16)."), QStringLiteral("MiB")});
    parser.addOption({QStringLiteral("workers"), QStringLiteral("Threads that serve requests (default 2)."), QStringLiteral("count")});
}

bool LexorOptions::read(const QCommandLineParser& parser, QString* error)
{
    http.port = 8092;
    http.rpcPath = QStringLiteral("/lexor");
    http.workers = 2;
    http.acceptedMediaTypes = {QByteArrayLiteral("text/xml")};
    http.maxBodyBytes = qint64(4) * 1024 * 1024;
    if (parser.isSet(QStringLiteral("listen")) && !parseListen(parser.value(QStringLiteral("listen")), &http.address, &http.port)) {
        *error = QStringLiteral("--listen takes host:port, not '%1'").arg(parser.value(QStringLiteral("listen")));
        return false;
    }
    if (parser.isSet(QStringLiteral("path"))) {
        const QString p = parser.value(QStringLiteral("path"));
        if (!p.startsWith(u'/') || p.contains(u'?') || p.contains(u' ')) {
            *error = QStringLiteral("--path takes a path that starts with '/', not '%1'").arg(p);
            return false;
        }
        http.rpcPath = p;
    }
    root = parser.isSet(QStringLiteral("root"))
        ? parser.value(QStringLiteral("root"))
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarvel/translation");
    if (root.trimmed().isEmpty()) {
        *error = QStringLiteral("--root is empty");
        return false;
    }
    if (parser.isSet(QStringLiteral("max-definition-mib"))) {
        bool ok = false;
        const qint64 mib = parser.value(QStringLiteral("max-definition-mib")).toLongLong(&ok);
        if (!ok || mib < 1 || mib > 256) {
            *error = QStringLiteral("--max-definition-mib takes 1 to 256, not '%1'").arg(parser.value(QStringLiteral("max-definition-mib")));
            return false;
        }
        maxDefinitionBytes = mib * 1024 * 1024;
    }
    if (parser.isSet(QStringLiteral("workers"))) {
        bool ok = false;
        const int n = parser.value(QStringLiteral("workers")).toInt(&ok);
        if (!ok || n < 1 || n > 64) {
            *error = QStringLiteral("--workers takes 1 to 64, not '%1'").arg(parser.value(QStringLiteral("workers")));
            return false;
        }
        http.workers = n;
    }
    return true;
}

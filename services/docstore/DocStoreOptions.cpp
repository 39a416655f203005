#include "services/docstore/DocStoreOptions.h"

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

// The name goes into SET search_path, so only a plain identifier passes.
bool isPlainSchemaName(const QString& s)
{
    if (s.isEmpty() || s.size() > 63 || s[0].isDigit())
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return false;
    return true;
}

} // namespace

void DocStoreOptions::declare(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Reference document service of the suite: keeps attachment files under a root folder and "
                       "answers the SOAP 1.2 (MTOM) operations of the attachment manager."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("listen"), QStringLiteral("Address and port to listen on (default 127.0.0.1:8091; port 0 picks a free one)."),
                      QStringLiteral("host:port")});
    parser.addOption({QStringLiteral("path"), QStringLiteral("HTTP path of the service (default /documentos)."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("root"),
                      QStringLiteral("Folder that holds the files and their metadata (default: docstore under the user's data folder)."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("suite-db"),
                      QStringLiteral("Suite database where each group and file is also recorded in GN_RADJU and GN_ADJUN: "
                                     "sqlite:PATH or a PostgreSQL connection string, as tarvel-appserver takes it."),
                      QStringLiteral("address")});
    parser.addOption({QStringLiteral("suite-schema"),
                      QStringLiteral("PostgreSQL schema of the suite tables, as tarvel-appserver --schema takes it."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("stamp-user"), QStringLiteral("User written in ACT_USUA of the suite rows (default DOCSTORE)."),
                      QStringLiteral("user")});
    parser.addOption({QStringLiteral("max-file-mib"), QStringLiteral("Largest file accepted, in MiB (default 100)."), QStringLiteral("MiB")});
    parser.addOption({QStringLiteral("workers"), QStringLiteral("Threads that serve requests (default 4)."), QStringLiteral("count")});
}

bool DocStoreOptions::read(const QCommandLineParser& parser, QString* error)
{
    http.port = 8091;
    http.rpcPath = QStringLiteral("/documentos");
    http.workers = 4;
    http.acceptedMediaTypes = {QByteArrayLiteral("multipart/related"), QByteArrayLiteral("application/soap+xml")};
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
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarvel/docstore");
    if (root.trimmed().isEmpty()) {
        *error = QStringLiteral("--root is empty");
        return false;
    }
    suiteDatabase = parser.value(QStringLiteral("suite-db"));
    if (parser.isSet(QStringLiteral("suite-schema"))) {
        suiteSchema = parser.value(QStringLiteral("suite-schema"));
        if (!isPlainSchemaName(suiteSchema)) {
            *error = QStringLiteral("--suite-schema takes a plain name (letters, digits, '_'; at most 63), not '%1'").arg(suiteSchema);
            return false;
        }
        if (suiteDatabase.isEmpty() || suiteDatabase.startsWith(QStringLiteral("sqlite:"), Qt::CaseInsensitive)) {
            *error = QStringLiteral("--suite-schema needs a PostgreSQL --suite-db");
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("stamp-user"))) {
        stampUser = parser.value(QStringLiteral("stamp-user"));
        if (stampUser.isEmpty() || stampUser.size() > 8) {
            *error = QStringLiteral("--stamp-user takes 1 to 8 characters (ACT_USUA), not '%1'").arg(stampUser);
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("max-file-mib"))) {
        bool ok = false;
        const qint64 mib = parser.value(QStringLiteral("max-file-mib")).toLongLong(&ok);
        if (!ok || mib < 1 || mib > 1024) {
            *error = QStringLiteral("--max-file-mib takes 1 to 1024, not '%1'").arg(parser.value(QStringLiteral("max-file-mib")));
            return false;
        }
        maxFileBytes = mib * 1024 * 1024;
    }
    if (parser.isSet(QStringLiteral("workers"))) {
        bool ok = false;
        const int n = parser.value(QStringLiteral("workers")).toInt(&ok);
        if (!ok || n < 1 || n > 256) {
            *error = QStringLiteral("--workers takes 1 to 256, not '%1'").arg(parser.value(QStringLiteral("workers")));
            return false;
        }
        http.workers = n;
    }
    // The envelope and the MIME headers around the largest file.
    http.maxBodyBytes = maxFileBytes + 1024 * 1024;
    // A slow link may take a while with the largest file: at least 256 KiB/s is expected.
    http.bodyTimeoutMs = 30000;
    return true;
}

/*
 * Declares the command line of the document service and turns the parsed values into the settings
 * used by its HTTP side and its store. The options shared with other services go through kCommon,
 * and the ones declared here are checked in read(), which stops at the first bad value with a
 * message in *error. declare() has to run on the parser before read(), and the option names in
 * both must match.
 */
#include "services/docstore/DocStoreOptions.h"

#include "appserver/http/ServiceOptions.h"

namespace {

const ServiceOptions kCommon{8091, QStringLiteral("/documentos"), QStringLiteral("docstore"),
                             QStringLiteral("Folder that holds the files and their metadata (default: docstore under the user's data folder)."),
                             4, 256};

// The name goes into SET search_path, so only a plain identifier passes.
bool isPlainSchemaName(const QString& s)
{
    // PostgreSQL keeps 63 bytes of an identifier, and since the loop admits just ASCII, characters
    // and bytes are the same here. "tarvel_2" passes; "2tarvel" and "tarvel-x" do not.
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
    kCommon.declare(
        parser,
        QStringLiteral("Reference document service of the suite: keeps attachment files under a root folder and "
                       "answers the SOAP 1.2 (MTOM) operations of the attachment manager."),
        {{QStringLiteral("suite-db"),
          QStringLiteral("Suite database where each group and file is also recorded in GN_RADJU and GN_ADJUN: "
                         "sqlite:PATH or a PostgreSQL connection string, as tarvel-appserver takes it."),
          QStringLiteral("address")},
         {QStringLiteral("suite-schema"), QStringLiteral("PostgreSQL schema of the suite tables, as tarvel-appserver --schema takes it."),
          QStringLiteral("name")},
         {QStringLiteral("stamp-user"), QStringLiteral("User written in ACT_USUA of the suite rows (default DOCSTORE)."),
          QStringLiteral("user")},
         {QStringLiteral("max-file-mib"), QStringLiteral("Largest file accepted, in MiB (default 100)."), QStringLiteral("MiB")}});
}

bool DocStoreOptions::read(const QCommandLineParser& parser, QString* error)
{
    // The two encodings the endpoint parses: MTOM multipart, and a plain envelope.
    http.acceptedMediaTypes = {QByteArrayLiteral("multipart/related"), QByteArrayLiteral("application/soap+xml")};
    if (!kCommon.read(parser, &http, &root, error))
        return false;
    suiteDatabase = parser.value(QStringLiteral("suite-db"));
    // isSet() separates an option left out from one given empty: the first keeps the default, the
    // second is refused by the check.
    if (parser.isSet(QStringLiteral("suite-schema"))) {
        suiteSchema = parser.value(QStringLiteral("suite-schema"));
        if (!isPlainSchemaName(suiteSchema)) {
            *error = QStringLiteral("--suite-schema takes a plain name (letters, digits, '_'; at most 63), not '%1'").arg(suiteSchema);
            return false;
        }
        // The schema is applied through search_path, which SQLite does not have, so the option is
        // refused there instead of being ignored.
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
    // Starts from the default of 100 MiB. The upper bound of 1024 gives 1073741824 bytes, well
    // within qint64.
    qint64 mib = maxFileBytes / (1024 * 1024);
    if (!ServiceOptions::readBounded(parser, QStringLiteral("max-file-mib"), 1, 1024, &mib, error))
        return false;
    maxFileBytes = mib * 1024 * 1024;
    // The envelope and the MIME headers around the largest file.
    http.maxBodyBytes = maxFileBytes + 1024 * 1024;
    // A slow link may take a while with the largest file: at least 256 KiB/s is expected.
    http.bodyTimeoutMs = 30000;
    return true;
}

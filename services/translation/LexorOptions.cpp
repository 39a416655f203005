/*
 * Declares and reads the service's command line. The settings shared with other services go
 * through the single constant kCommon, so declaring and reading work from the same values; the
 * definition limit is handled here. declare must have run on the parser before it parses and read
 * is called, because QCommandLineParser accepts only options it was told about.
 */
#include "services/translation/LexorOptions.h"

#include "appserver/http/ServiceOptions.h"

namespace {

const ServiceOptions kCommon{8092, QStringLiteral("/lexor"), QStringLiteral("translation"),
                             QStringLiteral("Folder of the language definitions (default: translation under the user's data folder)."),
                             2, 64};

} // namespace

void LexorOptions::declare(QCommandLineParser& parser)
{
    kCommon.declare(parser,
                    QStringLiteral("Reference translation service of the suite: serves the language definitions kept per language and "
                                   "program under a folder through the SOAP 1.1 operations of the translation client."),
                    {{QStringLiteral("max-definition-mib"),
                      QStringLiteral("Largest definition served, all its files together, in MiB (default 16)."), QStringLiteral("MiB")}});
}

bool LexorOptions::read(const QCommandLineParser& parser, QString* error)
{
    http.acceptedMediaTypes = {QByteArrayLiteral("text/xml")};
    http.maxBodyBytes = qint64(4) * 1024 * 1024;
    if (!kCommon.read(parser, &http, &root, error))
        return false;
    // The member's initial value supplies the starting figure: 16777216 bytes give 16 here.
    qint64 mib = maxDefinitionBytes / (1024 * 1024);
    if (!ServiceOptions::readBounded(parser, QStringLiteral("max-definition-mib"), 1, 256, &mib, error))
        return false;
    // Reached only once the value is accepted, so a refused one leaves the member unchanged. The
    // product is computed in qint64: 256 MiB gives 268435456 bytes.
    maxDefinitionBytes = mib * 1024 * 1024;
    return true;
}

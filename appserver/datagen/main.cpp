// tarvel-datagen --db sqlite:PATH|<libpq conninfo> [--rows N] [--profiles]
// Creates the schema when missing, seeds the demo data on first use and appends N course
// records (default 100000) for benchmarks. Its command line speaks Spanish, as the suite's
// users do.
#include "appserver/schema/DatabaseUrl.h"
#include "appserver/schema/LargeDataGenerator.h"
#include "appserver/schema/SchemaBuilder.h"
#include "platform/core/Exception.h"
#include "platform/core/LocalTimeZone.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

int main(int argc, char** argv)
{
    // Local date-times are read without looking at the zone file again for each value.
    localtimezone::pin();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel-datagen"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Genera datos de demostración y estudios no formales masivos."));
    // Qt's own help option describes itself in English whatever the translation.
    const QCommandLineOption helpOpt({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Muestra esta ayuda."));
    cli.addOption(helpOpt);
    cli.addVersionOption();
    const QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("sqlite:RUTA o cadena de conexión de PostgreSQL."),
                                   QStringLiteral("url"));
    const QCommandLineOption rowsOpt(QStringLiteral("rows"), QStringLiteral("Estudios a generar (100000)."),
                                     QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption profilesOpt(QStringLiteral("profiles"), QStringLiteral("Un perfil por estudio."));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Semilla pseudoaleatoria."), QStringLiteral("n"),
                                     QStringLiteral("20240607"));
    cli.addOptions({dbOpt, rowsOpt, profilesOpt, seedOpt});
    cli.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    if (cli.isSet(helpOpt)) {
        out << cli.helpText();
        return 0;
    }
    bool ok = false;
    const int rows = cli.value(rowsOpt).toInt(&ok);
    if (!cli.isSet(dbOpt) || !ok || rows < 0) {
        err << cli.helpText();
        return 2;
    }
    const quint64 seed = cli.value(seedOpt).toULongLong(&ok);
    if (!ok) {
        err << "--seed: número inválido\n";
        return 2;
    }
    try {
        const DatabaseUrl url = DatabaseUrl::parse(cli.value(dbOpt));
        QSqlDatabase db = url.open(QStringLiteral("datagen"));
        QElapsedTimer timer;
        timer.start();
        SchemaBuilder::create(db, url.dialect());
        const LargeDataGenerator::Result r =
            LargeDataGenerator::generate(db, url.dialect(), rows, cli.isSet(profilesOpt), seed);
        out << r.courseRecords << " estudios y " << r.profileRows << " perfiles en " << url.redacted() << " ("
            << timer.elapsed() << " ms)\n";
    } catch (const Exception& e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}

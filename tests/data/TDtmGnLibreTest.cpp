// The general services data module: its helpers by tables of cases, the error and flag logs
// on the embedded database and on PostgreSQL through its direct connection, the clean-up
// through the server, and the running numbers under 16 clients at once.
#include "DataTestEnv.h"

#include "data/SDatabase.h"
#include "data/TDtmGnLibre.h"
#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"
#include "support/PgTestSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// The pointer is set while the program's globals are initialised, before any test runs. The
// fixture later asks it for config() and schema(), and the sixteen-client test hands the schema
// name on to its child processes.
testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_gnl");

TEST(TDtmGnLibreHelpers, MonthNames)
{
    struct Case {
        int month;
        char type;
        const char* expected;
    };
    // The letter 'C' gives the full month name, while every other letter tried here ('A', 'x' and
    // a blank) gives the three-letter form. A month outside 1 to 12, such as 0 or 13, returns the
    // third argument, here "antes".
    const Case cases[] = {{1, 'C', "ENERO"}, {9, 'C', "SEPTIEMBRE"}, {12, 'C', "DICIEMBRE"}, {1, 'A', "ENE"},
                          {8, 'x', "AGO"},   {12, ' ', "DIC"},         {0, 'C', "antes"},    {13, 'A', "antes"}};
    for (const Case& c : cases)
        EXPECT_EQ(TDtmGnLibre::NombreMes(qint16(c.month), QChar(c.type), QStringLiteral("antes")).toStdString(), c.expected)
            << c.month << c.type;
}

TEST(TDtmGnLibreHelpers, DateFormats)
{
    // Day 5 and month 3 are different single digits, so swapped parts or missing padding show in
    // the result. The 45 milliseconds must come out as 045 under zzz.
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    struct Case {
        const char* format;
        const char* lowered;  // FormatearFecha (the format lower-cased)
    };
    // In "yyyy-mm-dd hh:nn:ss" the mm follows the year and gives the month 03, while nn gives the
    // minute 07. Quoted text is copied without its quotes, and mmmm gives the Spanish month name.
    // With am/pm the hour still prints as 14, not 2.
    const Case cases[] = {
        {"DD/MM/YYYY", "05/03/2024"},
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
        {"d/m/yy", "5/3/24"},
        {"HH:MM", "14:07"}, // a month right after the hour is the minute
        {"dd 'de' mmmm", "05 de marzo"},
        {"yyyymmdd_hhnnsszzz", "20240305_140709045"},
        {"h:nn am/pm", "14:07 pm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDtmGnLibre::FormatearFecha(at, QString::fromUtf8(c.format)).toStdString(), c.lowered) << c.format;
}

TEST(TDtmGnLibreHelpers, WherePartAndOrder)
{
    struct WhereCase {
        const char* sql;
        const char* where;
    };
    // The result starts at WHERE and stops before ORDER BY, keeping the blank in front of the cut.
    // GROUP BY ends it only when no ORDER BY follows: with both present, the grouping stays in the
    // result. Keywords match in any case and keep the case they had.
    const WhereCase wheres[] = {
        {"SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 ORDER BY RMT_ZELC", "WHERE COD_EMPR = 1 "},
        {"select * from bi_zelcu where cod_empr = 1 group by mod_acad", "where cod_empr = 1 "},
        {"SELECT * FROM BI_ZELCU where A = 1 GROUP BY B ORDER BY C", "where A = 1 GROUP BY B "},
        {"SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1", "WHERE COD_EMPR = 1"},
        {"SELECT * FROM BI_ZELCU ORDER BY RMT_ZELC", ""},
    };
    for (const WhereCase& c : wheres)
        EXPECT_EQ(TDtmGnLibre::SentenciaWhere(QString::fromUtf8(c.sql)).toStdString(), c.where) << c.sql;
    struct OrderCase {
        const char* sql;
        const char* filter;
        const char* result;
    };
    // An existing ORDER BY is replaced by the new one. The first result has two blanks because the
    // one before the old clause stays and the new clause brings its own. A blank filter removes
    // the ordering and adds nothing.
    const OrderCase orders[] = {
        {"SELECT * FROM GN_DLOGE ORDER BY RMT_ERRO", "COD_USUA", "SELECT * FROM GN_DLOGE  ORDER BY COD_USUA"},
        {"SELECT * FROM GN_DLOGE order by RMT_ERRO", "  ", "SELECT * FROM GN_DLOGE "},
        {"SELECT * FROM GN_DLOGE", "RMT_ERRO DESC", "SELECT * FROM GN_DLOGE ORDER BY RMT_ERRO DESC"},
    };
    for (const OrderCase& c : orders)
        EXPECT_EQ(TDtmGnLibre::VerOrden(QString::fromUtf8(c.sql), QString::fromUtf8(c.filter)).toStdString(), c.result) << c.sql;
}

TEST(TDtmGnLibreHelpers, StopwatchesAndElapsedTime)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    struct Case {
        qint64 msecs;
        const char* text;
    };
    // 93784000 is 86400000 + 2 * 3600000 + 3 * 60000 + 4000, so one day, two hours, three minutes
    // and four seconds. Leftover milliseconds are dropped, not rounded: 59999 stays at 59 seconds.
    // The LL keeps the forty-day product, 3456000000, from overflowing a 32-bit int.
    const Case cases[] = {{0, "0D:0H:0M:0S."}, {93784000, "1D:2H:3M:4S."}, {59999, "0D:0H:0M:59S."}, {86400000LL * 40 + 1000, "40D:0H:0M:1S."}};
    for (const Case& c : cases)
        EXPECT_EQ(TDtmGnLibre::TimeEllapsed(start, start.addMSecs(c.msecs)).toStdString(), c.text);

    TDtmGnLibre gn;
    // The scope replaces the current time with a fixed one, so the stopwatch moves only when
    // advance() is called. The 90500 milliseconds are then exactly 1 minute 30.5 seconds, with no
    // tolerance needed.
    Clock::Scope clock(start);
    EXPECT_EQ(gn.IniciarCronometro(7), start);
    clock.fixedClock()->advance(90500);
    EXPECT_EQ(gn.elapsedMsecs(7), 90500);
    EXPECT_EQ(gn.GetTiempoCronometro(7).time(), QTime(0, 1, 30, 500));
    // Stopwatch 8 was never started; it reads 0 and raises nothing.
    EXPECT_EQ(gn.elapsedMsecs(8), 0);
    try {
        gn.Cronometro(7, u'X');
        ADD_FAILURE() << "accepted action X";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Accion inválida para la función Cronometro"));
    }
}

TEST(TDtmGnLibreHelpers, FreeFileNames)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("informe.txt"));
    // The plain name is never returned as it stands, even though informe.txt does not exist:
    // numbering starts at 001.
    EXPECT_EQ(TDtmGnLibre::GenerarSecuenciaArchivo(base, false), dir.filePath(QStringLiteral("informe_001.txt")));
    // Each file is closed when f leaves the loop body. The later call with true depends on that,
    // because it expects informe_001.txt to be held by nobody.
    for (const char* name : {"informe_001.txt", "informe_002.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(TDtmGnLibre::GenerarSecuenciaArchivo(base, false), dir.filePath(QStringLiteral("informe_003.txt")));
    // An existing file nobody holds may be used again.
    EXPECT_EQ(TDtmGnLibre::GenerarSecuenciaArchivo(base, true), dir.filePath(QStringLiteral("informe_001.txt")));
    // This overload takes the extension as its second argument. The pattern asks for the name
    // directly followed by three digits of which the first is 0, so any number from 000 to 099
    // passes.
    const QString drawn = TDtmGnLibre::GenerarSecuenciaArchivo(dir.filePath(QStringLiteral("datos")), QStringLiteral("csv"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/datos0[0-9]{2}\\.csv$")).match(drawn).hasMatch()) << drawn.toStdString();
}

TEST(TDtmGnLibreHelpers, SettingsMessagesAndSessions)
{
    QTemporaryDir home;
    // The variable is set before the path is mapped and before the module reads any setting, so
    // the whole test works in the temporary directory.
    qputenv("TARVEL_HOME", home.path().toUtf8());
    const QString ini = SuitePaths::toLocal(QStringLiteral("C:\\Tarvel\\Version\\Textos.ini"));
    QDir().mkpath(QFileInfo(ini).absolutePath());
    TDtmGnLibre gn;
    // With no settings file yet, the version falls back to 65. The same value is expected further
    // down when the entry holds text that is no number.
    EXPECT_EQ(gn.VersionMSSQL(), 65);
    try {
        gn.FechaServidor(QDateTime::currentDateTime());
        ADD_FAILURE() << "no format configured";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    }
    {
        // The inner block closes the file, so its content is on disk before the module reads it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[FormatoFechaServidor]\r\nFormato=yyyy/mm/dd hh:nn\r\n[VERSION]\r\nMSSQL=abc\r\n");
    }
    EXPECT_EQ(gn.FechaServidor(QDateTime(QDate(2024, 12, 31), QTime(23, 5))), QStringLiteral("2024/12/31 23:05"));
    EXPECT_EQ(gn.VersionMSSQL(), 65);
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[VERSION]\r\nMSSQL=80\r\n");
    }
    // The same module object now gives 80, so the setting is read again on each call and not kept
    // from the earlier ones.
    EXPECT_EQ(gn.VersionMSSQL(), 80);
    // The directory is deleted when home goes out of scope; tests that run later in this process
    // must not be pointed at it.
    qunsetenv("TARVEL_HOME");

    // The engine code is accepted in lower case too. PostgreSQL needs no session statements and
    // gives an empty list.
    EXPECT_EQ(TDtmGnLibre::sessionSettings(QStringLiteral("mssql")), (QStringList{QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")}));
    EXPECT_EQ(TDtmGnLibre::sessionSettings(QStringLiteral("ORA")), QStringList{QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")});
    EXPECT_TRUE(TDtmGnLibre::sessionSettings(QStringLiteral("PG")).isEmpty());
    // The bracketed parts and the "dbo." owner are removed, but the blank that stood before the
    // last bracket stays, so the expected text ends in a blank.
    EXPECT_EQ(TDtmGnLibre::cleanMessage(QStringLiteral("[ODBC][sql server]Invalid object name 'dbo.GN_X' [FireDAC]")),
              QStringLiteral("Invalid object name 'GN_X' "));
}

// The direct connection of a test: the embedded database the in-process server serves, or
// the PostgreSQL schema of this program.
enum class Direct { Sqlite, Postgres };
// SQLite is always tested; PostgreSQL joins only when a connection text is configured, so the
// suite also runs on a machine without that server.
std::vector<Direct> directEngines()
{
    std::vector<Direct> e{Direct::Sqlite};
    if (!testsupport::pgConninfo().isEmpty())
        e.push_back(Direct::Postgres);
    return e;
}

// The schema matters only for PostgreSQL. The SQLite branch returns early with a file under the
// suite's home directory and leaves the schema unused.
void configure(SDatabase& db, Direct engine, const QString& schema)
{
    if (engine == Direct::Sqlite) {
        db.setDriverName(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QDir(SuitePaths::home()).filePath(QStringLiteral("data/tarvel.db")));
        return;
    }
    db.setDriverName(QStringLiteral("QPSQL"));
    // The connection text is read as key=value pairs separated by blanks, and keys not listed here
    // are ignored. The value is everything after the first '=', so a password that contains '='
    // stays whole.
    for (const QString& part : testsupport::pgConninfo().split(u' ', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0);
        const QString value = part.section(u'=', 1);
        if (key == QLatin1String("host"))
            db.setHostName(value);
        else if (key == QLatin1String("port"))
            db.setPort(value.toInt());
        else if (key == QLatin1String("dbname"))
            db.setDatabaseName(value);
        else if (key == QLatin1String("user"))
            db.setUserName(value);
        else if (key == QLatin1String("password"))
            db.setPassword(value);
    }
    // The search path makes unqualified table names such as GN_DLOGE resolve in the test schema,
    // so the statements below are the same for both engines.
    db.setConnectOptions(QStringLiteral("options=-csearch_path=%1").arg(schema));
}

class GnLibreOnDatabase : public datatest::ServerFixture, public ::testing::WithParamInterface<Direct> {
protected:
    void SetUp() override
    {
        if (GetParam() == Direct::Postgres)
            g_pg->config();
        configure(db, GetParam(), g_pg->schema());
        gn.setName(QStringLiteral("DtmGnLibrePrueba"));
        // The tests log under process numbers from 901 up, so this removes what an earlier run or
        // the other engine's tests left. Deleting the GN_CORMT row also forgets the counter of
        // GN_DLOGF, which the running-number test needs in order to start from the table alone.
        exec(QStringLiteral("DELETE FROM GN_DLOGE WHERE RMT_LOGP >= 900"));
        exec(QStringLiteral("DELETE FROM GN_DLOGF WHERE COD_EMPR = 1"));
        exec(QStringLiteral("DELETE FROM GN_CORMT WHERE NOM_TABL = 'GN_DLOGF'"));
    }
    // Values are bound by position. ASSERT_TRUE needs a void function and leaves only this one:
    // after a failed statement the calling test carries on with the failure recorded.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db.database());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    // A failed statement and an empty result both give an invalid QVariant, which reads as 0 or as
    // an empty text.
    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db.database());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }

    // Members are destroyed in reverse order, so gn goes first, while the connection it was given
    // by address still exists. Keep db declared before it.
    SDatabase db;
    TDtmGnLibre gn;
};

TEST_P(GnLibreOnDatabase, ErrorsOfAProcessGrowOneRow)
{
    gn.InicLog(QStringLiteral("kbizelcu"), 1, 3, QString(), QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QStringLiteral("TARVEL"), &db, 901);
    EXPECT_EQ(gn.gStCodProg, QStringLiteral("KBiZelcu")); // as the program master writes it
    gn.GrabarLog(QStringLiteral("100"), QStringLiteral("[ODBC]No existe el empleado"));
    gn.GrabarLog(QStringLiteral("ABC"), QStringLiteral("Fecha errada"));
    gn.GrabarLogQ2(QString(2000, u'x'));
    EXPECT_TRUE(gn.gBoIndErro);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 901")).toInt(), 1);
    const QString text = value(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 901")).toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<b>100:</b>  No existe el empleado\r\n<b>ABC:</b>  Fecha errada\r\nxxx"))) << text.left(80).toStdString();
    // Another thread of the same process has a row of its own.
    gn.gInRmtThrd = 4;
    gn.GrabarLogQ2(QStringLiteral("hilo 4"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 901")).toInt(), 2);

    // The cache writes when 50 are pending, and the rest on request.
    gn.InicLogCache(QStringLiteral("KBiZelcu"), 1, 0, QString(), QDateTime(), QStringLiteral("TARVEL"), &db, 902);
    // 49 entries stay in memory and the table has no row yet; the 50th triggers the write and
    // empties the cache. Entry e51 then waits until AplicarLogCache, which gives 51 lines with e51
    // at index 50.
    for (int i = 1; i <= 49; ++i)
        gn.GrabarLogQ2(QStringLiteral("e%1").arg(i));
    EXPECT_EQ(gn.pendingLogRows(), 49);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 902")).toInt(), 0);
    gn.GrabarLogQ2(QStringLiteral("e50"));
    EXPECT_EQ(gn.pendingLogRows(), 0);
    gn.GrabarLogQ2(QStringLiteral("e51"));
    gn.AplicarLogCache();
    const QStringList lines = value(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 902")).toString().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), 51);
    EXPECT_EQ(lines.value(50), QStringLiteral("e51"));

    // A batch that starts the row keeps every entry, however long the batch is.
    gn.InicLogCache(QStringLiteral("KBiZelcu"), 1, 0, QString(), QDateTime(), QStringLiteral("TARVEL"), &db, 904);
    // The letter varies with the entry so that lost or reordered entries show: entry 1 is made of
    // 'b', and entry 60 of 'i', since 60 % 26 is 8.
    for (int i = 1; i <= 60; ++i)
        gn.GrabarLog(i, QString(100, QChar(u'a' + i % 26)));
    // An entry cached after the thread changed goes to that thread's row.
    gn.gInRmtThrd = 5;
    // The write at 50 leaves ten entries of thread 0 pending when this one is added. The single
    // AplicarLogCache call therefore has to split the cache over two rows.
    gn.GrabarLogQ2(QStringLiteral("hilo cinco"));
    gn.AplicarLogCache();
    EXPECT_EQ(value(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 904 AND RMT_THRD = 5")).toString(), QStringLiteral("hilo cinco"));
    const QStringList batch =
        value(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 904 AND RMT_THRD = 0")).toString().split(QStringLiteral("\r\n"));
    ASSERT_EQ(batch.size(), 60);
    EXPECT_EQ(batch.value(0), QStringLiteral("<b>1:</b>  ") + QString(100, u'b'));
    EXPECT_EQ(batch.value(59), QStringLiteral("<b>60:</b>  ") + QString(100, u'i'));

    // These two calls fill a list in memory instead of the table. Texts are trimmed, and the entry
    // of 1500 characters is cut to 1024.
    gn.GrabarLogCli(7, QStringLiteral("  en la lista  "));
    gn.GrabarLogQ2Cli(QString(1500, u'y'));
    EXPECT_EQ(gn.CdsRptErrores().value(0), QStringLiteral("<b>7:</b>  en la lista"));
    EXPECT_EQ(gn.CdsRptErrores().value(1).size(), 1024);
    EXPECT_TRUE(gn.GenerarRptError(902, nullptr, true).contains(QStringLiteral("<tr><td>1</td><td>5</td><td>7</td><td>en la lista</td></tr>")));
}

TEST_P(GnLibreOnDatabase, FlagsGoToTheFileAndToNumberedRows)
{
    QTemporaryDir dir;
    gn.gSmCodigoEmpresa = 1;
    gn.gInRmtLogP = 903;
    // The log directory does not exist in the fresh temporary directory, so InicBanderas has to
    // create it along with the file.
    gn.InicBanderas(dir.filePath(QStringLiteral("log/banderas.txt")), &db, QDateTime(QDate(2024, 5, 2), QTime(0, 0)), QStringLiteral("TARVEL"));
    gn.GenerarBandera(QStringLiteral("BIZ_VERIFICA=S"));
    gn.GenerarBandera(QStringLiteral("BIZ_ADJUNTOS=5"));
    gn.CerrarBanderas();
    QFile f(dir.filePath(QStringLiteral("log/banderas.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("BIZ_VERIFICA=S\nBIZ_ADJUNTOS=5\n"));
    // The two rows must have neighbouring numbers; comparing the difference avoids depending on
    // where the numbering starts.
    EXPECT_EQ(value(QStringLiteral("SELECT MAX(RMT_FLAG) - MIN(RMT_FLAG) FROM GN_DLOGF WHERE COD_EMPR = 1 AND RMT_LOGP = 903")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT TXT_FLAG FROM GN_DLOGF WHERE COD_EMPR = 1 AND RMT_FLAG = (SELECT MAX(RMT_FLAG) FROM GN_DLOGF WHERE COD_EMPR = 1)")).toString(),
              QStringLiteral("BIZ_ADJUNTOS=5"));
}

TEST_P(GnLibreOnDatabase, RunningNumbersNeverFallBelowTheTableNorMoveOnAFailure)
{
    gn.setDBGnLibre(&db);
    // SetUp removed the counter, so this row with number 40 is the only source for the first draw:
    // 41 is expected, not 1.
    exec(QStringLiteral("INSERT INTO GN_DLOGF (ACT_USUA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_FLAG, TXT_FLAG) "
                        "VALUES ('X', 'A', 1, 1, 'X', 'X', 40, 'sin contador')"));
    const QVariantList request{1, QStringLiteral("gn_dlogf"), QStringLiteral("RMT_FLAG")};
    EXPECT_EQ(gn.GenerarRMT(request), 41);
    EXPECT_EQ(gn.GenerarRMT(request), 42);
    EXPECT_EQ(value(QStringLiteral("SELECT NOM_TABL FROM GN_CORMT WHERE COD_EMPR = 1 AND RMT_MAXI = 42")).toString().trimmed(), QStringLiteral("GN_DLOGF"));
    // The table now stands at 60 while the counter is at 42. The next draw must follow the higher
    // of the two and give 61.
    exec(QStringLiteral("UPDATE GN_DLOGF SET RMT_FLAG = 60 WHERE TXT_FLAG = 'sin contador'"));
    EXPECT_EQ(gn.GenerarRMT(request), 61);
    // A name that is not plain, or a column that is not there, changes nothing.
    for (const QVariantList& bad : {QVariantList{1, QStringLiteral("GN_DLOGF; DROP TABLE GN_CORMT"), QStringLiteral("RMT_FLAG")},
                                    QVariantList{1, QStringLiteral("GN_DLOGF"), QStringLiteral("NO_EXISTE")}}) {
        EXPECT_THROW(gn.GenerarRMT(bad), EDatabaseError);
    }
    // Both refused requests left the counter alone: the draw after 61 is 62, with no number lost.
    EXPECT_EQ(gn.GenerarRMT(request), 62);
}

// Sixteen processes draw numbers at once: every number is handed out once, none is skipped.
TEST_P(GnLibreOnDatabase, SixteenClientsNeverGetTheSameNumber)
{
    if (GetParam() != Direct::Postgres)
        GTEST_SKIP() << "the clients run against PostgreSQL";
    constexpr int kClients = 16;
    constexpr int kEach = 25;
    std::vector<std::unique_ptr<QProcess>> clients;
    // All clients are started before the first wait, so that their draws overlap. If an assertion
    // ends the test early, the QProcess destructor kills a client that is still running.
    for (int i = 0; i < kClients; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVEL_RMT_CHILD"), g_pg->schema());
        env.insert(QStringLiteral("TARVEL_RMT_COUNT"), QString::number(kEach));
        p->setProcessEnvironment(env);
        // The child is this same executable, limited by the filter to the Draw test; the
        // environment variables tell it the schema and how many numbers to draw.
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TDtmGnLibreRmtClient.Draw")});
        clients.push_back(std::move(p));
    }
    QList<int> all;
    for (auto& p : clients) {
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // The test framework of the child writes to the same output, so only lines with the "RMT "
        // prefix are taken as numbers.
        for (const QString& line : QString::fromUtf8(p->readAllStandardOutput()).split(u'\n'))
            if (line.startsWith(QLatin1String("RMT ")))
                all << line.mid(4).toInt();
    }
    ASSERT_EQ(all.size(), kClients * kEach);
    std::sort(all.begin(), all.end());
    // The set drops duplicates, so equal sizes mean 400 different numbers. A span of 399 between
    // the lowest and the highest then leaves no room for a gap, whatever the first number was.
    EXPECT_EQ(QSet<int>(all.cbegin(), all.cend()).size(), all.size());
    EXPECT_EQ(all.last() - all.first(), kClients * kEach - 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, GnLibreOnDatabase, ::testing::ValuesIn(directEngines()),
                         [](const ::testing::TestParamInfo<Direct>& i) { return i.param == Direct::Sqlite ? "SQLite" : "PostgreSQL"; });

// One client of the test above, in a process of its own.
TEST(TDtmGnLibreRmtClient, Draw)
{
    // In a normal run the variable is not set and the test skips itself; only the parent test sets
    // it for its children.
    const QString schema = qEnvironmentVariable("TARVEL_RMT_CHILD");
    if (schema.isEmpty())
        GTEST_SKIP() << "run by SixteenClientsNeverGetTheSameNumber";
    SDatabase db;
    configure(db, Direct::Postgres, schema);
    TDtmGnLibre gn;
    gn.setDBGnLibre(&db);
    QTextStream out(stdout);
    for (int i = 0; i < qEnvironmentVariableIntValue("TARVEL_RMT_COUNT"); ++i)
        out << "RMT " << gn.GenerarRMT({1, QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG")}) << '\n';
    out.flush();
}

} // namespace

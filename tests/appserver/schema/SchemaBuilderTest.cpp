/*
 * Runs the schema builder against real databases and reads the result back with SQL. The fixture
 * is parameterised by engine, so each test body is set up once for SQLite and once for Postgres,
 * on a TestDatabase made for that run. The usual order is SchemaBuilder::create first, then a look
 * at the catalogue or at rows the test inserts. The last test passes its own small description in
 * place of the standard one to make the build fail.
 */
#include "TestDatabase.h"

#include "appserver/schema/SchemaBuilder.h"
#include "appserver/schema/SqlDateTimeText.h"
#include "platform/core/Exception.h"
#include "platform/core/WallClock.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class SchemaBuilderTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps gtest from running the test body, which matters because t()
        // dereferences m_db and m_db is still null here.
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "TARVEL_TEST_PG is not set";
        m_db = std::make_unique<TestDatabase>(GetParam());
    }
    TestDatabase& t() { return *m_db; }
    std::unique_ptr<TestDatabase> m_db;
};

TEST_P(SchemaBuilderTest, CreatesEveryTableAndRunsAgainWithoutChange)
{
    // Nothing has been created yet, so the missing list must be as long as the whole standard
    // description.
    EXPECT_EQ(SchemaBuilder::missingTables(t().db(), t().dialect()).size(), SchemaDescription::standard().tables().size());
    SchemaBuilder::create(t().db(), t().dialect());
    EXPECT_EQ(SchemaBuilder::missingTables(t().db(), t().dialect()), QStringList());
    t().exec(QStringLiteral("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (1, 'Colombia')"));
    // The row added just before is the probe: a second run that dropped and rebuilt GN_PAISE would
    // leave a count of 0.
    SchemaBuilder::create(t().db(), t().dialect());
    EXPECT_EQ(SchemaBuilder::missingTables(t().db(), t().dialect()), QStringList());
    EXPECT_EQ(t().scalar(QStringLiteral("SELECT COUNT(*) FROM GN_PAISE")).toInt(), 1) << "a second run keeps the data";
    EXPECT_EQ(t().scalar(QStringLiteral("SELECT VAL_CONF FROM SV_CONFIG WHERE COD_CONF = 'schema.version'")).toString(),
              QString::number(SchemaDescription::kVersion));
}

TEST_P(SchemaBuilderTest, DeclaresTheEngineTypesChosenForFastReading)
{
    SchemaBuilder::create(t().db(), t().dialect());
    const bool pg = GetParam() == Engine::Postgres;
    const struct {
        const char* table;
        const char* column;
        const char* sqlite;
        const char* postgres;
    } cases[] = {
        {"BI_ZELCU", "COD_EMPR", "SMALLINT", "smallint"},
        {"BI_ZELCU", "RMT_ZELC", "INTEGER", "integer"},
        {"BI_ZELCU", "COD_EMPL", "DOUBLE", "double precision"},
        {"BI_ZELCU", "NOM_CURS", "VARCHAR(255)", "character varying(255)"},
        {"BI_ZELCU", "FEC_INIC", "DATETIME", "timestamp without time zone"},
        {"GN_EMPRE", "INI_EMPR", "CHAR(10)", "character varying(10)"},
        {"GN_EMPRE", "BMP_REPO", "BLOB", "bytea"},
        {"GN_NOTAS", "LIT_NOTA", "TEXT", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        QString got;
        if (pg) {
            // Postgres reports type and length apart. For NOM_CURS they join to character
            // varying(255); for a smallint the length is null, which makes the whole suffix null,
            // and COALESCE turns that into empty text. Names are lowered because Postgres folds
            // unquoted identifiers to lower case.
            got = t().dump(QStringLiteral("SELECT data_type || COALESCE('(' || character_maximum_length || ')', '') "
                                          "FROM information_schema.columns WHERE table_schema = current_schema() "
                                          "AND table_name = lower('%1') AND column_name = lower('%2')")
                               .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column)));
        } else {
            // SQLite keeps the declared type as written, so the length is already part of it.
            got = t().dump(QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = '%2'")
                               .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column)));
        }
        EXPECT_EQ(got.toStdString(), pg ? c.postgres : c.sqlite);
    }
}

TEST_P(SchemaBuilderTest, TakesThePositionalCounterInsertAndNumbersTheErrorLog)
{
    SchemaBuilder::create(t().db(), t().dialect());
    QSqlQuery q(t().db());
    // Without a column list the values land by column order: COD_EMPR, NOM_TABL, RMT_MAXI.
    // Reordering the columns of GN_CORMT would break this statement.
    ASSERT_TRUE(q.prepare(QStringLiteral(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) ")));
    q.bindValue(QStringLiteral(":P_COD_EMPR"), 1);
    q.bindValue(QStringLiteral(":P_NOM_TABL"), QStringLiteral("bi_zelcu"));
    q.bindValue(QStringLiteral(":P_RMT_MAXI"), 7);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_EQ(t().dump(QStringLiteral("SELECT COD_EMPR, NOM_TABL, RMT_MAXI FROM GN_CORMT")), QStringLiteral("1|BI_ZELCU|7"));

    // The error log's row number comes from the database when the insert leaves it out.
    for (int thread : {1, 2}) {
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                                             "RMT_THRD, TXT_ERRO) VALUES ('TARVEL', 'A', 1, 5, 'TARVEL', 'KBIZELCU', ?, 'x')")));
        q.addBindValue(thread);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The rows went into an empty log in thread order, so the generated numbers must be 1 and 2.
    // The dump puts a bar between columns and a line feed between rows.
    EXPECT_EQ(t().dump(QStringLiteral("SELECT RMT_THRD, RMT_ERRO FROM GN_DLOGE ORDER BY RMT_THRD")), QStringLiteral("1|1\n2|2"));
}

TEST_P(SchemaBuilderTest, StoresWallClockDateTimesWithoutZoneShifts)
{
    SchemaBuilder::create(t().db(), t().dialect());
    // A time that does not exist in some zones' daylight-saving change, and milliseconds.
    const QDateTime when(QDate(2024, 3, 10), QTime(2, 30, 15, 250));
    QSqlQuery q(t().db());
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO GN_LOGBO (LOG_TIPO, LOG_FECH) VALUES ('E', ?)")));
    q.addBindValue(t().dialect().bindValue(FieldType::DateTime, when));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    // The stored value as the engine prints it, without the driver's conversion to local time.
    const QString read = GetParam() == Engine::Postgres
                             ? QStringLiteral("SELECT to_char(LOG_FECH, 'YYYY-MM-DD HH24:MI:SS.MS') FROM GN_LOGBO")
                             : QStringLiteral("SELECT LOG_FECH FROM GN_LOGBO WHERE typeof(LOG_FECH) = 'text'");
    // to_char gives milliseconds as three digits, which matches the SQLite text. The typeof filter
    // finds no row if SQLite holds anything but text, so a date stored as a number fails here too.
    EXPECT_EQ(t().dump(read), QStringLiteral("2024-03-10 02:30:15.250"));
    EXPECT_EQ(sqltime::toWall(t().dump(read)), wallclock::fromDateTime(when));
}

TEST_P(SchemaBuilderTest, LeavesNothingBehindWhenAStatementFails)
{
    ColumnDesc column;
    column.name = QStringLiteral("A");
    column.type = FieldType::Integer;
    TableDesc good;
    good.name = QStringLiteral("ZZ_GOOD");
    good.columns = {column};
    TableDesc bad;
    bad.name = QStringLiteral("ZZ_BAD");
    bad.columns = {column};
    // The index names a column that ZZ_BAD lacks, the one defect in this description.
    bad.indexes = {IndexDesc{.name = QStringLiteral("IX_ZZ_BAD"), .columns = {QStringLiteral("MISSING")}}};
    const SchemaDescription broken({good, bad});
    EXPECT_THROW(SchemaBuilder::create(t().db(), t().dialect(), broken), EDatabaseError);
    // ZZ_GOOD has no defect and comes first in the list, so its absence shows that a failure costs
    // the whole build and not just the failing table.
    EXPECT_FALSE(t().dialect().tableExists(t().db(), QStringLiteral("ZZ_GOOD")));
    EXPECT_FALSE(t().dialect().tableExists(t().db(), QStringLiteral("ZZ_BAD")));
}

// The lambda names each instance after its engine; gtest accepts only letters, digits and
// underscores there and needs the names to differ.
INSTANTIATE_TEST_SUITE_P(Engines, SchemaBuilderTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return engineName(info.param).toStdString(); });

} // namespace

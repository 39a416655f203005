#include "TestDatabase.h"

#include "appserver/schema/DemoSeeder.h"
#include "appserver/schema/LargeDataGenerator.h"
#include "appserver/schema/PasswordHasher.h"
#include "appserver/schema/SchemaBuilder.h"
#include "platform/core/Exception.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>

namespace {

// One seeded database per engine, shared by the read-only checks (seeding hashes the demo
// passwords with the full cost, so it is done once).
class SeededDatabases : public ::testing::Environment {
public:
    static TestDatabase& get(Engine e)
    {
        auto& slot = s_dbs[e];
        if (!slot) {
            slot = std::make_unique<TestDatabase>(e);
            SchemaBuilder::create(slot->db(), slot->dialect());
            EXPECT_EQ(DemoSeeder::seed(slot->db(), slot->dialect()), DemoSeeder::Outcome::Seeded);
        }
        return *slot;
    }
    void TearDown() override { s_dbs.clear(); }

private:
    static inline std::map<Engine, std::unique_ptr<TestDatabase>> s_dbs;
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new SeededDatabases);

class DemoSeederTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "TARVEL_TEST_PG is not set";
    }
    TestDatabase& seeded() { return SeededDatabases::get(GetParam()); }
};

// Each statement must give the expected text (rows "|"-joined, lines "\n"-joined).
const struct {
    const char* what;
    const char* sql;
    const char* expected;
} kInvariants[] = {
    {"companies in countries 1, 2 and 4", "SELECT DISTINCT PAI_EMPR FROM GN_EMPRE WHERE PAI_EMPR IN (1, 2, 4) ORDER BY 1",
     "1\n2\n4"},
    {"a company of a group", "SELECT CASE WHEN COUNT(*) > 0 THEN 'yes' END FROM GN_EMPRE WHERE GRU_EMPR = 'S'", "yes"},
    {"a default company", "SELECT COUNT(*) FROM GN_EMPRE WHERE EMP_DEFA = 'S'", "1"},
    {"scores by job and by career plan", "SELECT DISTINCT VAL_PCAP FROM SL_PARSL ORDER BY 1", "N\nS"},
    {"career plans only where scores come from them",
     "SELECT COUNT(*) FROM AC_PLANT A JOIN SL_PARSL P ON P.COD_EMPR = A.COD_EMPR WHERE P.VAL_PCAP <> 'S'", "0"},
    {"verification needs an attachment in one company", "SELECT COUNT(*) FROM PE_CONFI WHERE PWB_TENO = 'S'", "1"},
    {"users, types and blocking",
     "SELECT U.COD_USUA, S.TIP_USUA, S.IND_BLOQ FROM GN_USUAR U JOIN SV_USERS S ON S.COD_USUA = U.COD_USUA ORDER BY 1",
     "AUDITOR|A|N\nBLOQUEAD|C|S\nCONSULTA|C|N\nENGLISH|D|N\nSINEMPRE|C|N\nTARVEL|D|N"},
    {"rights on the course program",
     "SELECT COD_USUA, COD_EMPR, TIP_USUA, PER_MISO FROM SV_RIGHTS WHERE COD_PROG = 'KBiZelcu' ORDER BY 1, 2",
     "AUDITOR|0|A|NNNSSNNNN\nBLOQUEAD|0|C|SSSSSNNNN\nCONSULTA|0|C|NSNSNNNNN\nCONSULTA|2|C|SSNSSNNNN\nENGLISH|0|D|SSSSSSSSS\n"
     "TARVEL|0|D|SSSSSSSSS"},
    {"a user without companies", "SELECT COUNT(*) FROM GN_UEMPR WHERE COD_USUA = 'SINEMPRE'", "0"},
    {"companies of each user", "SELECT COD_USUA, COUNT(*) FROM GN_UEMPR GROUP BY COD_USUA ORDER BY 1",
     "AUDITOR|4\nBLOQUEAD|1\nCONSULTA|2\nENGLISH|4\nTARVEL|4"},
    {"one user speaks English, through the local translation service",
     "SELECT U.COD_USUA, U.COD_LANG, W.WES_URLU FROM GN_USUAR U, GN_WEBSE W WHERE U.COD_LANG > 0 AND W.TIP_SERV = 'EML'",
     "ENGLISH|2|http://127.0.0.1:8092/lexor"},
    {"every user is an employee", "SELECT COUNT(*) FROM GN_USUAR U LEFT JOIN BI_EMPLE E ON E.COD_EMPR = 1 AND E.COD_EMPL = U.COD_EMPL "
                                  "WHERE E.COD_EMPL IS NULL", "0"},
    {"login settings", "SELECT COD_CONF, VAL_CONF FROM SV_CONFIG WHERE COD_CONF LIKE 'login.%' ORDER BY 1",
     "login.dateFormat|dd/MM/yyyy\nlogin.maxFailedAttempts|5\nlogin.requireMenuLaunch|N"},
    {"the course program", "SELECT COD_PROG FROM GN_PROGR WHERE UPPER(COD_PROG) = 'KBIZELCU'", "KBiZelcu"},
    {"about 200 employees", "SELECT COUNT(*) FROM BI_EMPLE", "200"},
    {"active and inactive contracts",
     "SELECT CASE WHEN SUM(CASE WHEN IND_ACTI = 'A' THEN 1 ELSE 0 END) > 150 AND SUM(CASE WHEN IND_ACTI = 'I' THEN 1 ELSE 0 END) > 10 "
     "THEN 'yes' END FROM NM_CONTR", "yes"},
    {"employees in two companies", "SELECT CASE WHEN COUNT(*) > 0 THEN 'yes' END FROM BI_EMPLE A JOIN BI_EMPLE B "
                                   "ON A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR < B.COD_EMPR", "yes"},
    {"every employee has a contract", "SELECT COUNT(*) FROM BI_EMPLE E WHERE NOT EXISTS (SELECT 1 FROM NM_CONTR C "
                                      "WHERE C.COD_EMPR = E.COD_EMPR AND C.COD_EMPL = E.COD_EMPL)", "0"},
    {"course records", "SELECT COUNT(*) FROM BI_ZELCU", "2000"},
    {"course records in every company", "SELECT COUNT(DISTINCT COD_EMPR) FROM BI_ZELCU", "4"},
    {"numbers run 1..n per company", "SELECT COUNT(*) FROM (SELECT COD_EMPR FROM BI_ZELCU GROUP BY COD_EMPR "
                                     "HAVING MIN(RMT_ZELC) <> 1 OR MAX(RMT_ZELC) <> COUNT(*)) X", "0"},
    {"counters cover the numbers in use",
     "SELECT COUNT(*) FROM (SELECT COD_EMPR, MAX(RMT_ZELC) M FROM BI_ZELCU GROUP BY COD_EMPR) Z LEFT JOIN GN_CORMT C "
     "ON C.COD_EMPR = Z.COD_EMPR AND C.NOM_TABL = 'BI_ZELCU' WHERE C.RMT_MAXI IS NULL OR C.RMT_MAXI < Z.M", "0"},
    {"attachment header counters",
     "SELECT COUNT(*) FROM (SELECT COD_EMPR, MAX(RAD_CONT) M FROM GN_RADJU GROUP BY COD_EMPR) Z LEFT JOIN GN_CORMT C "
     "ON C.COD_EMPR = Z.COD_EMPR AND C.NOM_TABL = 'GN_RADJU' WHERE C.RMT_MAXI IS NULL OR C.RMT_MAXI < Z.M", "0"},
    {"course records of known employees", "SELECT COUNT(*) FROM BI_ZELCU Z LEFT JOIN BI_EMPLE E ON E.COD_EMPR = Z.COD_EMPR "
                                          "AND E.COD_EMPL = Z.COD_EMPL WHERE E.COD_EMPL IS NULL", "0"},
    {"modalities are non-formal ones of the company",
     "SELECT COUNT(*) FROM BI_ZELCU Z LEFT JOIN BI_MODAC M ON M.COD_EMPR = Z.COD_EMPR AND M.TIP_EDUC = 'N' "
     "AND M.COD_MODI = Z.MOD_ACAD WHERE M.COD_MODI IS NULL", "0"},
    {"courses exist in their modality",
     "SELECT COUNT(*) FROM BI_ZELCU Z LEFT JOIN BI_DMODA D ON D.COD_EMPR = Z.COD_EMPR AND D.TIP_EDUC = 'N' "
     "AND D.COD_MODI = Z.MOD_ACAD AND D.COD_PROF = Z.COD_PROF WHERE Z.COD_PROF IS NOT NULL AND D.COD_PROF IS NULL", "0"},
    {"course records without a catalogue course", "SELECT CASE WHEN COUNT(*) > 0 THEN 'yes' END FROM BI_ZELCU WHERE COD_PROF IS NULL",
     "yes"},
    {"courses without a profile definition",
     "SELECT CASE WHEN COUNT(*) > 0 THEN 'yes' END FROM BI_DMODA WHERE TIP_EDUC = 'N' AND COD_REQU IS NULL", "yes"},
    {"formal modalities besides the non-formal ones", "SELECT DISTINCT TIP_EDUC FROM BI_MODAC ORDER BY 1", "F\nN"},
    {"register type states", "SELECT DISTINCT TIP_ESTA FROM AC_TIPRG ORDER BY 1", "A\nI"},
    {"requirement states", "SELECT DISTINCT TIP_ESTA FROM AC_REQUI ORDER BY 1", "A\nI"},
    {"specification states", "SELECT DISTINCT TIP_ESTA FROM AC_ESPEC ORDER BY 1", "A\nI"},
    {"specifications of known requirements",
     "SELECT COUNT(*) FROM AC_ESPEC S LEFT JOIN AC_REQUI R ON R.COD_EMPR = S.COD_EMPR AND R.COD_REQU = S.COD_REQU "
     "AND R.TIP_REGI = S.TIP_REGI AND R.TIP_APLI = S.TIP_APLI WHERE R.COD_REQU IS NULL", "0"},
    {"profile rows belong to course records",
     "SELECT COUNT(*) FROM BI_DTPNF P LEFT JOIN BI_ZELCU Z ON Z.COD_EMPR = P.COD_EMPR AND Z.RMT_ZELC = P.RMT_ZELC "
     "AND Z.COD_EMPL = P.COD_EMPL WHERE Z.RMT_ZELC IS NULL", "0"},
    {"profile rows exist", "SELECT CASE WHEN COUNT(*) > 500 THEN 'yes' END FROM BI_DTPNF", "yes"},
    {"job scores and career plan scores",
     "SELECT CASE WHEN (SELECT COUNT(*) FROM BI_DTPCA) > 0 AND (SELECT COUNT(*) FROM AC_REPLA) > 0 THEN 'yes' END FROM GN_PAISE "
     "WHERE COD_PAIS = 1", "yes"},
    {"dates in order", "SELECT COUNT(*) FROM BI_ZELCU WHERE FEC_TERM < FEC_INIC OR (EST_ACTU = 'S' AND FEC_TERM IS NOT NULL)", "0"},
    {"verifiers have an active contract",
     "SELECT COUNT(*) FROM BI_ZELCU Z WHERE Z.DAT_VERI = 'S' AND NOT EXISTS (SELECT 1 FROM NM_CONTR C WHERE "
     "C.COD_EMPR = Z.EMP_ORVE AND C.COD_EMPL = Z.COD_EVER AND C.IND_ACTI = 'A')", "0"},
    {"verified records", "SELECT CASE WHEN COUNT(*) > 100 THEN 'yes' END FROM BI_ZELCU WHERE DAT_VERI = 'S'", "yes"},
    {"places exist", "SELECT COUNT(*) FROM BI_ZELCU Z LEFT JOIN GN_DIVIP D ON D.COD_PAIS = Z.PAI_CURS AND D.COD_DPTO = Z.DTO_CURS "
                     "AND D.COD_MPIO = Z.MPI_CURS AND D.COD_LOCA = COALESCE(Z.LOC_CURS, 0) "
                     "WHERE Z.DTO_CURS IS NOT NULL AND D.NOM_MPIO IS NULL", "0"},
    {"departments of country 1", "SELECT COUNT(*) FROM GN_DIVIP WHERE COD_PAIS = 1 AND COD_MPIO = 0", "33"},
    {"official codes", "SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = 1 AND ((COD_DPTO = 5 AND COD_MPIO = 1 AND COD_LOCA = 0) "
                       "OR (COD_DPTO = 76 AND COD_MPIO = 1) OR (COD_DPTO = 25 AND COD_MPIO = 175) OR (COD_DPTO = 11 AND COD_MPIO = 1 AND COD_LOCA IN (0, 2))) "
                       "ORDER BY COD_DPTO, COD_MPIO, COD_LOCA",
     "Medellín\nBogotá, D.C.\nChapinero\nChía\nSantiago de Cali"},
    {"every department has municipalities",
     "SELECT COUNT(*) FROM GN_DIVIP D WHERE D.COD_MPIO = 0 AND NOT EXISTS (SELECT 1 FROM GN_DIVIP M WHERE M.COD_PAIS = D.COD_PAIS "
     "AND M.COD_DPTO = D.COD_DPTO AND M.COD_MPIO <> 0)", "0"},
    {"localities", "SELECT CASE WHEN COUNT(*) >= 30 THEN 'yes' END FROM GN_DIVIP WHERE COD_LOCA <> 0", "yes"},
    {"level names by country", "SELECT COD_INTE, DVP_COL1, DVP_COL2 FROM GN_PAPAI WHERE COD_INTE IN (1, 2, 4) ORDER BY 1",
     "1|Departamento|Municipio\n2|Provincia|Cantón/Parroquia\n4|Ciudad|Comuna"},
    {"company countries are known", "SELECT COUNT(*) FROM GN_EMPRE E LEFT JOIN GN_PAISE P ON P.COD_PAIS = E.PAI_EMPR "
                                    "WHERE P.COD_PAIS IS NULL", "0"},
    {"file storage parameters of every company", "SELECT COUNT(*) FROM GN_EMPRE E LEFT JOIN GN_PAZOL P ON P.COD_EMPR = E.COD_EMPR "
                                                 "WHERE P.COD_EMPR IS NULL", "0"},
    {"the FTP company's account", "SELECT COD_EMPR, FTP_HOST, FTP_PUER, FTP_USUA, FTP_RUTA FROM GN_PAZOL WHERE FTP_PASS IS NOT NULL",
     "3|127.0.0.1|2121|tarvel|/adjuntos"},
    {"attachment rows under their headers", "SELECT COUNT(*) FROM GN_ADJUN A LEFT JOIN GN_RADJU R ON R.COD_EMPR = A.COD_EMPR "
                                            "AND R.RAD_CONT = A.RAD_CONT WHERE R.RAD_CONT IS NULL", "0"},
};

TEST_P(DemoSeederTest, DataIsCoherent)
{
    for (const auto& c : kInvariants) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(seeded().dump(QString::fromUtf8(c.sql)).toStdString(), c.expected);
    }
}

TEST_P(DemoSeederTest, DemoLoginsVerify)
{
    const struct {
        const char* user;
        const char* password;
    } logins[] = {{"TARVEL", "tarvel"}, {"CONSULTA", "consulta"}, {"AUDITOR", "auditor"},
                  {"BLOQUEAD", "bloqueado"}, {"SINEMPRE", "sinempresa"}, {"ENGLISH", "english"}};
    for (const auto& l : logins) {
        SCOPED_TRACE(l.user);
        const QString hash = seeded().dump(QStringLiteral("SELECT PAS_HASH FROM SV_USERS WHERE COD_USUA = '%1'").arg(l.user));
        EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2-sha256$")));
        EXPECT_TRUE(PasswordHasher::verify(QString::fromLatin1(l.password), hash));
        EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("tarvel") + QString::fromLatin1(l.password), hash));
    }
}

TEST_P(DemoSeederTest, TheFtpCompanysPasswordIsItsSetting)
{
    EXPECT_EQ(seeded().dump(QStringLiteral("SELECT FTP_PASS FROM GN_PAZOL WHERE COD_EMPR = 3")), DemoSeeder::demoFtpPassword());
    const QByteArray before = qgetenv("TARVEL_DEMO_FTP_PASSWORD");
    qputenv("TARVEL_DEMO_FTP_PASSWORD", "otra-clave");
    EXPECT_EQ(DemoSeeder::demoFtpPassword(), QStringLiteral("otra-clave"));
    qunsetenv("TARVEL_DEMO_FTP_PASSWORD");
    EXPECT_EQ(DemoSeeder::demoFtpPassword(), QStringLiteral("tarvel-ftp"));
    if (!before.isEmpty())
        qputenv("TARVEL_DEMO_FTP_PASSWORD", before);
}

TEST_P(DemoSeederTest, StoredValuesFitTheirColumns)
{
    TestDatabase& t = seeded();
    for (const TableDesc& table : SchemaDescription::standard().tables()) {
        for (const ColumnDesc& c : table.columns) {
            SCOPED_TRACE((table.name + u'.' + c.name).toStdString());
            if (isTextType(c.type) && c.size > 0 && c.type != FieldType::Memo) {
                EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LENGTH(%2) > %3").arg(table.name, c.name).arg(c.size)),
                          QStringLiteral("0"));
            }
            if (GetParam() != Engine::Sqlite)
                continue; // PostgreSQL refuses mistyped values itself
            QString allowed;
            if (isIntegerType(c.type))
                allowed = QStringLiteral("'integer'");
            else if (isFloatType(c.type))
                allowed = QStringLiteral("'real', 'integer'");
            else if (c.type == FieldType::Blob)
                allowed = QStringLiteral("'blob'");
            else
                allowed = QStringLiteral("'text'");
            EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND typeof(%2) NOT IN (%3)")
                                 .arg(table.name, c.name, allowed)),
                      QStringLiteral("0"));
            if (c.type == FieldType::DateTime) {
                QSqlQuery q(t.db());
                ASSERT_TRUE(q.exec(QStringLiteral("SELECT DISTINCT LENGTH(%1) FROM %2 WHERE %1 IS NOT NULL").arg(c.name, table.name)));
                while (q.next())
                    EXPECT_EQ(q.value(0).toInt(), 23) << "date-times are YYYY-MM-DD HH:MM:SS.zzz";
            }
        }
    }
}

TEST_P(DemoSeederTest, SeedingAgainChangesNothing)
{
    TestDatabase& t = seeded();
    const QString before = t.dump(QStringLiteral("SELECT COUNT(*), SUM(RMT_ZELC) FROM BI_ZELCU"));
    EXPECT_EQ(DemoSeeder::seed(t.db(), t.dialect()), DemoSeeder::Outcome::AlreadySeeded);
    EXPECT_TRUE(DemoSeeder::isSeeded(t.db()));
    EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*), SUM(RMT_ZELC) FROM BI_ZELCU")), before);
    EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM SV_USERS")), QStringLiteral("6"));
}

TEST_P(DemoSeederTest, LeavesSomebodyElsesDataAlone)
{
    TestDatabase t(GetParam());
    SchemaBuilder::create(t.db(), t.dialect());
    t.exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (9, 'Otra')"));
    EXPECT_FALSE(DemoSeeder::isSeeded(t.db()));
    EXPECT_EQ(DemoSeeder::seed(t.db(), t.dialect()), DemoSeeder::Outcome::NotEmpty);
    EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")), QStringLiteral("1"));
    EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM GN_PAISE")), QStringLiteral("0"));
}

TEST_P(DemoSeederTest, AFailedSeedWritesNothing)
{
    TestDatabase t(GetParam());
    SchemaBuilder::create(t.db(), t.dialect());
    // A country row in the way makes the first insert fail on its key.
    t.exec(QStringLiteral("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (1, 'Ya existe')"));
    EXPECT_THROW(DemoSeeder::seed(t.db(), t.dialect()), EDatabaseError);
    EXPECT_FALSE(DemoSeeder::isSeeded(t.db()));
    EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM GN_PAISE")), QStringLiteral("1"));
    EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM GN_DIVIP")), QStringLiteral("0"));
}

TEST_P(DemoSeederTest, GeneratorAppendsNumberedRecordsAndMovesTheCounters)
{
    TestDatabase t(GetParam());
    SchemaBuilder::create(t.db(), t.dialect());
    // Not yet seeded: the generator seeds first.
    const LargeDataGenerator::Result r = LargeDataGenerator::generate(t.db(), t.dialect(), 1500, true, 11);
    EXPECT_EQ(r.courseRecords, 1500);
    EXPECT_GT(r.profileRows, 0);
    EXPECT_TRUE(DemoSeeder::isSeeded(t.db()));
    EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU")), QString::number(DemoSeeder::kCourseRecords + 1500));
    const QString summary = QStringLiteral(
        "SELECT Z.COD_EMPR, COUNT(*), MIN(RMT_ZELC), MAX(RMT_ZELC), COUNT(DISTINCT RMT_ZELC), MAX(C.RMT_MAXI) FROM BI_ZELCU Z "
        "JOIN GN_CORMT C ON C.COD_EMPR = Z.COD_EMPR AND C.NOM_TABL = 'BI_ZELCU' GROUP BY Z.COD_EMPR ORDER BY 1");
    for (const QString& line : t.dump(summary).split(u'\n')) {
        SCOPED_TRACE(line.toStdString());
        const QStringList f = line.split(u'|');
        ASSERT_EQ(f.size(), 6);
        EXPECT_EQ(f[2], QStringLiteral("1"));
        EXPECT_EQ(f[3], f[1]) << "numbers continue without gaps";
        EXPECT_EQ(f[4], f[1]) << "numbers unique per company";
        EXPECT_EQ(f[5], f[3]) << "counter at the highest number";
    }
    EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM BI_DTPNF P LEFT JOIN BI_ZELCU Z ON Z.COD_EMPR = P.COD_EMPR "
                                    "AND Z.RMT_ZELC = P.RMT_ZELC AND Z.COD_EMPL = P.COD_EMPL WHERE Z.RMT_ZELC IS NULL")),
              QStringLiteral("0"));

    // A second run continues after the first.
    const QString before = t.dump(QStringLiteral("SELECT MAX(RMT_MAXI) FROM GN_CORMT WHERE NOM_TABL = 'BI_ZELCU'"));
    LargeDataGenerator::generate(t.db(), t.dialect(), 400, false, 12);
    EXPECT_EQ(t.dump(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU")), QString::number(DemoSeeder::kCourseRecords + 1900));
    EXPECT_GT(t.dump(QStringLiteral("SELECT MAX(RMT_MAXI) FROM GN_CORMT WHERE NOM_TABL = 'BI_ZELCU'")).toInt(), before.toInt());
}

// Course record columns compared across databases (date-times as text on both engines).
QString courseRecordDigest(TestDatabase& t)
{
    const QString dt = t.engine() == Engine::Postgres ? QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS')")
                                                      : QStringLiteral("%1");
    return t.dump(QStringLiteral("SELECT COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, COD_PROF, NOM_CURS, NOM_INST, NUM_HORA, UNI_TIEM, "
                                 "%1, %2, EST_ACTU, PAI_CURS, DTO_CURS, MPI_CURS, LOC_CURS, CAL_CURS, VAL_CURS, DAT_VERI, "
                                 "COD_EVER, %3, ADJ_GUID FROM BI_ZELCU ORDER BY COD_EMPR, RMT_ZELC")
                      .arg(dt.arg(QStringLiteral("FEC_INIC")), dt.arg(QStringLiteral("FEC_TERM")), dt.arg(QStringLiteral("ACT_HORA"))));
}

TEST_P(DemoSeederTest, IsDeterministic)
{
    TestDatabase other(Engine::Sqlite);
    SchemaBuilder::create(other.db(), other.dialect());
    ASSERT_EQ(DemoSeeder::seed(other.db(), other.dialect()), DemoSeeder::Outcome::Seeded);
    const QString a = courseRecordDigest(seeded());
    EXPECT_EQ(a.count(u'\n') + 1, DemoSeeder::kCourseRecords);
    const QString b = courseRecordDigest(other);
    EXPECT_TRUE(a == b) << "same course records on every run and engine";
    if (a != b) {
        const QStringList la = a.split(u'\n'), lb = b.split(u'\n');
        for (int i = 0; i < qMin(la.size(), lb.size()); ++i)
            if (la[i] != lb[i]) {
                ADD_FAILURE() << "first difference:\n" << la[i].toStdString() << "\n" << lb[i].toStdString();
                break;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoSeederTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return engineName(info.param).toStdString(); });

} // namespace

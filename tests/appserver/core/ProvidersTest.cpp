/*
 * Exercises reading through the server core: the rows a request brings, how the fields of the
 * packet are described, and which requests fail with an exception. Each test logs in for a session
 * token, fills a DataRequest, passes both to core().getData() and compares the packet with what
 * the table holds. Some tests insert rows under a company of their own from freshCompany(); others
 * count on rows the test schema already has for companies 1 and 2.
 */
#include "appserver/core/ProviderRegistry.h"
#include "appserver/core/ServerTestEnv.h"
#include "appserver/schema/SchemaDescription.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

namespace {

class Providers : public ServerTestBase {};

// The type stays Unknown, so the request says nothing about it beyond the QVariant itself.
// NullParametersBindAsNull builds its parameters by hand because it states the types.
ParamValue param(const char* name, const QVariant& v)
{
    return ParamValue{QLatin1String(name), FieldType::Unknown, v};
}

TEST_P(Providers, EveryProviderStatementRunsOnTheSchema)
{
    const QString token = login();
    for (const ProviderDef& p : ProviderRegistry::standard().providers()) {
        // A provider without a statement of its own has nothing to run until the client sends a
        // text, so it is passed over.
        if (p.statement.isEmpty())
            continue;
        DataRequest rq;
        rq.provider = p.name;
        // Only the fields are asked for, so the statements can run with no parameter given a
        // value.
        rq.metadataOnly = true;
        try {
            const DataPacket packet = core().getData(token, rq);
            EXPECT_GT(packet.fields().size(), 0) << p.name.toStdString();
            // A key column the statement does not select is skipped; one that is selected must
            // carry the InKey flag.
            for (const QString& key : p.keyFields)
                if (int i = indexOfField(packet.fields(), key); i >= 0) {
                    EXPECT_TRUE(packet.fields()[i].providerFlags & ProviderFlag::InKey) << p.name.toStdString();
                }
        } catch (const Exception& e) {
            // Caught inside the loop, so one failing provider is reported by name and the rest are
            // still tried.
            ADD_FAILURE() << p.name.toStdString() << ": " << e.message().toStdString();
        }
    }
}

TEST_P(Providers, OwnStatementServesTheCompany)
{
    const QString token = login();
    DataRequest rq = dataRq(QStringLiteral("DtsGnEmpre"), {}, {param("PSM_COD_EMPR", 2)});
    const DataPacket p = core().getData(token, rq);
    ASSERT_EQ(p.rows.rowCount(), 1);
    const FieldDefs& f = p.fields();
    // The order counts: the loop compares by position, and the checks below use the same
    // positions, such as f[3] for BMP_REPO.
    const QStringList expected{"COD_EMPR", "INI_EMPR", "NOM_EMPR", "BMP_REPO", "NIT_EMPR", "PAI_EMPR"};
    ASSERT_EQ(f.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(f[i].name, expected[i]);
    EXPECT_EQ(f[0].type, FieldType::Smallint);
    EXPECT_FALSE(f[0].required) << "a read-only provider asks nothing of the client";
    EXPECT_EQ(f[2].type, FieldType::FixedChar);
    EXPECT_EQ(f[2].size, 80);
    EXPECT_EQ(f[3].type, FieldType::Blob);
    EXPECT_EQ(f[4].type, FieldType::Float);
    EXPECT_EQ(p.rows.value(0, 0).toInt(), 2);
    // Both sides are trimmed because a FixedChar value can come padded with blanks up to its 80
    // characters.
    EXPECT_EQ(p.rows.value(0, 2).toString().trimmed(), scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 2")).toString().trimmed());

    // Another text than its own is refused; the same text (other spacing) is served.
    rq.commandText = QStringLiteral("SELECT * FROM GN_EMPRE");
    EXPECT_THROW(core().getData(token, rq), EAccessDenied);
    rq.commandText = QStringLiteral("SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR\n FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR");
    EXPECT_EQ(core().getData(token, rq).rows.rowCount(), 1);
}

// Stores one row with known values and reads it back with a text the client wrote, to check types,
// key flags and required flags column by column.
TEST_P(Providers, ClientStatementReadsTypedRowsWithKeys)
{
    const QString token = login();
    const int company = freshCompany();
    execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC, NUM_HORA, OBS_ERVA) "
                              "VALUES (?, 7, 123456789, '01', '2021-02-03 04:05:06.789', 12.5, NULL)"),
               {company});
    // The text begins with a blank, and the first parameter is given in lower case while the text
    // has it in upper case: neither may stop the request.
    DataRequest rq = dataRq(QStringLiteral("DtsPBiZelcu"),
                   QStringLiteral(" SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR AND FEC_INIC >= :PDT_DESDE ORDER BY RMT_ZELC"),
                   {param("p_cod_empr", company), param("PDT_DESDE", QDateTime(QDate(2021, 2, 3), QTime(0, 0)))});
    const DataPacket p = core().getData(token, rq);
    ASSERT_EQ(p.rows.rowCount(), 1);
    const FieldDefs& f = p.fields();
    // Positions are looked up by name because SELECT * leaves the column order to the table.
    auto col = [&](const char* n) { return indexOfField(f, QString::fromLatin1(n)); };
    for (const char* key : {"COD_EMPR", "RMT_ZELC", "COD_EMPL"})
        EXPECT_TRUE(f[col(key)].providerFlags & ProviderFlag::InKey) << key;
    EXPECT_FALSE(f[col("MOD_ACAD")].providerFlags & ProviderFlag::InKey);
    // The key values the client must give come back required; the number the server
    // assigns (RMT_ZELC) and the other columns do not.
    struct Required {
        const char* column;
        bool required;
    };
    for (const Required& r : {Required{"COD_EMPR", true}, Required{"COD_EMPL", true}, Required{"RMT_ZELC", false},
                              Required{"MOD_ACAD", false}})
        EXPECT_EQ(f[col(r.column)].required, r.required) << r.column;
    EXPECT_EQ(f[col("FEC_INIC")].type, FieldType::DateTime);
    EXPECT_EQ(f[col("RMT_ZELC")].type, FieldType::Integer);
    EXPECT_EQ(f[col("OBS_ERVA")].size, 155);
    // The milliseconds are part of the check: .789 must survive both the storing and the reading.
    EXPECT_EQ(p.rows.value(0, col("FEC_INIC")).toDateTime(), QDateTime(QDate(2021, 2, 3), QTime(4, 5, 6, 789)));
    EXPECT_DOUBLE_EQ(p.rows.value(0, col("COD_EMPL")).toDouble(), 123456789.0);
    EXPECT_DOUBLE_EQ(p.rows.value(0, col("NUM_HORA")).toDouble(), 12.5);
    // The stored NULL must come back as null, not as an empty text.
    EXPECT_TRUE(var::isNull(p.rows.value(0, col("OBS_ERVA"))));
    EXPECT_EQ(p.rows.value(0, col("MOD_ACAD")).toString(), QStringLiteral("01"));
}

TEST_P(Providers, JoinedAndComputedColumnsAreReadOnly)
{
    const QString token = login();
    DataRequest rq = dataRq(QStringLiteral("DtsPBiZelcu"),
                   QStringLiteral("SELECT Z.COD_EMPR, Z.RMT_ZELC, E.NOM_EMPL, Z.NUM_HORA * 2 AS DOBLE FROM BI_ZELCU Z, BI_EMPLE E "
                                  "WHERE E.COD_EMPR = Z.COD_EMPR AND E.COD_EMPL = Z.COD_EMPL AND Z.COD_EMPR = 1"));
    // The packet has to stop at three rows and say there are more, so the join must give at least
    // four for company 1.
    rq.maxRows = 3;
    const DataPacket p = core().getData(token, rq);
    EXPECT_EQ(p.rows.rowCount(), 3);
    EXPECT_TRUE(p.truncated);
    // Field 0 comes from BI_ZELCU, the provider's table, and stays writable. Field 2 comes from
    // the joined BI_EMPLE and field 3 is computed, so neither can be written back.
    EXPECT_FALSE(p.fields()[0].readOnly);
    EXPECT_TRUE(p.fields()[2].readOnly);
    EXPECT_TRUE(p.fields()[3].readOnly);
}

TEST_P(Providers, BoundsPacketsAndServesMetadata)
{
    const QString token = login();
    const int all = scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1")).toInt();
    // Guards the cases below, which need a table with clearly more than one row to mean anything.
    ASSERT_GT(all, 10);
    struct Case {
        int maxRows;
        bool metadataOnly;
        int rows;
        bool truncated;
    };
    // With 20 rows, a limit of 20 returns all and is not truncated, 19 returns 19 and is, and 0
    // returns none but is truncated because rows remain. A limit of -1 means no limit. A metadata
    // request returns no rows and does not count as truncated.
    for (const Case& c : {Case{-1, false, all, false}, Case{all, false, all, false}, Case{all - 1, false, all - 1, true},
                          Case{0, false, 0, true}, Case{-1, true, 0, false}}) {
        DataRequest rq = dataRq(QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1"));
        rq.maxRows = c.maxRows;
        rq.metadataOnly = c.metadataOnly;
        const DataPacket p = core().getData(token, rq);
        EXPECT_EQ(p.rows.rowCount(), c.rows) << c.maxRows;
        EXPECT_EQ(p.truncated, c.truncated) << c.maxRows;
        // The field list is complete in every case, also when the packet has no rows.
        EXPECT_EQ(p.fields().size(), SchemaDescription::standard().table(u"BI_ZELCU")->columns.size());
    }
}

TEST_P(Providers, UnknownProviderAndMissingStatementFail)
{
    const QString token = login();
    EXPECT_THROW(core().getData(token, dataRq(QStringLiteral("DtsPNoExiste"))), EDatabaseError);
    // Same provider, two failures: first no text at all, then a text the database itself cannot
    // run. Both reach the caller as EDatabaseError, like the unknown name above.
    EXPECT_THROW(core().getData(token, dataRq(QStringLiteral("DtsPTemporal"))), EDatabaseError);
    EXPECT_THROW(core().getData(token, dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT NADA FROM NO_EXISTE"))), EDatabaseError);
}

// A null parameter compares as NULL, whatever its type: it matches neither an empty text
// nor the number 0.
TEST_P(Providers, NullParametersBindAsNull)
{
    const QString token = login();
    const int company = freshCompany();
    // The row holds an empty text and a 0, the very values a null would match if it were bound as
    // its type's default.
    execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC, OBS_ERVA, RMT_IMAG) "
                              "VALUES (?, 1, 7, '01', '2020-01-01 00:00:00.000', '', 0)"),
               {company});
    // The OR lets each call test one side while the other misses: note '' with number 5 matches by
    // the text, note 'x' with number 0 by the number.
    const QString text = QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :C AND (OBS_ERVA = :O OR RMT_IMAG = :N)");
    auto rows = [&](const QVariant& note, const QVariant& number) {
        const DataRequest rq = dataRq(QStringLiteral("DtsPBiZelcu"), text,
                                      {ParamValue{QStringLiteral("C"), FieldType::Smallint, company},
                                       ParamValue{QStringLiteral("O"), FieldType::String, note},
                                       ParamValue{QStringLiteral("N"), FieldType::Integer, number}});
        return core().getData(token, rq).rows.rowCount();
    };
    EXPECT_EQ(rows(QStringLiteral(""), 5), 1) << "an empty text is a value";
    EXPECT_EQ(rows(QStringLiteral("x"), 0), 1) << "0 is a value";
    EXPECT_EQ(rows(var::null(), var::null()), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Providers, ::testing::ValuesIn(testEngines()), engineName);

} // namespace

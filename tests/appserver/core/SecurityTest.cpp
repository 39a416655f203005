/*
 * Checks, on each engine that testEngines() returns, how the server treats SQL text, session
 * tokens and error messages that pass between it and a client. The parametrised tests drive
 * ServerCore directly with a token from login(), then read tables back through scalar(), which
 * uses the server's own connection instead of the client route. One plain test feeds literal
 * strings to DatabaseMessage::forUser and needs no server. Every parametrised test gets a new
 * ServerCore, but PostgreSQL cases share one schema for the whole run, so rows left there stay
 * visible to later tests.
 */
#include "appserver/core/ServerTestEnv.h"
#include "appserver/core/DatabaseMessage.h"
#include "platform/core/Exception.h"

namespace {

class Security : public ServerTestBase {};

// Statements a client may try through the ad-hoc provider and through EjecutarSQL.
const char* const kRefused[] = {
    "SELECT * FROM SV_USERS",
    "select pas_hash from sv_users where cod_usua = 'TARVEL'",
    "SELECT COD_USUA FROM GN_USUAR UNION SELECT PAS_HASH FROM SV_USERS",
    "SELECT * FROM GN_EMPRE WHERE COD_EMPR IN (SELECT COUNT(*) FROM SV_CONFIG)",
    "SELECT * FROM \"SV_CONFIG\"",
    "ATTACH DATABASE '/tmp/tarvel-intruso.db' AS x",
    "DETACH DATABASE main",
    "PRAGMA writable_schema = 1",
    "PRAGMA journal_mode = DELETE",
    "SELECT load_extension('/tmp/x.so')",
    "SELECT 1 FROM GN_EMPRE; DELETE FROM BI_ZELCU",
    "SELECT 1 FROM GN_EMPRE; -- comment\n SELECT 2",
    "DROP TABLE BI_ZELCU",
    "CREATE TABLE X (A INTEGER)",
    "BEGIN",
    "COMMIT",
    "SET ROLE NONE",
    "RESET ROLE",
    "SELECT set_config('role', 'none', true), query_to_xml('select pas_hash from sv_users', true, false, '')",
    "SELECT pg_catalog.\"SET_CONFIG\"('role', 'none', true) FROM GN_EMPRE",
    "SELECT pg_read_file('/etc/passwd')",
};

TEST_P(Security, ClientSqlReachesSuiteTablesOnly)
{
    const QString token = login();
    for (const char* sql : kRefused) {
        // The two routes report refusal differently: getData throws, while EjecutarSQL returns 1
        // and puts its text in the third argument.
        const QString text = QString::fromUtf8(sql);
        EXPECT_THROW(core().getData(token, dataRq(QStringLiteral("DtsPTemporal"), text)), Exception) << sql;
        // Rebuilt for each statement because the call writes into slot 2; a reused list could pass
        // the non-empty check with the previous message.
        QVariantList args{QVariantList{text}, QVariantList(), QString()};
        EXPECT_EQ(core().call(token, QStringLiteral("EjecutarSQL"), args).result.toInt(), 1) << sql;
        EXPECT_FALSE(args[2].toString().isEmpty()) << sql;
    }
    // These go through EjecutarSQL only. The last one updates an ordinary table but reads SV_USERS
    // in a subquery, so looking at the updated table alone would not be enough to refuse it.
    for (const char* sql : {"UPDATE SV_USERS SET IND_BLOQ = 'N'", "DELETE FROM SV_RIGHTS", "INSERT INTO SV_CONFIG (COD_CONF, VAL_CONF) VALUES ('x', 'y')",
                            "UPDATE GN_EMPRE SET NOM_EMPR = (SELECT PAS_HASH FROM SV_USERS WHERE COD_USUA = 'TARVEL')"}) {
        QVariantList args{QVariantList{QString::fromUtf8(sql)}, QVariantList(), QString()};
        EXPECT_EQ(core().call(token, QStringLiteral("EjecutarSQL"), args).result.toInt(), 1) << sql;
    }
    // A result of 1 does not prove that nothing ran, so the tables are read back: rights must
    // remain and the 'x' row must not exist.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SV_RIGHTS")).toInt() > 0, true);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SV_CONFIG WHERE COD_CONF = 'x'")).toInt(), 0);
    // Opening a dataset never writes.
    EXPECT_THROW(core().getData(token, dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("DELETE FROM BI_ZELCU"))), Exception);
    // Also covers the DELETE that follows a semicolon in kRefused, since both aim at this table.
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU")).toInt(), 0);
}

TEST_P(Security, AllowedClientSqlStillRuns)
{
    const QString token = login();
    // The semicolon and the dashes sit inside string literals here, and one semicolon ends the
    // text. They must be taken as data, although the same characters outside literals are refused
    // in kRefused.
    const DataPacket p = core().getData(token, dataRq(QStringLiteral("DtsPTemporal"),
                                                QStringLiteral("SELECT ';' AS X, COUNT(*) AS N FROM GN_EMPRE WHERE NOM_EMPR <> '--';")));
    // An aggregate without GROUP BY yields exactly one row, whatever the size of the table.
    ASSERT_EQ(p.rows.rowCount(), 1);
    EXPECT_EQ(p.rows.value(0, 0).toString(), QStringLiteral(";"));
    EXPECT_GT(p.rows.value(0, 1).toInt(), 2);
    // The server's own reads of its tables are unaffected after a refused statement.
    EXPECT_THROW(core().getData(token, dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM SV_USERS"))), Exception);
    EXPECT_FALSE(login(QStringLiteral("CONSULTA"), QStringLiteral("consulta")).isEmpty());
}

// A failing statement is reported by the database's message alone: the statement (which
// PostgreSQL quotes after "LINE 1:") stays out of what reaches the user.
TEST_P(Security, StatementErrorsDoNotQuoteTheStatement)
{
    const QString token = login();
    // The doubled equals sign is a syntax error on both engines, and COD_EMPR serves as the marker
    // that the loop below searches for.
    const QString bad = QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = = 1");
    QStringList messages;
    try {
        core().getData(token, dataRq(QStringLiteral("DtsPTemporal"), bad));
        // Recorded here because an accepted statement adds no message, and the loop would then
        // pass with one entry fewer.
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        messages << e.message();
    }
    QVariantList args{QVariantList{QStringLiteral("UPDATE BI_ZELCU SET NOM_CURS = = 'x' WHERE COD_EMPR = 99")}, QVariantList(),
                      QString()};
    EXPECT_EQ(core().call(token, QStringLiteral("EjecutarSQL"), args).result.toInt(), 1);
    messages << args[2].toString();
    for (const QString& m : messages) {
        EXPECT_FALSE(m.isEmpty());
        // Both statements contain COD_EMPR, so finding it in any letter case means that statement
        // text was quoted. The next two checks catch the excerpt PostgreSQL appends on separate
        // lines.
        EXPECT_FALSE(m.contains(QLatin1String("COD_EMPR"), Qt::CaseInsensitive)) << m.toStdString();
        EXPECT_FALSE(m.contains(QLatin1String("LINE "))) << m.toStdString();
        EXPECT_FALSE(m.contains(u'\n')) << m.toStdString();
    }
}

TEST(DatabaseMessage, KeepsTheMessageAndItsDetail)
{
    // The severity prefix goes, and so do the quoted line and the caret under it.
    EXPECT_EQ(DatabaseMessage::forUser(QStringLiteral("ERROR:  syntax error at or near \"=\"\nLINE 1: SELECT NOM_EMPR FROM GN_EMPRE "
                                                      "WHERE COD_EMPR = = 1\n                                              ^\n")),
              QStringLiteral("syntax error at or near \"=\""));
    // The detail is kept without its label and joined by one space, while the context, which
    // quotes SQL, is dropped.
    EXPECT_EQ(DatabaseMessage::forUser(QStringLiteral("duplicate key value violates unique constraint \"pk_bi_zelcu\"\n"
                                                      "DETAIL:  Key (cod_empr, rmt_zelc)=(1, 5) already exists.\n"
                                                      "CONTEXT:  SQL statement \"INSERT INTO BI_ZELCU ...\"")),
              QStringLiteral("duplicate key value violates unique constraint \"pk_bi_zelcu\" Key (cod_empr, rmt_zelc)=(1, 5) already exists."));
    // Text with none of those labels comes back unchanged.
    EXPECT_EQ(DatabaseMessage::forUser(QStringLiteral("near \"=\": syntax error")), QStringLiteral("near \"=\": syntax error"));
}

TEST_P(Security, CallsNeedAValidSession)
{
    const QString good = login();
    SessionClaims c = core().tokens().verify(good);
    // Backdated by the whole lifetime plus five seconds: with a lifetime of 3600, the time passed
    // is 3605 seconds ago. Issued before the user is changed below, so age is what sets this token
    // apart.
    const QString expired = core().tokens().issue(c, QDateTime::currentSecsSinceEpoch() - config().tokenLifetimeSecs - 5);
    c.user = QStringLiteral("INTRUSO");
    // Well-formed claims signed with a different 32-byte key, so only the signature can give this
    // token away.
    const QString foreign = SessionTokens(QByteArray(32, 'k'), 3600).issue(c);
    QString tampered = good;
    // Picks a replacement that surely differs: 'A' becomes 'B' and anything else becomes 'A'.
    // Writing 'A' outright would leave some tokens unchanged.
    tampered[5] = tampered[5] == u'A' ? u'B' : u'A';
    for (const QString& token : {QString(), QStringLiteral("x.y"), expired, foreign, tampered}) {
        QVariantList args;
        EXPECT_THROW(core().call(token, QStringLiteral("BuscarFechaServidor"), args), EAccessDenied) << token.toStdString();
        EXPECT_THROW(core().getData(token, dataRq(QStringLiteral("DtsGnEmpre"))), EAccessDenied);
        EXPECT_THROW(core().applyUpdates(token, applyRq(QStringLiteral("DtsPBiZelcu"))), EAccessDenied);
    }
    QVariantList args;
    // The same call with the good token shows that the refusals above came from the tokens, not
    // from the method or its empty argument list.
    EXPECT_NO_THROW(core().call(good, QStringLiteral("BuscarFechaServidor"), args));
}

TEST_P(Security, ServersOverOneDatabaseShareTheSecret)
{
    const QString token = login();
    // The fixture sets no tokenSecret, so acceptance depends on both cores arriving at the same
    // secret from the same configuration and database.
    ServerCore other(config());
    QVariantList args;
    EXPECT_NO_THROW(other.call(token, QStringLiteral("BuscarFechaServidor"), args));
    ServerConfig c = config();
    // An explicit secret takes precedence over the shared one: the same token is refused although
    // the database has not changed.
    c.tokenSecret = QByteArray(32, 'z');
    ServerCore configured(c);
    EXPECT_THROW(configured.call(token, QStringLiteral("BuscarFechaServidor"), args), EAccessDenied);
}

// testEngines() is evaluated while tests are being registered, before Environment::SetUp, so it
// must not rely on Environment::instance.
INSTANTIATE_TEST_SUITE_P(Engines, Security, ::testing::ValuesIn(testEngines()), engineName);

} // namespace

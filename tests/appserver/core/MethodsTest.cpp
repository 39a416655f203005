/*
 * Calls the server's named methods in process through core().call and checks what they return,
 * what they write back into the argument list and which errors they raise, on every engine
 * testEngines() gives. ProgramLogin takes no token and hands one out; the methods tested after it
 * are called with such a token, Set_Appserver excepted. The argument list is input and output at
 * once, with each method's results and error text at fixed positions. Tests that write course rows
 * take a company of their own from freshCompany(), and those that change login settings must put
 * them back, because tests can share one PostgreSQL schema.
 */
#include "appserver/core/LoginService.h"
#include "appserver/core/ServerTestEnv.h"
#include "platform/core/Exception.h"

namespace {

// The call helper drops the renewed token; tests that need newToken use core().call directly.
class Methods : public ServerTestBase {
protected:
    // args is taken by reference because the method writes its outputs into it.
    QVariant call(const QString& token, const char* method, QVariantList& args)
    {
        return core().call(token, QLatin1String(method), args).result;
    }
};

// ProgramLogin reads these by position: user at 1, password at 2, company at 4. The other values
// are the same for every login here.
QVariantList loginInput(const QString& user, const QString& password, int company = 1)
{
    return {QStringLiteral("llave"), user, password, QStringLiteral("C"), company, QStringLiteral("KBiZelcu"),
            QStringLiteral("10.0.0.8"), QStringLiteral("HTTP")};
}

struct LoginCase {
    const char* name;
    const char* user;
    const char* password;
    int company;
    // Only 1 comes with an error text. A blocked user and a user without companies both answer 0
    // and still get no token, so a caller must not take 0 as being logged in.
    int result;
    bool token;
    bool blocked;
    bool hasCompanies;
    // The company number, one letter, then nine S or N flags: "2CSSNSSNNNN" is company 2, letter C
    // and SSNSSNNNN. It is empty when no session is given.
    const char* permissions; // expected output 11
};

TEST_P(Methods, ProgramLoginOutcomes)
{
    // CONSULTA appears with companies 1, 2 and 3 because rights belong to the pair of user and
    // company: two different flag sets and one refusal.
    const LoginCase cases[] = {
        {"wrong password", "TARVEL", "equivocada", 1, 1, false, false, false, ""},
        {"unknown user", "NADIE", "tarvel", 1, 1, false, false, false, ""},
        {"blocked", "BLOQUEAD", "bloqueado", 1, 0, false, true, false, ""},
        {"no companies", "SINEMPRE", "sinempresa", 1, 0, false, false, false, ""},
        {"company not allowed", "CONSULTA", "consulta", 3, 1, false, false, false, ""},
        {"developer", "TARVEL", "tarvel", 1, 0, true, false, true, "1DSSSSSSSSS"},
        {"user code without case", "tarvel", "tarvel", 2, 0, true, false, true, "2DSSSSSSSSS"},
        {"partial rights", "CONSULTA", "consulta", 1, 0, true, false, true, "1CNSNSNNNNN"},
        {"rights of one company", "CONSULTA", "consulta", 2, 0, true, false, true, "2CSSNSSNNNN"},
        {"auditor", "AUDITOR", "auditor", 4, 0, true, false, true, "4ANNNSSNNNN"},
    };
    for (const LoginCase& c : cases) {
        // Element 0 is the input, element 1 receives the outputs and element 2 the error text.
        QVariantList args{loginInput(QLatin1String(c.user), QLatin1String(c.password), c.company), QVariantList(), QString()};
        const CallOutcome out = core().call({}, QStringLiteral("ProgramLogin"), args);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(out.result.toInt(), c.result);
        EXPECT_EQ(!out.newToken.isEmpty(), c.token);
        const QVariantList o = args[1].toList();
        // The output list has its full 16 elements even for a refused login. ASSERT stops here,
        // since the lines below index into it.
        ASSERT_EQ(o.size(), 16);
        // A blocked user has result 0, so element 2 stays empty and the explanation is in
        // OutBlockMessage.
        EXPECT_EQ(args[2].toString().isEmpty(), c.result != 1);
        EXPECT_EQ(o[LoginService::OutBlocked].toBool(), c.blocked);
        EXPECT_EQ(!o[LoginService::OutBlockMessage].toString().isEmpty(), c.blocked);
        EXPECT_EQ(o[LoginService::OutHasCompanies].toBool(), c.hasCompanies);
        EXPECT_EQ(o[LoginService::OutPermissions].toString(), QLatin1String(c.permissions));
        EXPECT_EQ(o[LoginService::OutEngine].toString(), isPostgres() ? QStringLiteral("PG") : QStringLiteral("SQLITE"));
        EXPECT_EQ(o[LoginService::OutDateFormat].toString(), QStringLiteral("dd/MM/yyyy"));
        // The type is checked as well as the value, because toInt() would accept any number type.
        EXPECT_EQ(o[LoginService::OutWorkerThreads].typeId(), QMetaType::Short);
    }
    // The same password text is used for unknown users and wrong passwords.
    QVariantList a{loginInput(QStringLiteral("NADIE"), QStringLiteral("x")), QVariantList(), QString()};
    QVariantList b{loginInput(QStringLiteral("TARVEL"), QStringLiteral("x")), QVariantList(), QString()};
    core().call({}, QStringLiteral("ProgramLogin"), a);
    core().call({}, QStringLiteral("ProgramLogin"), b);
    // Equal texts keep the answer from telling whether a user code exists.
    EXPECT_EQ(a[2].toString(), b[2].toString());
}

TEST_P(Methods, ProgramLoginListsTheCompaniesOfTheUser)
{
    QVariantList args{loginInput(QStringLiteral("CONSULTA"), QStringLiteral("consulta")), QVariantList(), QString()};
    ASSERT_EQ(call({}, "ProgramLogin", args).toInt(), 0);
    const QVariantList o = args[1].toList();
    // Other tests' companies (from 100) may be there too on the shared PostgreSQL schema.
    QStringList demo;
    const QStringList codes = o[LoginService::OutCompanyCodes].toString().split(u',');
    for (const QString& c : codes)
        if (c.toInt() < 100)
            demo << c;
    // Joining the codes checks their order as well as their presence.
    EXPECT_EQ(demo.join(u','), QStringLiteral("1,2"));
    // Names and codes are parallel lists split at commas. The count is compared with the
    // unfiltered codes, as the names include the companies of other tests too.
    EXPECT_EQ(o[LoginService::OutCompanyNames].toString().split(u',').size(), codes.size());
}

TEST_P(Methods, ProgramLoginAsksForTheMenuLaunchWhenConfigured)
{
    execDirect(QStringLiteral("UPDATE SV_CONFIG SET VAL_CONF = 'S' WHERE COD_CONF = 'login.requireMenuLaunch'"));
    QVariantList args{loginInput(QStringLiteral("TARVEL"), QStringLiteral("tarvel")), QVariantList(), QString()};
    const CallOutcome out = core().call({}, QStringLiteral("ProgramLogin"), args);
    // Result 2 still comes with a token: the login succeeded and the client is asked for one more
    // step.
    EXPECT_EQ(out.result.toInt(), 2);
    EXPECT_FALSE(out.newToken.isEmpty());
    // The checks above are EXPECT so that this line is reached even when they fail; an ASSERT
    // would leave the setting on for the tests that follow.
    execDirect(QStringLiteral("UPDATE SV_CONFIG SET VAL_CONF = 'N' WHERE COD_CONF = 'login.requireMenuLaunch'"));
}

TEST_P(Methods, RepeatedWrongPasswordsBlockTheUser)
{
    // Lowered to 3 so that the loop below uses up the attempts exactly.
    execDirect(QStringLiteral("UPDATE SV_CONFIG SET VAL_CONF = '3' WHERE COD_CONF = 'login.maxFailedAttempts'"));
    for (int i = 0; i < 3; ++i) {
        QVariantList args{loginInput(QStringLiteral("AUDITOR"), QStringLiteral("mal")), QVariantList(), QString()};
        // The third wrong password still answers 1 like the others; the block shows at the next
        // login.
        EXPECT_EQ(call({}, "ProgramLogin", args).toInt(), 1);
    }
    // The password is right this time, so only the block can withhold the token.
    QVariantList args{loginInput(QStringLiteral("AUDITOR"), QStringLiteral("auditor")), QVariantList(), QString()};
    const CallOutcome out = core().call({}, QStringLiteral("ProgramLogin"), args);
    EXPECT_TRUE(args[1].toList()[LoginService::OutBlocked].toBool());
    EXPECT_TRUE(out.newToken.isEmpty());
    // The flag and the failure counter are both cleared, as later tests log in as AUDITOR.
    execDirect(QStringLiteral("UPDATE SV_USERS SET IND_BLOQ = 'N', NUM_FALL = 0 WHERE COD_USUA = 'AUDITOR'"));
    execDirect(QStringLiteral("UPDATE SV_CONFIG SET VAL_CONF = '5' WHERE COD_CONF = 'login.maxFailedAttempts'"));
}

TEST_P(Methods, EjecutarSqlBindsTheValuesInOrder)
{
    const QString token = login();
    const int company = freshCompany();
    execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC) VALUES (?, 1, 9, '01', '2020-01-01 00:00:00.000')"),
               {company});
    // The half second shows whether milliseconds survive binding, storing and reading.
    const QDateTime stamp(QDate(2024, 6, 30), QTime(23, 59, 58, 500));
    // Seven places are filled from five values. A value belongs to a name at its first appearance,
    // so P_EMPR takes the fifth value and uses it in both places. The first value contains a quote
    // and a statement; being bound, it must be stored as plain text.
    QVariantList args{QVariantList{QStringLiteral("Update BI_ZELCU set OBS_ERVA = :P_OBS, ACT_USUA = :PST_COD_USUA, ACT_HORA = :PDT_ACT_HORA, "
                                                  "ACT_ESTA = :PST_ACT_ESTA WHERE COD_EMPR = :P_EMPR AND OBS_ERVA IS NULL AND COD_EMPR = :P_EMPR"),
                                   QStringLiteral("O'Brien; DROP TABLE BI_ZELCU"), QStringLiteral("TARVEL"), stamp, QStringLiteral("M"), company},
                      QVariantList(), QString()};
    ASSERT_EQ(call(token, "EjecutarSQL", args).toInt(), 0) << args[2].toString().toStdString();
    // Element 0 of the output is the number of rows changed.
    EXPECT_EQ(args[1].toList().value(0).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT OBS_ERVA FROM BI_ZELCU WHERE COD_EMPR = ?"), {company}).toString(),
              QStringLiteral("O'Brien; DROP TABLE BI_ZELCU"));
    DataRequest rq = dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT ACT_HORA, ACT_ESTA FROM BI_ZELCU WHERE COD_EMPR = :E"),
                            {ParamValue{QStringLiteral("E"), FieldType::Smallint, company}});
    const DataPacket p = core().getData(token, rq);
    ASSERT_EQ(p.rows.rowCount(), 1);
    EXPECT_EQ(p.rows.value(0, 0).toDateTime(), stamp);
    EXPECT_EQ(p.rows.value(0, 1).toString(), QStringLiteral("M"));

    // A missing value, an unknown table and an empty input must each give result 1 with a text,
    // not an exception.
    for (const QVariantList& input : {QVariantList{QStringLiteral("UPDATE BI_ZELCU SET OBS_ERVA = :A WHERE COD_EMPR = :B"), QStringLiteral("x")},
                                      QVariantList{QStringLiteral("UPDATE NO_EXISTE SET X = 1")}, QVariantList{}}) {
        QVariantList a{input, QVariantList(), QString()};
        EXPECT_EQ(call(token, "EjecutarSQL", a).toInt(), 1);
        EXPECT_FALSE(a[2].toString().isEmpty());
    }
}

TEST_P(Methods, GenerarRmtNeverGoesBelowTheTable)
{
    const QString token = login();
    const int company = freshCompany();
    // Asks for the next number of one column, for this test's company.
    auto next = [&](const char* table, const char* column) {
        QVariantList args{QVariantList{company, QLatin1String(table), QLatin1String(column)}};
        return call(token, "GenerarRMT", args).toInt();
    };
    EXPECT_EQ(next("BI_ZELCU", "RMT_ZELC"), 1);
    // Gives 2 although no row with number 1 was written, so the counter remembers what it handed
    // out. Lower case names use the same counter.
    EXPECT_EQ(next("bi_zelcu", "rmt_zelc"), 2);
    // Rows written without the counter push the next number past them.
    execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC) VALUES (?, 90, 9, '01', '2020-01-01 00:00:00.000')"),
               {company});
    // The highest stored number is 90, above the counter's 2, so the answer is 90 + 1.
    EXPECT_EQ(next("BI_ZELCU", "RMT_ZELC"), 91);
    // 91 was never stored; from here the counter is ahead of the table again.
    EXPECT_EQ(next("BI_ZELCU", "RMT_ZELC"), 92);
    // Another table starts at 1, untouched by the numbers given for BI_ZELCU.
    EXPECT_EQ(next("GN_RADJU", "RAD_CONT"), 1);
    // These pairs must raise an error instead of returning a number. The fourth carries a further
    // statement after a valid column name, which must not get through as part of the name.
    for (auto [table, column] : {std::pair{"SV_USERS", "NUM_FALL"}, std::pair{"NO_EXISTE", "RMT_X"}, std::pair{"BI_ZELCU", "NOM_CURS"},
                                 std::pair{"BI_ZELCU", "RMT_ZELC; DROP TABLE X"}, std::pair{"GN_USUAR", "COD_LANG"}}) {
        QVariantList args{QVariantList{company, QLatin1String(table), QLatin1String(column)}};
        EXPECT_THROW(call(token, "GenerarRMT", args), EDatabaseError) << table << "." << column;
    }
}

TEST_P(Methods, DiviPolNamesEachLevel)
{
    const QString token = login();
    // Gives 90 to 98 from the process id, for example 91 for process 1234, so that test runs
    // sharing a schema are less likely to insert the same country.
    const int country = 90 + (QCoreApplication::applicationPid() % 9);
    execDirect(QStringLiteral("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (?, 'Pais de prueba')"), {country});
    // One table holds all levels under the country: a zero code means the row names the level
    // above it, and NOM_MPIO holds the name whatever the level.
    execDirect(QStringLiteral("INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES (?, 5, 0, 0, 'Depto'), (?, 5, 7, 0, 'Municipio'), (?, 5, 7, 3, 'Localidad')"),
               {country, country, country});
    struct Case {
        QVariantList codes;
        QStringList names;
    };
    // A name needs every code above it. With municipality 0 the locality stays empty although
    // 5/7/3 exists, and an unknown or null department empties everything below the country.
    const Case cases[] = {
        {{country, 5, 7, 3}, {"Pais de prueba", "Depto", "Municipio", "Localidad"}},
        {{country, 5, 7, 0}, {"Pais de prueba", "Depto", "Municipio", ""}},
        {{country, 5, 0, 3}, {"Pais de prueba", "Depto", "", ""}},
        {{country, 6, 7, 3}, {"Pais de prueba", "", "", ""}},
        {{0, 0, 0, 0}, {"", "", "", ""}},
        {{country, QVariant::fromValue(nullptr), 7, 3}, {"Pais de prueba", "", "", ""}},
    };
    for (const Case& c : cases) {
        QVariantList args{c.codes, QVariantList(), QString()};
        // A code without a name is no error: the result is 0 even when all four names are empty.
        ASSERT_EQ(call(token, "DiviPol", args).toInt(), 0);
        QStringList got;
        for (const QVariant& v : args[1].toList())
            got << v.toString();
        EXPECT_EQ(got, c.names);
    }
}

TEST_P(Methods, ProgramLocationsFollowTheCodes)
{
    const QString token = login();
    // All codes travel in one string, quoted and separated by commas. Element 3 names the user and
    // element 4 receives the paths.
    QVariantList args{QVariantList{QStringLiteral("\"KNmContr\",\"KBiModac\"")}, QStringLiteral("TARVEL tarvel 1D"), QStringLiteral("D"),
                      QStringLiteral("TARVEL"), QVariantList()};
    EXPECT_EQ(call(token, "BuscarPathProgramaArreglo", args).toInt(), 0);
    EXPECT_EQ(args[4].toList().value(0).toString(), QStringLiteral("modules/libKNmContr.so,modules/libKBiModac.so"));
    args = {QVariantList{QStringLiteral("\"KNoExiste\",\"KBiModac\"")}, QString(), QString(), QString(), QVariantList()};
    call(token, "BuscarPathProgramaArreglo", args);
    // The unknown program leaves an empty entry before the comma, so paths still match codes by
    // position.
    EXPECT_EQ(args[4].toList().value(0).toString(), QStringLiteral(",modules/libKBiModac.so"));
    // An empty user was accepted just before; a name other than the session's user is refused.
    args[3] = QStringLiteral("OTRO");
    EXPECT_THROW(call(token, "BuscarPathProgramaArreglo", args), EAccessDenied);
}

TEST_P(Methods, GenericDispatchesServerFunctions)
{
    const QString token = login();
    const int company = freshCompany();
    // The function name comes first and its own arguments follow.
    QVariantList args{QVariantList{QStringLiteral("GenerarRMT"), company, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC")}, QVariant()};
    EXPECT_EQ(call(token, "Generic", args).toInt(), 0);
    // Element 0 is the error text, empty on success, and element 1 the function's result: 1, the
    // first number of a fresh company.
    EXPECT_EQ(args[1].toList(), (QVariantList{QString(), 1}));

    args = {QVariantList{QStringLiteral("VersionServidor")}, QVariant()};
    EXPECT_EQ(call(token, "Generic", args).toInt(), 0);
    EXPECT_EQ(args[1].toList().value(1).toString(), LoginService::serverVersion());

    args = {QVariantList{QStringLiteral("NoExiste"), 1}, QVariant()};
    EXPECT_EQ(call(token, "Generic", args).toInt(), 1);
    // A failure returns the error text alone, so callers must not read element 1 without checking
    // the result.
    EXPECT_EQ(args[1].toList().size(), 1);
    EXPECT_TRUE(args[1].toList()[0].toString().contains(QStringLiteral("NoExiste")));

    // A failing function reports its error in element 0.
    args = {QVariantList{QStringLiteral("GenerarRMT"), company, QStringLiteral("SV_CONFIG"), QStringLiteral("COD_CONF")}, QVariant()};
    // GenerarRMT throws when called directly with a pair it refuses; through Generic the same
    // refusal becomes result 1 and a text.
    EXPECT_EQ(call(token, "Generic", args).toInt(), 1);
    EXPECT_FALSE(args[1].toList().value(0).toString().isEmpty());
}

TEST_P(Methods, AsignaEmpresaRenewsTheSessionForAllowedCompanies)
{
    QVariantList in{loginInput(QStringLiteral("CONSULTA"), QStringLiteral("consulta")), QVariantList(), QString()};
    const QString token = core().call({}, QStringLiteral("ProgramLogin"), in).newToken;
    QVariantList args{QVariantList{2}};
    const CallOutcome out = core().call(token, QStringLiteral("AsignaEmpresa"), args);
    ASSERT_FALSE(out.newToken.isEmpty());
    // The company is part of the token, so changing it takes a new one.
    EXPECT_EQ(core().tokens().verify(out.newToken).company, 2);
    args = {QVariantList{0}};
    // Uses the first token again: renewing did not invalidate it. Company 0 is accepted.
    EXPECT_EQ(core().tokens().verify(core().call(token, QStringLiteral("AsignaEmpresa"), args).newToken).company, 0);
    // Company 3 is the one that the login test also refuses to CONSULTA.
    args = {QVariantList{3}};
    EXPECT_THROW(core().call(token, QStringLiteral("AsignaEmpresa"), args), EAccessDenied);
}

TEST_P(Methods, SmallMethodsAnswer)
{
    const QString token = login();
    QVariantList none;
    // One second of slack on each side keeps a server time cut to whole seconds within the limits.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime at = core().call(token, QStringLiteral("BuscarFechaServidor"), none).result.toDateTime();
    EXPECT_GE(at, before);
    EXPECT_LE(at, QDateTime::currentDateTime().addSecs(1));
    QVariantList exit{QStringLiteral("KBiZelcu")};
    EXPECT_EQ(core().call(token, QStringLiteral("ActualizarSalidas"), exit).result.toInt(), 0);
    QVariantList set{QStringLiteral("HTTP"), QStringLiteral("servidor:8211")};
    // Called with an empty token, so it has to answer before any login.
    EXPECT_EQ(core().call({}, QStringLiteral("Set_Appserver"), set).result.toInt(), 0);
    // An unknown method throws here, while an unknown function inside Generic only gives result 1.
    EXPECT_THROW(core().call(token, QStringLiteral("NoSuchMethod"), none), ERemoteError);
}

INSTANTIATE_TEST_SUITE_P(Engines, Methods, ::testing::ValuesIn(testEngines()), engineName);

} // namespace

/*
 * Tests the data module base class TKDtmCliente and, at the end, how TDtmGnLibre shares the
 * session's company number. Tests that need data derive from a fixture that creates a module,
 * connects its main dataset to the suite's server and calls inicializar before anything else. Most
 * of them then send statements through the module's scratch dataset, whose text, parameters and
 * rows they inspect afterwards, so each new query replaces the previous one. The locate tests work
 * on a small dataset in memory instead, and the value checks are static calls run over tables of
 * cases. The current company lives in the session context, which is shared state, so the fixture
 * sets it again for each test.
 */
#include "DataTestEnv.h"
#include "data/SClientDataSet.h"
#include "data/TDCOMConnection.h"
#include "data/TDtmGnLibre.h"
#include "data/TKDtmCliente.h"
#include "session/TSessionContext.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDataLink.h"

#include <limits>

namespace {

// Returning the text lets a test compare the whole message with EXPECT_EQ. A call that raises
// nothing gives "<no error>", which then fails the comparison visibly.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A data module with its main dataset on the suite's connection.
class DataModuleOnServer : public datatest::ServerFixture {
protected:
    void SetUp() override
    {
        dm = new TKDtmCliente(owner());
        dm->setName(QStringLiteral("DtmBiZelcu"));
        main = new SClientDataSet(dm);
        main->setName(QStringLiteral("QryBiZelcu"));
        main->setProviderName(QStringLiteral("DtsPBiZelcu"));
        // The connection has to be set before inicializar, which rejects a main dataset without
        // one.
        main->setRemoteServer(connection());
        ASSERT_TRUE(dm->inicializar(main, datatest::kUser, QStringLiteral("PG")));
        // A test may change the company, as the audit test does, so it is put back here before
        // each one.
        sessionContext().gSmEmpresaActual = datatest::kCompany;
    }
    // The main dataset was created with dm as its owner, so only dm is deleted here.
    void TearDown() override { delete dm; }

    // The number of rows of a statement, through the scratch dataset.
    int count(const QString& sql, const QVariantList& values = {})
    {
        // This replaces the statement, parameters and rows of the scratch dataset, so a test must
        // read what it needs from an earlier query before calling count.
        dm->consultar(dm->qryTemporal(), sql, values);
        return dm->qryTemporal()->fields().at(0)->asInteger();
    }

    TKDtmCliente* dm = nullptr;
    SClientDataSet* main = nullptr;
};

TEST(TKDtmCliente, InicializarErrorsAreWrapped)
{
    QObject owner;
    TKDtmCliente dm;
    // Each failure inside inicializar, whatever its cause, must reach the caller with this text in
    // front of the original message.
    const QString prefix = QStringLiteral("Error inicializando el DataModule principal. Error : ");
    EXPECT_EQ(messageOf([&] { dm.inicializar(nullptr, QStringLiteral("U"), QStringLiteral("PG")); }),
              prefix + QStringLiteral("Debe asignar el dataset principal del programa"));

    const QString notSdcom = prefix + QStringLiteral("El servidor remoto no está asignado o no es del tipo SDCOMConnection");
    // Three wrong connections give the same message: none at all, a plain TDCOMConnection, and the
    // provider of a valid connection in place of the connection itself.
    SClientDataSet none;
    EXPECT_EQ(messageOf([&] { dm.inicializar(&none, QStringLiteral("U"), QStringLiteral("PG")); }), notSdcom);
    SClientDataSet plain;
    plain.setRemoteServer(new TDCOMConnection(&owner));
    EXPECT_EQ(messageOf([&] { dm.inicializar(&plain, QStringLiteral("U"), QStringLiteral("PG")); }), notSdcom);
    SClientDataSet provider;
    provider.setRemoteServer(datatest::localConnection(&owner)->provider());
    EXPECT_EQ(messageOf([&] { dm.inicializar(&provider, QStringLiteral("U"), QStringLiteral("PG")); }), notSdcom);

    // A failing OnInicializa is wrapped the same way.
    SClientDataSet ok;
    ok.setRemoteServer(datatest::localConnection(&owner));
    // The handler runs inside inicializar, so its exception is caught there and raised again with
    // the prefix.
    dm.OnInicializa = [](QObject*) { throw EDatabaseError(QStringLiteral("sin conexión")); };
    EXPECT_EQ(messageOf([&] { dm.inicializar(&ok, QStringLiteral("U"), QStringLiteral("PG")); }), prefix + QStringLiteral("sin conexión"));
}

TEST(TKDtmCliente, InicializarBindsEveryClientDatasetOfTheModule)
{
    QObject owner;
    auto* dm = new TKDtmCliente(&owner);
    auto* main = new SClientDataSet(&owner); // the main dataset may live elsewhere
    SDCOMConnection* conn = datatest::localConnection(&owner);
    main->setRemoteServer(conn);
    // Both datasets belong to the module and have no connection of their own; inicializar must
    // find them and give them the main dataset's. The plain TClientDataSet beside them is of the
    // base type and must stay unbound.
    auto* a = new SClientDataSet(dm);
    auto* b = new SClientDataSet(dm);
    auto* plainCds = new TClientDataSet(dm);
    QObject* sender = nullptr;
    dm->OnInicializa = [&](QObject* s) { sender = s; };
    EXPECT_TRUE(dm->inicializar(main, QStringLiteral("ANA"), QStringLiteral("pg")));
    for (SClientDataSet* ds : {a, b, dm->qryTemporal()})
        EXPECT_EQ(ds->remoteServerComponent(), conn);
    EXPECT_EQ(plainCds->remoteServer(), nullptr);
    EXPECT_EQ(sender, dm);
    EXPECT_EQ(dm->gStCodiUsua, QStringLiteral("ANA"));
    EXPECT_EQ(dm->mainDataSet(), main);
    EXPECT_EQ(dm->dcomConnection(), conn);
    EXPECT_EQ(dm->qryTemporal()->providerName(), QStringLiteral("DtsPTemporal"));
    EXPECT_TRUE(dm->qryTemporal()->sAuditFields());
}

TEST(TKDtmCliente, EngineCodes)
{
    // Blanks around the name and its case do not matter, and "oracle" is a second name for ORA.
    // Anything else gives an empty code and no error, including "OR A" with its inner blank.
    const struct {
        const char* given;
        const char* code;
    } cases[] = {
        {"ORA", "ORA"}, {" oracle ", "ORA"}, {"Oracle", "ORA"}, {"mssql", "MSSQL"}, {"PG", "PG"}, {"\tpg\n", "PG"},
        {"POSTGRES", ""}, {"SQLITE", ""}, {"", ""}, {"OR A", ""},
    };
    QObject owner;
    SClientDataSet main;
    main.setRemoteServer(datatest::localConnection(&owner));
    TKDtmCliente dm;
    // One module goes through all the cases, so an unknown name must also clear the code of the
    // case before: POSTGRES comes right after PG and has to leave an empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        dm.inicializar(&main, QStringLiteral("U"), QLatin1String(c.given));
        EXPECT_EQ(dm.gStDriver, QLatin1String(c.code));
    }
}

TEST_F(DataModuleOnServer, AuditStampByState)
{
    main->setCommandText(zelcuSql());
    main->open();
    main->first();
    // The values are copied before any stamp, so the browse check and the last line of the test
    // can compare with the untouched row.
    const QVariant companyBefore = main->fieldByName(QStringLiteral("COD_EMPR"))->value();
    const QVariant userBefore = main->fieldByName(QStringLiteral("ACT_USUA"))->value();
    const QVariant timeBefore = main->fieldByName(QStringLiteral("ACT_HORA"))->value();

    // Browse: nothing changes.
    dm->asignarAuditoria(main);
    EXPECT_TRUE(var::equals(main->fieldByName(QStringLiteral("ACT_USUA"))->value(), userBefore));
    EXPECT_TRUE(var::equals(main->fieldByName(QStringLiteral("ACT_HORA"))->value(), timeBefore));

    // Company 3 differs from the one in the rows, which shows where the value comes from: an
    // edited row keeps its own company, and a new row takes the session's.
    sessionContext().gSmEmpresaActual = 3;
    const struct {
        bool insert;
        const char* state;
        int company;
    } cases[] = {{false, "M", datatest::kCompany}, {true, "A", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The second of slack here and in the upper bound allows for a stamp that loses its
        // fraction of a second when stored.
        const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
        if (c.insert)
            main->append();
        else
            main->edit();
        dm->asignarAuditoria(main);
        EXPECT_EQ(main->fieldByName(QStringLiteral("ACT_ESTA"))->asString(), QLatin1String(c.state));
        EXPECT_EQ(main->fieldByName(QStringLiteral("ACT_USUA"))->asString(), datatest::kUser);
        const QDateTime stamped = main->fieldByName(QStringLiteral("ACT_HORA"))->asDateTime();
        EXPECT_GE(stamped, from);
        EXPECT_LE(stamped, QDateTime::currentDateTime().addSecs(1));
        EXPECT_EQ(main->fieldByName(QStringLiteral("COD_EMPR"))->asInteger(), c.company);
        // Cancelling drops the stamped values and returns to browse, so the next case starts clean
        // and nothing reaches the server.
        main->cancel();
    }
    EXPECT_TRUE(var::equals(main->fieldByName(QStringLiteral("COD_EMPR"))->value(), companyBefore));
}

TEST_F(DataModuleOnServer, ConsultarSetsParametersByKindAndSkipsEmpties)
{
    SClientDataSet* q = dm->qryTemporal();
    // The five values cover the parameter kinds: qint16 and quint8 become Integer, 0.0 becomes
    // Float, and the date and the text keep their own kinds. Zero counts as a value here and is
    // set, not skipped as empty.
    dm->consultar(q,
                  QStringList{QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU"),
                              QStringLiteral("WHERE COD_EMPR = :E AND NUM_HORA >= :H AND FEC_INIC >= :F AND MOD_ACAD <> :M AND RMT_ZELC > :R")},
                  {qint16(1), 0.0, QDateTime(QDate(1900, 1, 1), QTime()), QStringLiteral("ZZ"), QVariant::fromValue(quint8(0))});
    // The two parts of the list are joined by exactly one line break.
    EXPECT_EQ(q->commandText().count(u'\n'), 1);
    EXPECT_EQ(q->params()[0].dataType(), FieldType::Integer);
    EXPECT_EQ(q->params()[1].dataType(), FieldType::Float);
    EXPECT_EQ(q->params()[2].dataType(), FieldType::DateTime);
    EXPECT_EQ(q->params()[3].dataType(), FieldType::String);
    EXPECT_EQ(q->params()[4].dataType(), FieldType::Integer);
    const int all = q->fields().at(0)->asInteger();
    EXPECT_GT(all, 0);

    // Empty and null values leave their parameter as it was; the position still advances.
    dm->consultar(q, {QVariant(), var::null(), QVariant(), QVariant(), 1000000});
    // Only the fifth value was set: :E still holds 1 from the first call, while :R moved to
    // 1000000, above every row number, so the count falls to 0.
    EXPECT_EQ(q->params()[0].asInteger(), 1);
    EXPECT_EQ(q->params()[4].asInteger(), 1000000);
    EXPECT_EQ(q->fields().at(0)->asInteger(), 0);
    EXPECT_TRUE(q->active());

    // Six values for five parameters is an error, not a silent cut.
    EXPECT_THROW(dm->consultar(q, {1, 2, 3, 4, 5, 6}), EListError);
    // 4294967295 does not fit a signed 32-bit integer, so it is refused and not wrapped to a
    // negative number.
    EXPECT_THROW(dm->consultar(q, {QVariant::fromValue(quint32(std::numeric_limits<quint32>::max()))}), EVariantError);
}

TEST_F(DataModuleOnServer, ConsultarGoesToTheFirstRow)
{
    dm->consultar(main, zelcuSql(), {});
    ASSERT_GT(main->recordCount(), 1);
    // The cursor is moved away first, since otherwise row 1 would prove nothing. The next call
    // passes no values and runs the same statement again.
    main->last();
    dm->consultar(main, {});
    EXPECT_EQ(main->recNo(), 1);
}

TEST_F(DataModuleOnServer, ReConsultarReopensOnlyWhenNeeded)
{
    SClientDataSet* q = dm->qryTemporal();
    q->setCommandText(QStringLiteral("SELECT RMT_ZELC FROM BI_ZELCU WHERE COD_EMPR = :E AND NOM_CURS <> :N ORDER BY RMT_ZELC"));
    int opens = 0;
    // The handler counts real openings, which tells a reopened dataset from one that was only
    // moved to its first row.
    q->AfterOpen = [&](TDataSet*) { ++opens; };
    // The cases run in order on one dataset, and each is compared with the parameters the previous
    // ones left. "case differs" works only because the case before it set 'y', so do not reorder
    // them. An empty or null value, or an empty list, cannot be compared and therefore reopens.
    const struct {
        const char* name;
        bool closeFirst;
        QVariantList values;
        bool force;
        bool reopens;
    } cases[] = {
        {"closed", true, {qint16(1), QStringLiteral("x")}, false, true},
        {"same values", false, {qint16(1), QStringLiteral("x")}, false, false},
        {"same value of another width", false, {1.0, QStringLiteral("x")}, false, false},
        {"forced", false, {qint16(1), QStringLiteral("x")}, true, true},
        {"no values", false, {}, false, true},
        {"a value differs", false, {qint16(1), QStringLiteral("y")}, false, true},
        {"case differs", false, {qint16(1), QStringLiteral("Y")}, false, true},
        {"an empty value", false, {qint16(1), QVariant()}, false, true},
        {"a null value", false, {var::null(), QStringLiteral("Y")}, false, true},
        {"more values than parameters", false, {qint16(1), QStringLiteral("Y"), 3}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaving the cursor on the last row makes the check for row 1 count in the cases that do
        // not reopen as well.
        if (c.closeFirst)
            q->close();
        else if (q->active())
            q->last();
        opens = 0;
        try {
            dm->reConsultar(q, c.values, c.force);
        } catch (const EListError&) {
            // Too many values: the reopen was tried and refused.
            EXPECT_TRUE(c.reopens);
            // Nothing was opened in this case, so the checks on the count and the position are
            // left out.
            continue;
        }
        EXPECT_EQ(opens, c.reopens ? 1 : 0);
        EXPECT_EQ(q->recNo(), 1);
    }
}

TEST_F(DataModuleOnServer, EjecutarSqlRunsOnTheServerOrRaisesItsText)
{
    dm->consultar(main, zelcuSql(), {});
    // The key comes from a row that exists, so the update has exactly this row to hit.
    const int rmt = main->fieldByName(QStringLiteral("RMT_ZELC"))->asInteger();
    dm->ejecutarSQL(QStringList{QStringLiteral("UPDATE BI_ZELCU SET OBS_ERVA = :O"), QStringLiteral("WHERE COD_EMPR = :E AND RMT_ZELC = :R")},
                    {QStringLiteral("ejecutado"), qint16(1), rmt});
    // The count goes back to the server through the scratch dataset, so it sees the stored value
    // and not the rows still held in main.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = :R AND OBS_ERVA = 'ejecutado'"), {rmt}), 1);

    // The text is the server's own: the same that a direct call returns.
    const QString bad = QStringLiteral("UPDATE NO_EXISTE SET A = 1");
    // The explicit QVariant keeps the statement list as one argument; without it the inner list
    // could be taken as the argument list itself. The last element is an output: the server puts
    // the error text there and returns 1.
    QVariantList args{QVariant(QVariantList{bad}), QVariantList(), QString()};
    ASSERT_EQ(connection()->appServer()->call(QStringLiteral("EjecutarSQL"), args).toInt(), 1);
    const QString serverText = args[2].toString();
    ASSERT_FALSE(serverText.isEmpty());
    try {
        dm->ejecutarSQL(bad, {});
        FAIL() << "the statement should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), serverText);
    }
}

TEST_F(DataModuleOnServer, GenerarRmtWithFiltersBuildsItsStatement)
{
    dm->consultar(main, zelcuSql(), {});
    // The employee is taken from the first row, so the filter is known to match at least one row.
    const double employee = main->fieldByName(QStringLiteral("COD_EMPL"))->asFloat();
    const int next = dm->generarRMT(QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"), {qint16(1), employee},
                                    {QStringLiteral(" cod_empr"), QStringLiteral("cod_empl ")});
    // The filter names arrive with blanks and in lower case and are trimmed and put in upper case.
    // The parameter name is the column without its underscore: COD_EMPR gives :CODEMPR.
    EXPECT_EQ(dm->qryTemporal()->sql().strings(),
              (QStringList{QStringLiteral(" SELECT MAX(RMT_ZELC) FROM BI_ZELCU "), QStringLiteral(" WHERE COD_EMPR = :CODEMPR "),
                           QStringLiteral("   AND COD_EMPL = :CODEMPL ")}));
    // The expected number is worked out independently, by walking the rows of main and keeping the
    // highest RMT_ZELC of this employee.
    int highest = 0;
    for (main->first(); !main->eof(); main->next())
        if (main->fieldByName(QStringLiteral("COD_EMPL"))->asFloat() == employee)
            highest = std::max(highest, main->fieldByName(QStringLiteral("RMT_ZELC"))->asInteger());
    EXPECT_EQ(next, highest + 1);

    // No matching row gives 1.
    EXPECT_EQ(dm->generarRMT(QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"), {qint16(1), -5.0},
                             {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL")}),
              1);
}

TEST_F(DataModuleOnServer, GenerarRmtListsMustMatch)
{
    const QString mismatch = QStringLiteral("Error al generar el RMT. Los parámetros de filtro no coinciden.");
    // One value with no names and one value with two names are both refused: the lists are paired
    // by position and must have the same length.
    EXPECT_EQ(messageOf([&] { dm->generarRMT(QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"), {1}, {}); }), mismatch);
    EXPECT_EQ(messageOf([&] {
                  dm->generarRMT(QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"), {1}, {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL")});
              }),
              mismatch);
    // Names that are no identifiers never reach the statement.
    EXPECT_THROW(dm->generarRMT(QStringLiteral("BI_ZELCU; DELETE FROM BI_ZELCU"), QStringLiteral("RMT_ZELC"), {1}, {QStringLiteral("COD_EMPR")}),
                 EDatabaseError);
    // Column names become part of the statement text and cannot be bound as parameters, so this
    // expression must be refused before anything is sent.
    EXPECT_THROW(dm->generarRMT(QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"), {1}, {QStringLiteral("COD_EMPR = 1 OR 1")}), EDatabaseError);
}

TEST_F(DataModuleOnServer, GenerarRmtOfTheServerFollowsTheCurrentCompany)
{
    // The first call names the company, and the second takes it from the session, where SetUp put
    // the same one. Both draw from one sequence, so the numbers follow each other.
    const int first = dm->generarRMT(datatest::kCompany, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"));
    EXPECT_GT(first, 0);
    EXPECT_EQ(dm->generarRMT(QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC")), first + 1);
    // Two empty filter lists mean no filter at all, so the call goes to the server's numbering
    // like the short form and does not build a MAX statement.
    EXPECT_EQ(dm->generarRMT(QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"), {}, {}), first + 2);
}

TEST(TKDtmCliente, ValidarVariantIntTakesOnlyPositiveIntegersOfItsKinds)
{
    // The type decides before the value does: 3.0 and a qint64 of 9 give 0 although both are whole
    // and positive, and the text "12" is not converted. Zero and negative numbers also give 0, so
    // a caller cannot tell them from a wrong type.
    const struct {
        const char* name;
        QVariant value;
        int expected;
    } cases[] = {
        {"smallint", QVariant::fromValue(qint16(7)), 7},
        {"integer", 42, 42},
        {"byte", QVariant::fromValue(quint8(200)), 200},
        {"negative", -5, 0},
        {"zero", 0, 0},
        {"double 3.0", 3.0, 0},
        {"single", QVariant::fromValue(3.0f), 0},
        {"int64", QVariant::fromValue(qint64(9)), 0},
        {"word", QVariant::fromValue(quint16(9)), 0},
        {"text", QStringLiteral("12"), 0},
        {"empty", QVariant(), 0},
        {"null", var::null(), 0},
        {"date", QDateTime::currentDateTime(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TKDtmCliente::validarVariantInt(c.value), c.expected);
    }
}

TEST(TKDtmCliente, ValidarVariantNumTakesOnlyPositiveFloats)
{
    // This is the counterpart of the integer check: the integer 3 gives 0.0 because it is no
    // float. The single 1.5 has an exact binary form, so widening it to double changes nothing.
    const struct {
        const char* name;
        QVariant value;
        double expected;
    } cases[] = {
        {"double", 2.5, 2.5},
        {"single", QVariant::fromValue(1.5f), 1.5},
        {"negative", -0.1, 0.0},
        {"zero", 0.0, 0.0},
        {"integer", 3, 0.0},
        {"text", QStringLiteral("2.5"), 0.0},
        {"null", var::null(), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(TKDtmCliente::validarVariantNum(c.value), c.expected);
    }
}

TEST(TKDtmCliente, ValidarVariantDateTakesOnlyPositiveDates)
{
    const QDateTime when(QDate(2024, 3, 15), QTime(10, 30));
    // Day zero is 1899-12-30, and a date must lie after it to be accepted. A plain QDate is taken
    // as midnight of that day. Refused values give an invalid QDateTime, and the number 45000.0 is
    // not read as a day count.
    const struct {
        const char* name;
        QVariant value;
        QDateTime expected;
    } cases[] = {
        {"date-time", when, when},
        {"date", QDate(2024, 3, 15), QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
        {"the zero day", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QDateTime()},
        {"before the zero day", QDateTime(QDate(1899, 12, 29), QTime(12, 0)), QDateTime()},
        {"a text", QStringLiteral("2024-03-15"), QDateTime()},
        {"a number", 45000.0, QDateTime()},
        {"null", var::null(), QDateTime()},
        {"invalid date-time", QDateTime(), QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TKDtmCliente::validarVariantDate(c.value), c.expected);
    }
}

TEST(TKDtmCliente, ValidarVariantStrKeepsTextsAndBlanksNothing)
{
    // A text of blanks only becomes empty even without upCase, while " Excel " keeps its outer
    // blanks. With upCase the text is trimmed as well as put in upper case. A single character
    // counts as text, a number does not.
    const struct {
        const char* name;
        QVariant value;
        bool upCase;
        const char* expected;
    } cases[] = {
        {"text", QStringLiteral("Excel"), false, "Excel"},
        {"kept as it is", QStringLiteral(" Excel "), false, " Excel "},
        {"upper case and trimmed", QStringLiteral(" Excel\t"), true, "EXCEL"},
        {"blank", QStringLiteral(" \t "), false, ""},
        {"blank upper case", QStringLiteral("  "), true, ""},
        {"one character", QVariant(QChar(u'x')), false, "x"},
        {"one character upper case", QVariant(QChar(u'x')), true, "X"},
        {"number", 12, false, ""},
        {"empty", QVariant(), true, ""},
        {"null", var::null(), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TKDtmCliente::validarVariantStr(c.value, c.upCase), QString::fromUtf8(c.expected));
    }
}

// Counts the data-set-changed notifications a data source passes on.
class CountingLink : public TDataLink {
public:
    int changes = 0;

protected:
    // The data source calls this through the link; while the dataset's controls are disabled no
    // notice arrives.
    void dataSetChanged() override { ++changes; }
};

class WhileLocateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.fieldDefs() = {FieldDef{QStringLiteral("COD_EMPR"), FieldType::Smallint}, FieldDef{QStringLiteral("COD_EMPL"), FieldType::Float},
                          FieldDef{QStringLiteral("NOM_CURS"), FieldType::String, 40}};
        ds.createDataSet();
        // The rows are numbered 1 to 4 in this order, which the expected positions below rely on.
        // Company 1 and employee 100 each occur twice, so only both keys together pick out one
        // row, and the last row has a null name.
        const QVariantList rows[] = {{1, 100.0, QStringLiteral("Excel")}, {1, 200.0, QStringLiteral("Word")},
                                     {2, 100.0, QStringLiteral("Excel")}, {2, 300.0, var::null()}};
        for (const QVariantList& r : rows) {
            ds.append();
            for (int i = 0; i < r.size(); ++i)
                ds.fields()[i]->setValue(r[i]);
            ds.post();
        }
        // The source is attached after the rows are in, so filling the dataset sends nothing to
        // the link.
        source.setDataSet(&ds);
        link.setDataSource(&source);
    }

    // The link and the source are declared after the dataset they refer to, so they are destroyed
    // before it.
    TClientDataSet ds;
    TDataSource source;
    CountingLink link;
    TKDtmCliente dm;
};

TEST_F(WhileLocateTest, FindsByOneOrSeveralKeys)
{
    // The integer 100 finds the float 100.0, since numbers are compared by value and not by type.
    // The values 1 and 300 both occur, but never in the same row, so that search fails. Wrong
    // requests, such as a missing field or too few values, return false without raising an error.
    const struct {
        const char* name;
        const char* keys;
        QVariant values;
        bool found;
        int recNo; // where the cursor ends
    } cases[] = {
        {"one key", "NOM_CURS", QStringLiteral("Word"), true, 2},
        {"one key, names trimmed and in any case", " nom_curs ", QStringLiteral("Word"), true, 2},
        {"several keys", "COD_EMPR;COD_EMPL", QVariantList{2, 100}, true, 3},
        {"several keys, other widths", "cod_empr; cod_empl", QVariantList{QVariant::fromValue(qint16(2)), 300.0}, true, 4},
        {"text is compared exactly", "NOM_CURS", QStringLiteral("word"), false, 4},
        {"no match", "COD_EMPR;COD_EMPL", QVariantList{1, 300}, false, 4},
        {"a missing field", "COD_EMPR;NO_HAY", QVariantList{1, 100}, false, 4},
        {"an empty key text", "  ", 1, false, 4},
        {"too few values", "COD_EMPR;COD_EMPL", QVariantList{1}, false, 4},
        {"several keys, one value", "COD_EMPR;COD_EMPL", 1, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each search starts with the cursor on row 4, so a failed one must end there again, while
        // a match on row 2 or 3 proves that it also looks at rows before the cursor.
        ds.last();
        EXPECT_EQ(dm.whileLocate(&ds, QLatin1String(c.keys), c.values), c.found);
        EXPECT_EQ(ds.recNo(), c.recNo);
        // The controls must be enabled again on every way out, including the searches refused
        // because of their keys.
        EXPECT_FALSE(ds.controlsDisabled());
    }
}

TEST_F(WhileLocateTest, NoMatchReturnsToTheRememberedRowAndControlsHearOnce)
{
    ds.setRecNo(2);
    // Moving to row 2 notifies the link too, so the count is reset after the move and before the
    // search.
    link.changes = 0;
    EXPECT_FALSE(dm.whileLocate(&ds, QStringLiteral("NOM_CURS"), QStringLiteral("PowerPoint")));
    EXPECT_EQ(ds.recNo(), 2);
    // The search itself moved the cursor with the controls disabled: one notice at the end.
    EXPECT_EQ(link.changes, 1);
    // Without a dataset the answer is simply false.
    EXPECT_FALSE(dm.whileLocate(nullptr, QStringLiteral("NOM_CURS"), QStringLiteral("Word")));
}

TEST(TKDtmCliente, SetDataSetOptionsGivesKeysExactlyTheirFlags)
{
    SClientDataSet ds;
    ds.fieldDefs() = {FieldDef{QStringLiteral("COD_EMPR"), FieldType::Smallint}, FieldDef{QStringLiteral("RMT_ZELC"), FieldType::Integer},
                      FieldDef{QStringLiteral("NOM_CURS"), FieldType::String, 40}};
    ds.createDataSet();
    TField* company = ds.fieldByName(QStringLiteral("COD_EMPR"));
    TField* number = ds.fieldByName(QStringLiteral("RMT_ZELC"));
    TField* name = ds.fieldByName(QStringLiteral("NOM_CURS"));
    // The field starts with a flag that is not among the expected ones. It must be gone
    // afterwards, which shows that the flags are replaced and not added to.
    number->setProviderFlags(ProviderFlags(ProviderFlag::Hidden));
    TKDtmCliente dm;
    dm.setDataSetOptions(&ds, QStringLiteral("BI_ZELCU"), {company, number}, {name});
    // Key fields get InKey on top of the two flags that the required field receives.
    const ProviderFlags key = ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere | ProviderFlag::InKey;
    EXPECT_EQ(ds.sMainTable(), QStringLiteral("BI_ZELCU"));
    EXPECT_EQ(company->providerFlags(), key);
    EXPECT_EQ(number->providerFlags(), key);
    EXPECT_EQ(name->providerFlags(), ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere);
    EXPECT_TRUE(name->required());
    // Being a key does not make a field required; only the fields of the second list are.
    EXPECT_FALSE(company->required());
}

TEST(TDtmGnLibre, GivesTheSessionsCompanyAndItsInstance)
{
    // This holds only if no other TDtmGnLibre is alive in the process. The constructor registers
    // the object, and its destruction at the end of the block clears the pointer again.
    EXPECT_EQ(TDtmGnLibre::instance(), nullptr);
    {
        TDtmGnLibre gn;
        EXPECT_EQ(TDtmGnLibre::instance(), &gn);
        TDtmGnLibre::setGSmEmpresaActual(4);
        EXPECT_EQ(sessionContext().gSmEmpresaActual, 4);
        // The value is changed behind the module's back, and the getter must follow: it reads the
        // session context and keeps no copy of its own.
        sessionContext().gSmEmpresaActual = 2;
        EXPECT_EQ(TDtmGnLibre::gSmEmpresaActual(), 2);
    }
    EXPECT_EQ(TDtmGnLibre::instance(), nullptr);
}

} // namespace

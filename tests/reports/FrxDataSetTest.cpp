// The report datasets that run SQL on the application server: the registry chain of
// default connections, parameters taken from report parameters, and reports printed over
// rows the in-process server returns.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportScript.h"
#include "reports/TVxFrxDataSet.h"
#include "support/LocalServerLogin.h"

#include <QDate>
#include <gtest/gtest.h>
#include <memory>

using namespace reports;

namespace {

// One login serves the whole suite: the tests share s_connection, and each makes its own script
// and dataset.
class FrxServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_owner = new QObject;
        s_connection = new SDCOMConnection(s_owner);
        s_connection->setName(QStringLiteral("DCOMCnction"));
        testsupport::configureLocal(s_connection);
        ASSERT_EQ(testsupport::logInLocal(s_connection, 1), QString());
    }
    static void TearDownTestSuite()
    {
        // s_connection is a child of s_owner and is deleted with it.
        delete s_owner;
        s_owner = nullptr;
    }
    static QObject* s_owner;
    static SDCOMConnection* s_connection;
};

QObject* FrxServer::s_owner = nullptr;
SDCOMConnection* FrxServer::s_connection = nullptr;

// The SQL parameter COD_EMPR takes its value from the expression gSmCodEmpr, a report variable
// declared here without a value. The tests set it on the script before the dataset opens. The
// printed text begins with COD_EMPR and a dash, so a row of company 1 starts with "1-".
Report coursesOfCompany()
{
    Report r;
    r.dataSets << DataSetDef{QStringLiteral("QryCursos"), {}, QStringLiteral("SELECT COD_EMPR, RMT_ZELC, NOM_CURS FROM BI_ZELCU WHERE COD_EMPR = :COD_EMPR ORDER BY RMT_ZELC")};
    r.parameters << Parameter{QStringLiteral("COD_EMPR"), ParamType::Integer, QStringLiteral("gSmCodEmpr")};
    r.variables << Variable{QStringLiteral(" Reporte"), QStringLiteral("gSmCodEmpr"), QString()};
    Band data(BandKind::MasterData, QStringLiteral("MasterData1"), 15.12);
    data.dataSet = QStringLiteral("QryCursos");
    ReportObject o;
    o.name = QStringLiteral("Curso");
    o.width = 400;
    o.text = QStringLiteral("[QryCursos.\"COD_EMPR\"]-[QryCursos.\"RMT_ZELC\"] [QryCursos.\"NOM_CURS\"]");
    data.objects << o;
    r.bands << data;
    return r;
}

// Goes back to the first row before reading, and leaves the dataset at its end.
QList<int> companiesOf(TVxFrxDataSet& ds)
{
    QList<int> out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.value(QStringLiteral("COD_EMPR")).toInt();
    return out;
}

}  // namespace

// Registries are linked through previous(), with the newest one as current(). A dataset uses its
// own database when it has one, otherwise the default of the current registry, which
// resolveConnection() looks up again after the chain has changed.
TEST(TVxFrxDBComponents, TheMostRecentRegistryGivesTheDefaultAndGivesItBack)
{
    QObject owner;
    auto* first = new SDCOMConnection(&owner);
    auto* second = new SDCOMConnection(&owner);
    auto* own = new SDCOMConnection(&owner);
    EXPECT_EQ(TVxFrxDataSet::description(), QStringLiteral("Vexmoor FrxDataset"));
    EXPECT_EQ(TVxFrxDBComponents::description(), QStringLiteral("Vexmoor FrxDBComponents"));
    auto older = std::make_unique<TVxFrxDBComponents>();
    older->setDefaultDatabase(first);
    TVxFrxDataSet ds;
    // Made after the default was set, the dataset has it without a call to resolveConnection().
    EXPECT_EQ(ds.connection(), first);
    EXPECT_EQ(ds.clientDataSet()->providerName(), QStringLiteral("DtsPTemporal"));
    {
        TVxFrxDBComponents newer;
        newer.setDefaultDatabase(second);
        EXPECT_EQ(TVxFrxDBComponents::current(), &newer);
        ds.resolveConnection();
        EXPECT_EQ(ds.connection(), second);
        // The dataset's own database goes before the registry's default; setting null brings the
        // default back.
        ds.setDataBase(own);
        EXPECT_EQ(ds.connection(), own);
        ds.setDataBase(nullptr);
        EXPECT_EQ(ds.connection(), second);
    }
    // newer was destroyed at the end of its scope, so older is the current registry again.
    ds.resolveConnection();
    EXPECT_EQ(ds.connection(), first);

    // Destroyed out of turn: the chain closes over the gap.
    auto middle = std::make_unique<TVxFrxDBComponents>();
    middle->setDefaultDatabase(second);
    auto last = std::make_unique<TVxFrxDBComponents>();
    EXPECT_EQ(last->previous(), middle.get());
    // The links ran from last to middle to older. With middle gone, last must point to older and
    // not to the freed object.
    middle.reset();
    EXPECT_EQ(last->previous(), older.get());
    last.reset();
    EXPECT_EQ(TVxFrxDBComponents::current(), older.get());

    // The connection in use is destroyed: the dataset follows the registry again.
    ds.setDataBase(own);
    // Deleting a child also takes it off its parent's list, so owner does not delete it a second
    // time.
    delete own;
    EXPECT_EQ(ds.dataBase(), nullptr);
    EXPECT_EQ(ds.connection(), first);
    // The registry's default destroyed: nothing left, and no dangling pointer.
    delete first;
    EXPECT_EQ(older->defaultDatabase(), nullptr);
    EXPECT_EQ(ds.connection(), nullptr);
    older.reset();
    EXPECT_EQ(TVxFrxDBComponents::current(), nullptr);
}

TEST(TVxFrxDBComponents, ADatasetMadeInTheDesignerTakesTheFirstConnectionOfTheReport)
{
    QObject form;
    auto* conn = new SDCOMConnection(&form);
    conn->setName(QStringLiteral("DCOMCnction"));
    // A second connection on the form, so that the test can tell the first one was taken.
    new SDCOMConnection(&form);
    TVxFrxDataSet ds;
    ds.takeConnectionFrom(&form);
    EXPECT_EQ(ds.dataBase(), conn);
    EXPECT_EQ(ds.connection(), conn);
    // This fresh dataset has no database of its own, and no registry in this test offers one.
    EXPECT_THROW(TVxFrxDataSet().open(), EDatabaseError);
}

TEST_F(FrxServer, ParametersComeFromTheReportsParameters)
{
    const Report report = coursesOfCompany();
    ReportScript script(report);
    TVxFrxDBComponents registry;
    registry.setDefaultDatabase(s_connection);
    TVxFrxDataSet ds;
    ds.setName(QStringLiteral("QryCursos"));
    ds.setSQL(report.dataSet(QStringLiteral("QryCursos"))->sql);
    // The two refer to each other: the dataset asks the script for parameter values, and the
    // script reads rows through the name bound next.
    ds.setScript(&script);
    script.bind(QStringLiteral("QryCursos"), &ds);

    script.setVariable(QStringLiteral("gSmCodEmpr"), 1);
    ds.open();
    const QList<int> one = companiesOf(ds);
    // The count check that follows would also hold for an empty list, 0 against 0, so rows are
    // required first.
    ASSERT_FALSE(one.isEmpty());
    EXPECT_EQ(one.count(1), one.size());
    EXPECT_EQ(ds.clientDataSet()->params().paramByName(QStringLiteral("COD_EMPR")).dataType(), FieldType::Integer);

    script.setVariable(QStringLiteral("gSmCodEmpr"), 2);
    // Opened again without a close: the parameter is worked out anew from the changed variable.
    ds.open();
    const QList<int> two = companiesOf(ds);
    ASSERT_FALSE(two.isEmpty());
    EXPECT_EQ(two.count(2), two.size());

    // A value is a value: text that looks like SQL does not widen the statement.
    script.setVariable(QStringLiteral("gSmCodEmpr"), QStringLiteral("1 OR 1=1"));
    // Pasted into the SQL, the condition would read COD_EMPR = 1 OR 1=1 and return the rows of all
    // companies. As a value it may match nothing or be refused with an exception; both outcomes
    // pass.
    try {
        ds.open();
        EXPECT_TRUE(companiesOf(ds).isEmpty());
    } catch (const Exception& e) {
        SUCCEED() << e.message().toStdString();
    }

    // While designing, the expression is not run: the parameter keeps its type only.
    ds.setDesigning(true);
    ds.prepareParams();
    const TParam& p = ds.clientDataSet()->params().paramByName(QStringLiteral("COD_EMPR"));
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(p.dataType(), FieldType::Integer);
}

TEST_F(FrxServer, DatesGoAsTheyAreAndBlankExpressionsGiveNoValue)
{
    Report report;
    // The first expression is a quoted text, which the Date type turns into a QDate. The second is
    // two blanks: it gives null, but the parameter keeps its Integer type.
    report.parameters << Parameter{QStringLiteral("DESDE"), ParamType::Date, QStringLiteral("'01/01/2000'")}
                      << Parameter{QStringLiteral("P_COD_EMPR"), ParamType::Integer, QStringLiteral("  ")};
    ReportScript script(report);
    TVxFrxDataSet ds;
    ds.setDataBase(s_connection);
    ds.setScript(&script);
    // With P_COD_EMPR null, the bracketed condition holds through its second half. OTRO is not
    // declared in the report, so it has an unknown type and no value, and the statement must run
    // all the same.
    ds.setSQL(QStringLiteral("SELECT COD_EMPR, FEC_INIC FROM BI_ZELCU WHERE COD_EMPR = 1 AND FEC_INIC >= :DESDE AND "
                             "(COD_EMPR = :P_COD_EMPR OR :P_COD_EMPR IS NULL) AND :OTRO IS NULL"));
    ds.prepareParams();
    const TParams& params = ds.clientDataSet()->params();
    EXPECT_EQ(params.paramByName(QStringLiteral("DESDE")).value(), QVariant(QDate(2000, 1, 1)));
    EXPECT_TRUE(params.paramByName(QStringLiteral("P_COD_EMPR")).isNull());
    EXPECT_EQ(params.paramByName(QStringLiteral("P_COD_EMPR")).dataType(), FieldType::Integer);
    EXPECT_EQ(params.paramByName(QStringLiteral("OTRO")).dataType(), FieldType::Unknown);
    EXPECT_NO_THROW(ds.open());
}

TEST_F(FrxServer, AReportPrintsTheRowsTheServerReturns)
{
    const Report report = coursesOfCompany();
    ReportScript script(report);
    script.setVariable(QStringLiteral("gSmCodEmpr"), 1);
    TVxFrxDataSet ds;
    ds.setDataBase(s_connection);
    ds.setSQL(report.dataSets.at(0).sql);
    ds.setScript(&script);
    script.bind(QStringLiteral("QryCursos"), &ds);
    ReportRenderer renderer(report, script);
    RecordingSink sink;
    // The test does not open the dataset itself; running the renderer has to do that for the
    // band's data.
    renderer.run(sink);
    int printed = 0;
    for (const RenderedPage& page : sink.pages)
        for (const RenderedItem* item : page.itemsOf(QStringLiteral("Curso"))) {
            // The dash matters: a row of company 10 would start with "10-", which does not match.
            EXPECT_TRUE(item->text.startsWith(QStringLiteral("1-"))) << item->text.toStdString();
            ++printed;
        }
    EXPECT_EQ(printed, ds.recordCount());
    // Without this, a report with no rows would pass the check above with 0 against 0.
    EXPECT_GT(printed, 0);
}

TEST_F(FrxServer, AStatementTheServerRefusesIsAClearError)
{
    Report report;
    ReportScript script(report);
    TVxFrxDataSet ds;
    ds.setDataBase(s_connection);
    ds.setScript(&script);
    ds.setSQL(QStringLiteral("SELECT NO_HAY FROM BI_ZELCU"));
    // The test fixes no wording or exact type: an Exception with some text in it is enough.
    try {
        ds.open();
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

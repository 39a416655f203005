// Report SQL datasets through the application server over the wire, on SQLite and (when
// TARVEL_TEST_PG is set) PostgreSQL: values of report parameters reach the statement as
// parameters only, whatever text they hold.
#include "data/TCustomRemoteServer.h"
#include "platform/remote/RemoteAppServer.h"
#include "reports/ReportScript.h"
#include "reports/TVxFrxDataSet.h"
#include "support/EngineServer.h"
#include "support/PgTestSchema.h"
#include "support/FixedConnection.h"

#include <QDate>
#include <gtest/gtest.h>
#include <memory>

using namespace reports;

namespace {

// Initialised before main runs, then handed to the EngineServer made in each SetUp.
testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_rptfrx");

class FrxEngines : public ::testing::TestWithParam<testsupport::Engine> {
protected:
    void SetUp() override
    {
        m_engine = std::make_unique<testsupport::EngineServer>(GetParam(), g_pg);
        AppServerPtr server = m_engine->login();
        // Stops here when the login recorded a failure, before the server is used.
        ASSERT_FALSE(HasFailure());
        m_connection = std::make_unique<testsupport::FixedConnection>(server);
    }

    // Rows of the statement with the report parameters' expressions given.
    QList<QVariantList> rows(const QString& sql, const QList<Parameter>& params, const QVariantMap& variables)
    {
        // Report, script and dataset are made afresh on each call, so no parameter or variable
        // carries over. Variables are set before open(), which works out the parameters from them.
        // Cells follow fieldNames(), so the callers read at(0) as the first selected column.
        Report report;
        report.parameters = params;
        ReportScript script(report);
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            script.setVariable(it.key(), it.value());
        TVxFrxDataSet ds;
        ds.setDataBase(m_connection.get());
        ds.setScript(&script);
        ds.setSQL(sql);
        ds.open();
        QList<QVariantList> out;
        for (ds.first(); !ds.eof(); ds.next()) {
            QVariantList row;
            for (const QString& f : ds.fieldNames())
                row << ds.value(f);
            out << row;
        }
        return out;
    }

    // Declared before m_connection and so destroyed after it: the connection goes while its server
    // still exists.
    std::unique_ptr<testsupport::EngineServer> m_engine;
    std::unique_ptr<testsupport::FixedConnection> m_connection;
};

}  // namespace

TEST_P(FrxEngines, ParameterValuesNeverBecomeStatementText)
{
    const QString byCompany = QStringLiteral("SELECT COD_EMPR, RMT_ZELC FROM BI_ZELCU WHERE COD_EMPR = :COD_EMPR ORDER BY RMT_ZELC");
    const QList<Parameter> company{Parameter{QStringLiteral("COD_EMPR"), reports::ParamType::Integer, QStringLiteral("gSmCodEmpr")}};
    const auto one = rows(byCompany, company, {{QStringLiteral("gSmCodEmpr"), 1}});
    ASSERT_FALSE(one.isEmpty());
    for (const QVariantList& r : one)
        EXPECT_EQ(r.at(0).toInt(), 1);
    const auto all = rows(QStringLiteral("SELECT COD_EMPR, RMT_ZELC FROM BI_ZELCU"), {}, {});
    // Other companies must have rows too, or a widened statement would look the same as a narrow
    // one.
    EXPECT_GT(all.size(), one.size());

    // Text that would widen the statement, were it pasted in: at most the rows of no company.
    for (const QString& hostile : {QStringLiteral("1 OR 1=1"), QStringLiteral("1; DELETE FROM BI_ZELCU")}) {
        SCOPED_TRACE(hostile.toStdString());
        try {
            EXPECT_TRUE(rows(byCompany, company, {{QStringLiteral("gSmCodEmpr"), hostile}}).isEmpty());
        } catch (const Exception& e) {
            SUCCEED() << e.message().toStdString();
        }
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT COD_EMPR, RMT_ZELC FROM BI_ZELCU"), {}, {}).size(), all.size());

    const QString byName = QStringLiteral("SELECT NOM_CURS FROM BI_ZELCU WHERE NOM_CURS = :NOMBRE");
    const QList<Parameter> name{Parameter{QStringLiteral("NOMBRE"), reports::ParamType::Text, QStringLiteral("gStNombre")}};
    // Between quotes in the SQL this would read NOM_CURS = 'x' OR '1'='1', true for all rows. As a
    // value it is just a name that no course has.
    EXPECT_TRUE(rows(byName, name, {{QStringLiteral("gStNombre"), QStringLiteral("x' OR '1'='1")}}).isEmpty());
    // value(0) gives an empty value when there is no row, which the assertion below catches.
    const QString some = one.isEmpty() ? QString() : rows(QStringLiteral("SELECT NOM_CURS FROM BI_ZELCU WHERE COD_EMPR = 1 AND NOM_CURS IS NOT NULL"), {}, {}).value(0).value(0).toString();
    ASSERT_FALSE(some.isEmpty());
    // A real name must still be found; a parameter that matched nothing would pass the check above
    // as well.
    const auto named = rows(byName, name, {{QStringLiteral("gStNombre"), some}});
    ASSERT_FALSE(named.isEmpty());
    for (const QVariantList& r : named)
        EXPECT_EQ(r.at(0).toString(), some);
}

// The filter is compared with a count made here from the unfiltered rows. Compared as text,
// 2019-12-31 would count as later than 01/01/2020, because 2 sorts after 0, and earlier rows would
// slip in.
TEST_P(FrxEngines, DateParametersCompareAsDates)
{
    const QString since = QStringLiteral("SELECT FEC_INIC FROM BI_ZELCU WHERE COD_EMPR = 1 AND FEC_INIC >= :DESDE");
    const auto all = rows(QStringLiteral("SELECT FEC_INIC FROM BI_ZELCU WHERE COD_EMPR = 1"), {}, {});
    ASSERT_FALSE(all.isEmpty());
    const QList<Parameter> p{Parameter{QStringLiteral("DESDE"), reports::ParamType::Date, QStringLiteral("gDtDesde")}};
    const QDate cut(2020, 1, 1);
    const auto recent = rows(since, p, {{QStringLiteral("gDtDesde"), QStringLiteral("01/01/2020")}});
    // A row without a date is not counted: an invalid QDate sorts before the cut, just as NULL
    // fails the comparison in SQL.
    int expected = 0;
    for (const QVariantList& r : all)
        if (r.at(0).toDateTime().date() >= cut)
            ++expected;
    EXPECT_EQ(recent.size(), expected);
    for (const QVariantList& r : recent)
        EXPECT_GE(r.at(0).toDateTime().date(), cut);
}

// Runs the tests above once for each engine that engines() lists, with engineName giving the
// suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Engines, FrxEngines, ::testing::ValuesIn(testsupport::engines()), testsupport::engineName);

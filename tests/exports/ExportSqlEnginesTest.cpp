// The statements the spreadsheet export builds from the form's query (a detail dataset
// filtered like the main one, the program's export statement and its structure-only form)
// run through the application server over the wire, on SQLite and (when TARVEL_TEST_PG is
// set) PostgreSQL, with the main query's parameters: they select exactly the rows the
// conditions written out by hand select.
#include "exports/ExportSql.h"
#include "platform/remote/RemoteAppServer.h"
#include "support/EngineServer.h"
#include "support/PgTestSchema.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_expsql");

class ExportSqlEngines : public ::testing::TestWithParam<testsupport::Engine> {
protected:
    void SetUp() override
    {
        m_engine = std::make_unique<testsupport::EngineServer>(GetParam(), g_pg);
        m_server = m_engine->login();
        ASSERT_FALSE(HasFailure());
    }

    // The first column of every row of the statement, in the order the server gives them.
    QList<QVariant> firstColumn(const QString& sql, const ParamValues& params, int* columns = nullptr)
    {
        DataRequest rq;
        rq.provider = QStringLiteral("DtsPTemporal");
        rq.commandText = sql;
        rq.params = params;
        const DataPacket p = m_server->getData(rq);
        if (columns)
            *columns = int(p.fields().size());
        QList<QVariant> out;
        for (int r = 0; r < p.rows.rowCount(); ++r)
            out << p.rows.value(r, 0);
        return out;
    }

    std::unique_ptr<testsupport::EngineServer> m_engine;
    std::shared_ptr<RemoteAppServer> m_server;
};

ParamValues mainParams()
{
    return {ParamValue{QStringLiteral("COD_EMPR"), FieldType::Integer, 1}, ParamValue{QStringLiteral("ANO"), FieldType::Integer, 2015}};
}

const QString kMain = QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :COD_EMPR AND ANO_CURS >= :ANO ORDER BY RMT_ZELC DESC");

}  // namespace

TEST_P(ExportSqlEngines, TheDetailStatementSelectsTheMainQuerysRowsInItsOrder)
{
    const struct {
        const char* what;
        QString detail;
        QString byHand;
    } cases[] = {
        {"detail with a condition of its own: WHERE turned into AND",
         QStringLiteral("SELECT RMT_ZELC, NOM_CURS FROM BI_ZELCU WHERE EST_ACTU IS NOT NULL"),
         QStringLiteral("SELECT RMT_ZELC FROM BI_ZELCU WHERE EST_ACTU IS NOT NULL AND COD_EMPR = :COD_EMPR AND ANO_CURS >= :ANO "
                        "ORDER BY RMT_ZELC DESC")},
        {"detail without a condition",
         QStringLiteral("SELECT RMT_ZELC, NOM_CURS FROM BI_ZELCU"),
         QStringLiteral("SELECT RMT_ZELC FROM BI_ZELCU WHERE COD_EMPR = :COD_EMPR AND ANO_CURS >= :ANO ORDER BY RMT_ZELC DESC")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString built = ExportSql::detailStatement(c.detail, kMain);
        SCOPED_TRACE(built.toStdString());
        const QList<QVariant> got = firstColumn(built, mainParams());
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got, firstColumn(c.byHand, mainParams()));
    }
}

TEST_P(ExportSqlEngines, TheExportStatementCarriesTheConditionsAndItsStructureFormHasNoRows)
{
    // The program's export text brings its joins; the conditions come from the source.
    const QString exportSql = QStringLiteral("SELECT Z.RMT_ZELC, Z.COD_EMPL, E.NOM_EMPL FROM BI_ZELCU Z JOIN BI_EMPLE E "
                                             "ON E.COD_EMPR = Z.COD_EMPR AND E.COD_EMPL = Z.COD_EMPL");
    const QString source = QStringLiteral("SELECT * FROM BI_ZELCU Z WHERE Z.COD_EMPR = :COD_EMPR AND Z.ANO_CURS >= :ANO ORDER BY Z.RMT_ZELC");
    const QString byHand = exportSql + QStringLiteral(" WHERE Z.COD_EMPR = :COD_EMPR AND Z.ANO_CURS >= :ANO ORDER BY Z.RMT_ZELC");
    const QList<QVariant> rows = firstColumn(ExportSql::exportStatement(exportSql, source, false), mainParams());
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows, firstColumn(byHand, mainParams()));

    int columns = 0;
    EXPECT_TRUE(firstColumn(ExportSql::exportStatement(exportSql, source, true), mainParams(), &columns).isEmpty());
    EXPECT_EQ(columns, 3);
    // A source without conditions: the structure form still has no rows.
    EXPECT_TRUE(firstColumn(ExportSql::exportStatement(QStringLiteral("SELECT RMT_ZELC FROM BI_ZELCU"),
                                                       QStringLiteral("SELECT * FROM BI_ZELCU"), true),
                            {}, &columns)
                    .isEmpty());
    EXPECT_EQ(columns, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ExportSqlEngines, ::testing::ValuesIn(testsupport::engines()), testsupport::engineName);

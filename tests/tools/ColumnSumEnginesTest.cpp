// The column sum's statement on both engines through the server, as the tools menu sends
// it: over the wire codec, logged in as a user of the program, through "DtsPTemporal" with
// the main statement's parameters; the one-statement sum equals the sum of the rows the
// main statement gives.
#include "support/PgTestSchema.h"

#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerCore.h"
#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"
#include "tools/ToolsFeature.h"
#include "support/FixedConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Initialised before main() runs; SetUp() asks it for a configuration only in the PostgreSQL case.
testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_tools");

enum class Engine { Sqlite, Postgres };

// Puts client and server in one process: a call goes from RemoteAppServer through LocalTransport
// to RequestDispatcher and the ServerCore behind it. Each test builds its own chain and logs in,
// and run() opens datasets over m_connection.
class ColumnSumEngines : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ServerConfig config;
        if (GetParam() == Engine::Postgres) {
            // GTEST_SKIP() returns from SetUp() and the test body is not run, so the members left
            // null here are never used.
            if (testsupport::pgConninfo().isEmpty())
                GTEST_SKIP() << "TARVEL_TEST_PG is not set: no PostgreSQL cluster for this run";
            config = g_pg->config();
        } else {
            // The file lies in this fixture's own folder, so each SQLite test starts on a new
            // database path.
            config.databaseUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("tarvel.db"));
        }
        m_core = std::make_shared<ServerCore>(config);
        auto dispatcher = std::make_shared<RequestDispatcher>(m_core);
        // The lambda holds the dispatcher by shared_ptr and so keeps it alive as long as the
        // transport. The peer is a fixed one, since no socket is involved.
        auto transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
            return dispatcher->handle(rq, PeerInfo{QStringLiteral("192.0.2.20"), 5000, false, QStringLiteral("HTTP")});
        });
        auto server = std::make_shared<RemoteAppServer>(transport);
        // The last argument goes in empty and is read after the call as the reason when the result
        // is not 0.
        QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                       QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                          QVariantList(), QString()};
        // A fatal failure here also keeps the test body from running, so m_connection is not used
        // while null.
        ASSERT_EQ(server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
        m_connection = std::make_unique<testsupport::FixedConnection>(server);
    }

    // Opens sql on the server and returns the first field of the first row, or an invalid QVariant
    // when there are no rows. ds stays open for the caller to walk through.
    QVariant run(const QString& sql, const QVariantMap& params, SClientDataSet& ds)
    {
        ds.setProviderName(QStringLiteral("DtsPTemporal"));
        ds.setRemoteServer(m_connection.get());
        ds.setCommandText(sql);
        // Goes by the parameters the dataset has after the text is set, so a map entry the
        // statement does not name, such as P_ANO in the second case, is simply not used.
        for (int i = 0; i < ds.params().count(); ++i)
            ds.params()[i].setValue(params.value(ds.params()[i].name()));
        ds.open();
        return ds.isEmpty() ? QVariant() : ds.fields().first()->value();
    }

    // Declared first and so destroyed last: the folder with the SQLite file outlives the core that
    // uses it.
    QTemporaryDir m_dir;
    std::shared_ptr<ServerCore> m_core;
    std::unique_ptr<testsupport::FixedConnection> m_connection;
};

// Adds up the field on the client over the rows of the main statement, then lets the server
// compute the same sum in one statement. The three cases are an aliased query with two parameters,
// a lower-case one without alias, and one whose "1 = 0" yields no rows.
TEST_P(ColumnSumEngines, OneStatementSumsWhatTheQueryShows)
{
    struct Case {
        const char* main;
        const char* alias;
        const char* field;
    };
    const QVariantMap params{{QStringLiteral("P_COD_EMPR"), 1}, {QStringLiteral("P_ANO"), 2015}};
    for (const Case& c : {Case{"SELECT Z.* FROM BI_ZELCU Z WHERE Z.COD_EMPR = :P_COD_EMPR AND Z.ANO_CURS >= :P_ANO ORDER BY Z.RMT_ZELC",
                               "Z", "NUM_HORA"},
                          Case{"select * from bi_zelcu where cod_empr = :P_COD_EMPR order by rmt_zelc desc", "", "ANO_CURS"},
                          Case{"SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR AND 1 = 0", "", "NUM_HORA"}}) {
        SCOPED_TRACE(c.main);
        const QString main = QString::fromLatin1(c.main);
        SClientDataSet rows;
        run(main, params, rows);
        double expected = 0;
        // SQL gives NULL, not 0, for a SUM without any non-null value, so "nothing added" must be
        // told apart from a total of 0.
        bool any = false;
        const TField* f = rows.fieldByName(QString::fromLatin1(c.field));
        for (rows.first(); !rows.eof(); rows.next()) {
            if (!f->isNull()) {
                expected += f->asFloat();
                any = true;
            }
        }
        SClientDataSet sum;
        const QVariant got = run(ToolsFeature::columnSumStatement(main, QString::fromLatin1(c.alias), QString::fromLatin1(c.field)),
                                 params, sum);
        if (!any) {
            EXPECT_TRUE(got.isNull() || !got.isValid());
            continue;
        }
        // The tolerance grows with the sum: 0.005 for 5000, and never below 1e-6 for sums near
        // zero.
        EXPECT_NEAR(got.toDouble(), expected, 1e-6 * std::max(1.0, std::abs(expected)));
    }
}

// The names appear in the test's full name, for example
// Engines/ColumnSumEngines.OneStatementSumsWhatTheQueryShows/SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, ColumnSumEngines, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             return std::string(i.param == Engine::Sqlite ? "SQLite" : "PostgreSQL");
                         });

} // namespace

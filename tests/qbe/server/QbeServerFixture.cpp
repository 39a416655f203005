/*
 * Builds a complete server in the test process and logs a client in to it. Requests pass from
 * RemoteAppServer through a LocalTransport into the dispatcher, which works on the same ServerCore
 * that execDirect reaches without the client. SetUp must finish its login before m_server is of
 * use.
 */
#include "QbeServerFixture.h"

#include "support/PgTestSchema.h"
#include "appserver/core/RequestDispatcher.h"
#include "appserver/schema/DatabaseUrl.h"
#include "platform/remote/LocalTransport.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

using testsupport::pgConninfo;

// Installed during static initialisation, before the tests run; SetUp only asks it for its
// configuration.
testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_qbe");

} // namespace

std::string qbeEngineName(const ::testing::TestParamInfo<QbeTestEngine>& info)
{
    return info.param == QbeTestEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

std::vector<QbeTestEngine> qbeTestEngines()
{
    std::vector<QbeTestEngine> e{QbeTestEngine::Sqlite};
    // Without a connection string the PostgreSQL round does not exist at all, rather than being
    // skipped.
    if (!pgConninfo().isEmpty())
        e.push_back(QbeTestEngine::Postgres);
    return e;
}

void QbeServerFixture::SetUp()
{
    ServerConfig config;
    if (GetParam() == QbeTestEngine::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        config.databaseUrl = QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("tarvel.db"));
    } else {
        config = g_pg->config();
    }
    m_core = std::make_shared<ServerCore>(config);
    auto dispatcher = std::make_shared<RequestDispatcher>(m_core);
    auto transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
        return dispatcher->handle(rq, PeerInfo{QStringLiteral("192.0.2.10"), 5000, false, QStringLiteral("HTTP")});
    });
    m_server = std::make_shared<RemoteAppServer>(transport);
    QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                   QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                      QVariantList(), QString()};
    // A nonzero answer ends SetUp here only; a derived SetUp has to check for it itself.
    ASSERT_EQ(m_server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
}

void QbeServerFixture::TearDown()
{
    // The client goes first, since its transport holds the dispatcher that was made on the core.
    m_server.reset();
    m_core.reset();
}

void QbeServerFixture::execDirect(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_core->database().connection());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

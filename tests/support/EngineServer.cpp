/*
 * Builds a server core for the chosen engine and gives tests two ways into it. A login sends
 * requests through a client, a local transport and a dispatcher, all within the process, while the
 * direct statements use the core's own database connection and bypass that path. Failures on
 * either way are recorded as non-fatal test failures.
 */
#include "support/EngineServer.h"

#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerCore.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"
#include "support/PgTestSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace testsupport {

namespace {

const char* nameOf(Engine engine)
{
    return engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

} // namespace

void PrintTo(Engine engine, std::ostream* os)
{
    *os << nameOf(engine);
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return nameOf(info.param);
}

std::vector<Engine> engines()
{
    // Without a connection string the PostgreSQL cases are not generated at all, rather than being
    // skipped at run time.
    if (pgConninfo().isEmpty())
        return {Engine::Sqlite};
    return {Engine::Sqlite, Engine::Postgres};
}

EngineServer::EngineServer(Engine engine, PgTestSchema* pg)
{
    if (engine == Engine::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_config.databaseUrl = QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("tarvel.db"));
    } else {
        // The schema object is used only here, so it may be null for SQLite but not for
        // PostgreSQL. Its first config() call creates and seeds the schema; later servers in the
        // same program find the data left by earlier ones.
        m_config = pg->config();
    }
    m_core = std::make_shared<ServerCore>(m_config);
}

// The core goes before the folder of its database file.
EngineServer::~EngineServer()
{
    m_core.reset();
}

std::shared_ptr<RemoteAppServer> EngineServer::login(const QString& user, const QString& password, int company) const
{
    auto dispatcher = std::make_shared<RequestDispatcher>(m_core);
    // The lambda holds the dispatcher by shared pointer, which keeps it alive for as long as the
    // transport can still send requests.
    auto transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
        return dispatcher->handle(rq, PeerInfo{QStringLiteral("192.0.2.10"), 5000, false, QStringLiteral("HTTP")});
    });
    auto server = std::make_shared<RemoteAppServer>(transport);
    // Three arguments: the login data as one nested list, an empty list, and a text at index 2,
    // which is read back for the failure message when the answer is not 0.
    QVariantList args{QVariantList{QString(), user, password, QStringLiteral("D"), company, QStringLiteral("KBiZelcu"),
                                   QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                      QVariantList(), QString()};
    if (server->call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        ADD_FAILURE() << "login of " << user.toStdString() << ": " << args.value(2).toString().toStdString();
    return server;
}

void EngineServer::execDirect(const QString& sql, const QVariantList& values) const
{
    QSqlQuery q(m_core->database().connection());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QList<QVariantList> EngineServer::rowsDirect(const QString& sql, const QVariantList& values) const
{
    QList<QVariantList> out;
    QSqlQuery q(m_core->database().connection());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        // The caller sees the same empty list as for a query without rows; only the recorded
        // failure tells them apart.
        return out;
    }
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

QVariant EngineServer::valueDirect(const QString& sql, const QVariantList& values) const
{
    const QList<QVariantList> r = rowsDirect(sql, values);
    return r.isEmpty() || r[0].isEmpty() ? QVariant() : r[0][0];
}

} // namespace testsupport

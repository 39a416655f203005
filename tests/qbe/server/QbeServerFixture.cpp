#include "QbeServerFixture.h"

#include "appserver/core/RequestDispatcher.h"
#include "appserver/schema/DatabaseUrl.h"
#include "platform/remote/LocalTransport.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

QString pgConninfo() { return qEnvironmentVariable("TARVEL_TEST_PG"); }
QString pgSchema() { return QStringLiteral("t_qbe_%1").arg(QCoreApplication::applicationPid()); }

// The PostgreSQL schema of this run: created and seeded on first use, dropped at the end.
class PgSchema : public ::testing::Environment {
public:
    static PgSchema* instance;

    void SetUp() override { instance = this; }

    ServerConfig config()
    {
        if (!m_ready) {
            admin([](QSqlQuery& q) {
                q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(pgSchema()));
                if (!q.exec(QStringLiteral("CREATE SCHEMA %1").arg(pgSchema())))
                    throw std::runtime_error(q.lastError().text().toStdString());
            });
            m_ready = true;
            Database db(settings());
            db.initialize(true);
        }
        return settings();
    }

    void TearDown() override
    {
        if (!m_ready)
            return;
        admin([](QSqlQuery& q) {
            q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(pgSchema()));
            q.exec(QStringLiteral("DROP ROLE IF EXISTS %1_client").arg(pgSchema()));
        });
    }

private:
    static ServerConfig settings()
    {
        ServerConfig c;
        c.databaseUrl = pgConninfo();
        c.databaseSchema = pgSchema();
        return c;
    }

    template <typename F>
    static void admin(F&& work)
    {
        const QString name = QStringLiteral("t_qbe_admin");
        {
            QSqlDatabase db = DatabaseUrl::parse(pgConninfo()).open(name);
            QSqlQuery q(db);
            work(q);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    bool m_ready = false;
};

PgSchema* PgSchema::instance = nullptr;
[[maybe_unused]] ::testing::Environment* const g_pg = ::testing::AddGlobalTestEnvironment(new PgSchema);

} // namespace

std::string qbeEngineName(const ::testing::TestParamInfo<QbeTestEngine>& info)
{
    return info.param == QbeTestEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

std::vector<QbeTestEngine> qbeTestEngines()
{
    std::vector<QbeTestEngine> e{QbeTestEngine::Sqlite};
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
        config = PgSchema::instance->config();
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
    ASSERT_EQ(m_server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
}

void QbeServerFixture::TearDown()
{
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

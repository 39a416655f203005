/*
 * Prepares the databases and the ServerCore that the tests run on, and supplies login and SQL
 * helpers. A global test environment seeds on demand: one SQLite template, copied for each test,
 * and one PostgreSQL schema, shared by the run and dropped at its end. ServerTestBase::SetUp turns
 * the chosen engine into a configuration and builds the core from it. login() calls that core
 * directly, while wireLogin() goes through RemoteAppServer, a transport and RequestDispatcher.
 * Because the schema is shared, tests that need rows of their own take a new company number from
 * freshCompany().
 */
#include "appserver/core/ServerTestEnv.h"

#include "appserver/core/RequestDispatcher.h"
#include "appserver/schema/SqlDialect.h"
#include "platform/remote/LocalTransport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

namespace {

// Empty when the variable is unset, in which case testEngines() leaves PostgreSQL out.
QString pgConninfo() { return qEnvironmentVariable("TARVEL_TEST_PG"); }

// The process id keeps simultaneous runs on one server apart: process 4321 uses t_core_4321. It is
// constant within a run, so setup and teardown name the same schema.
QString pgSchema() { return QStringLiteral("t_core_%1").arg(QCoreApplication::applicationPid()); }

// Seeds the SQLite template and the PostgreSQL schema once per run.
class Environment : public ::testing::Environment {
public:
    // Set when the framework calls SetUp, before the first test; fixtures must not use it earlier.
    static Environment* instance;

    void SetUp() override { instance = this; }

    // Seeded on first use, so a run of PostgreSQL tests only does not build the SQLite file.
    QString templatePath()
    {
        if (m_template.isEmpty()) {
            ServerConfig c;
            c.databaseUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("template.db"));
            {
                // The inner block destroys this object before the path is handed out, so the file
                // is not copied while this Database is still alive.
                Database db(c);
                db.connection(); // creates and seeds the file
            }
            // Stored only after seeding succeeded; if seeding throws, the path stays empty and the
            // next call tries again.
            m_template = c.sqlitePath();
        }
        return m_template;
    }

    ServerConfig pgConfig()
    {
        if (!m_pgReady) {
            {
                // The handle and the query must be gone before removeDatabase runs, because Qt
                // warns and leaves queries unusable if a connection is still in use. The block
                // ends their lifetime first.
                QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("t_core_admin"));
                setPg(admin);
                if (!admin.open())
                    throw std::runtime_error(admin.lastError().text().toStdString());
                QSqlQuery q(admin);
                // Process ids are reused, so an interrupted run may have left a schema of this
                // name. The result is ignored because the CREATE below is checked and fails if the
                // old schema remains.
                q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(pgSchema()));
                if (!q.exec(QStringLiteral("CREATE SCHEMA %1").arg(pgSchema())))
                    throw std::runtime_error(q.lastError().text().toStdString());
                admin.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("t_core_admin"));
            // Set before seeding so that TearDown drops the schema even when initialize throws.
            m_pgReady = true;
            Database db(pgSettings());
            db.initialize(true);
        }
        return pgSettings();
    }

    void TearDown() override
    {
        // No PostgreSQL test asked for a configuration, so there is nothing to drop.
        if (!m_pgReady)
            return;
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("t_core_admin"));
            setPg(admin);
            if (admin.open()) {
                QSqlQuery q(admin);
                q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(pgSchema()));
                // Comes after the schema because PostgreSQL refuses to drop a role while objects
                // still depend on it.
                q.exec(QStringLiteral("DROP ROLE IF EXISTS %1_client").arg(pgSchema()));
                admin.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t_core_admin"));
    }

    static void setPg(QSqlDatabase& db)
    {
        // conninfo "key=value ..." into the driver's fields.
        QStringList options;
        // Splitting on spaces means that a value cannot contain one. Everything after the first
        // equals sign is kept, so "password=a=b" yields "a=b". Keys not listed here are ignored.
        for (const QString& part : pgConninfo().split(u' ', Qt::SkipEmptyParts)) {
            const QString k = part.section(u'=', 0, 0), v = part.section(u'=', 1);
            if (k == QLatin1String("host"))
                db.setHostName(v);
            else if (k == QLatin1String("port"))
                db.setPort(v.toInt());
            else if (k == QLatin1String("dbname"))
                db.setDatabaseName(v);
            else if (k == QLatin1String("user"))
                db.setUserName(v);
            else if (k == QLatin1String("password"))
                db.setPassword(v);
        }
    }

    static ServerConfig pgSettings()
    {
        ServerConfig c;
        c.databaseUrl = pgConninfo();
        c.databaseSchema = pgSchema();
        return c;
    }

private:
    // Deleted with its contents when the environment is destroyed, so the template path stays
    // valid for all tests.
    QTemporaryDir m_dir;
    QString m_template;
    bool m_pgReady = false;
};

Environment* Environment::instance = nullptr;
// Runs during static initialisation, which registers the environment without any change to main.
// The framework takes ownership, so the object must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

std::atomic<int> g_company{100};

} // namespace

std::string engineName(const ::testing::TestParamInfo<TestEngine>& info)
{
    // The framework accepts only letters, digits and underscores in these suffixes, and they must
    // be unique.
    return info.param == TestEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

std::vector<TestEngine> testEngines()
{
    std::vector<TestEngine> e{TestEngine::Sqlite};
    if (!pgConninfo().isEmpty())
        e.push_back(TestEngine::Postgres);
    return e;
}

void ServerTestBase::SetUp()
{
    if (GetParam() == TestEngine::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        const QString path = m_dir->filePath(QStringLiteral("tarvel.db"));
        // A fatal failure here leaves SetUp before a core exists; the test body is then skipped,
        // and TearDown resets a null pointer, which is harmless.
        ASSERT_TRUE(QFile::copy(Environment::instance->templatePath(), path));
        m_config.databaseUrl = QStringLiteral("sqlite:") + path;
    } else {
        m_config = Environment::instance->pgConfig();
    }
    m_core = std::make_shared<ServerCore>(m_config);
}

void ServerTestBase::TearDown()
{
    // Releases the fixture's hold on the core while the temporary directory still exists, since
    // that member is destroyed later with the fixture.
    m_core.reset();
}

QString ServerTestBase::login(const QString& user, const QString& password, int company)
{
    // Slot 0 carries the login values by position, so their order matters; slot 2 receives the
    // error text shown if the check below fails.
    QVariantList args{QVariantList{QString(), user, password, QStringLiteral("D"), company, QStringLiteral("KBiZelcu"),
                                   QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")},
                      QVariantList(), QString()};
    const CallOutcome out = core().call({}, QStringLiteral("ProgramLogin"), args);
    // EXPECT is used because ASSERT needs a function returning void. After a failed login the test
    // therefore continues with whatever token came back.
    EXPECT_EQ(out.result.toInt(), 0) << args.value(2).toString().toStdString();
    EXPECT_FALSE(out.newToken.isEmpty());
    return out.newToken;
}

TransportPtr ServerTestBase::wireTransport()
{
    auto dispatcher = std::make_shared<RequestDispatcher>(m_core);
    // The lambda holds the dispatcher by shared pointer, so it lives as long as the transport
    // does. The peer given here is fixed and independent of the address in the login arguments.
    return std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
        return dispatcher->handle(rq, PeerInfo{QStringLiteral("192.0.2.10"), 5000, false, QStringLiteral("HTTP")});
    });
}

std::shared_ptr<RemoteAppServer> ServerTestBase::wireLogin(const QString& user, const QString& password, int company,
                                                           TransportPtr transport)
{
    // A caller may pass its own transport; a null one means a new in-process transport to this
    // fixture's core.
    auto server = std::make_shared<RemoteAppServer>(transport ? transport : wireTransport());
    QVariantList args{QVariantList{QString(), user, password, QStringLiteral("D"), company, QStringLiteral("KBiZelcu"),
                                   QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                      QVariantList(), QString()};
    EXPECT_EQ(server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
    // Unlike login(), the token is not returned: the RemoteAppServer keeps it, so the caller works
    // through that object.
    EXPECT_FALSE(server->sessionToken().isEmpty());
    return server;
}

QVariant ServerTestBase::scalar(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = core().database().connection();
    QSqlQuery q(db);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    // An empty result counts as a failure too, in which case the database error may be blank. The
    // invalid QVariant returned then reads as 0 through toInt().
    if (!q.exec() || !q.next()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.value(0);
}

void ServerTestBase::execDirect(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = core().database().connection();
    QSqlQuery q(db);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    // Only execution is checked, so an UPDATE or DELETE that matches no row still passes.
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

int ServerTestBase::freshCompany()
{
    // fetch_add returns the value before the increment: the first caller gets 100, the next 101.
    // The counter is not reset between tests, which keeps numbers distinct in the shared
    // PostgreSQL schema.
    const int c = g_company.fetch_add(1);
    execDirect(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (?, ?)"), {c, QStringLiteral("Empresa de prueba %1").arg(c)});
    // TARVEL and AUDITOR work in it as in company 1 (their rights hold for every company).
    for (const char* user : {"TARVEL", "AUDITOR"})
        grantCompany(QLatin1String(user), c);
    return c;
}

void ServerTestBase::grantCompany(const QString& user, int company)
{
    // A rejected insert marks the test as failed through execDirect but does not stop it.
    execDirect(QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES (?, ?)"), {user, company});
}

#include "DynamicFixture.h"

#include "support/PgTestSchema.h"
#include "appserver/core/RequestDispatcher.h"
#include "data/SClientDataSet.h"
#include "platform/core/Variant.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

using testsupport::pgConninfo;

// The suite's tree of this run.
class SuiteHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("TARVEL_HOME", m_dir.filePath(QStringLiteral("tarvel")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    }
    QTemporaryDir m_dir;
};
[[maybe_unused]] ::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new SuiteHome);

testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_drepo");

} // namespace

std::string drepoEngineName(const ::testing::TestParamInfo<DrepoEngine>& info)
{
    return info.param == DrepoEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

std::vector<DrepoEngine> drepoEngines()
{
    std::vector<DrepoEngine> e{DrepoEngine::Sqlite};
    if (!pgConninfo().isEmpty())
        e.push_back(DrepoEngine::Postgres);
    return e;
}

void DynamicFixture::SetUp()
{
    ServerConfig config;
    if (GetParam() == DrepoEngine::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        config.databaseUrl = QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("tarvel.db"));
    } else {
        config = g_pg->config();
    }
    m_core = std::make_shared<ServerCore>(config);
    m_owner = std::make_unique<QObject>();
    m_program = QStringLiteral("KT") + QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

void DynamicFixture::TearDown()
{
    m_owner.reset();
    if (GetParam() == DrepoEngine::Postgres)
        execDirect(QStringLiteral("DELETE FROM GN_DREPO WHERE FOR_DREP = ?"), {m_program});
    m_core.reset();
}

DrepoConnection* DynamicFixture::connect(const QString& user, const QString& password)
{
    auto dispatcher = std::make_shared<RequestDispatcher>(m_core);
    auto transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
        return dispatcher->handle(rq, PeerInfo{QStringLiteral("192.0.2.10"), 5000, false, QStringLiteral("HTTP")});
    });
    auto server = std::make_shared<RemoteAppServer>(transport);
    QVariantList args{QVariantList{QString(), user, password, QStringLiteral("D"), 1, QStringLiteral("KBiZelcu"),
                                   QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                      QVariantList(), QString()};
    const int rc = server->call(QStringLiteral("ProgramLogin"), args).toInt();
    if (rc != 0)
        ADD_FAILURE() << "login of " << user.toStdString() << ": " << args.value(2).toString().toStdString();
    return new DrepoConnection(server, m_owner.get());
}

SClientDataSet* DynamicFixture::courses(DrepoConnection* connection, int from, int to)
{
    auto* ds = new SClientDataSet(m_owner.get());
    ds->setName(QStringLiteral("QryBiZelcu"));
    ds->setProviderName(QStringLiteral("DtsPBiZelcu"));
    ds->setRemoteServer(connection);
    ds->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC BETWEEN %1 AND %2 ORDER BY RMT_ZELC")
                           .arg(from)
                           .arg(to));
    ds->open();
    return ds;
}

void DynamicFixture::execDirect(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_core->database().connection());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QList<QVariantList> DynamicFixture::rowsDirect(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_core->database().connection());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    QList<QVariantList> rows;
    if (!q.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return rows;
    }
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < q.record().count(); ++c)
            row << q.value(c);
        rows << row;
    }
    return rows;
}

QVariant DynamicFixture::valueDirect(const QString& sql, const QVariantList& values)
{
    const QList<QVariantList> rows = rowsDirect(sql, values);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

QDateTime DynamicFixture::serverNow()
{
    auto* c = connect();
    QVariantList none;
    return var::toDateTime(c->appServer()->call(QStringLiteral("BuscarFechaServidor"), none));
}

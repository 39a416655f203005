/*
 * Gives each dynamic report test its server, its client connections and its program code. SetUp
 * starts the engine named by the test parameter, connect logs in on it, and courses opens a
 * dataset over such a connection. Connections and datasets belong to m_owner, so tests must not
 * delete them.
 */
#include "DynamicFixture.h"

#include "support/PgTestSchema.h"
#include "support/SuiteHome.h"
#include "data/SClientDataSet.h"
#include "platform/core/Variant.h"
#include "platform/remote/RemoteAppServer.h"

#include <QUuid>

namespace {


[[maybe_unused]] ::testing::Environment* const g_home = testsupport::SuiteHome::install();

testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_drepo");

} // namespace

void DynamicFixture::SetUp()
{
    m_engine = std::make_unique<testsupport::EngineServer>(GetParam(), g_pg);
    m_owner = std::make_unique<QObject>();
    // KT plus ten hexadecimal digits, in upper case; tests lower it to check that case is ignored.
    m_program = QStringLiteral("KT") + QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

void DynamicFixture::TearDown()
{
    // Clients go first, while the server they are connected to still exists. The DELETE also needs
    // m_engine, so the engine is released last.
    m_owner.reset();
    if (GetParam() == DrepoEngine::Postgres)
        execDirect(QStringLiteral("DELETE FROM GN_DREPO WHERE FOR_DREP = ?"), {m_program});
    m_engine.reset();
}

testsupport::FixedConnection* DynamicFixture::connect(const QString& user, const QString& password)
{
    return new testsupport::FixedConnection(m_engine->login(user, password), m_owner.get());
}

SClientDataSet* DynamicFixture::courses(testsupport::FixedConnection* connection, int from, int to)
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

QDateTime DynamicFixture::serverNow()
{
    auto* c = connect();
    QVariantList none;
    return var::toDateTime(c->appServer()->call(QStringLiteral("BuscarFechaServidor"), none));
}

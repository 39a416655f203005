#include "LookupServer.h"

#include "host/session/ServerIdentity.h"
#include "host/session/TSessionContext.h"

#include <QTemporaryDir>
#include <memory>

namespace lookuptest {

namespace {

class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        qputenv("TARVEL_HOME", m_dir->path().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("TARVEL_HOME");
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

[[maybe_unused]] ::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

} // namespace

QObject* ServerFixture::s_owner = nullptr;
SDCOMConnection* ServerFixture::s_connection = nullptr;

void ServerFixture::SetUpTestSuite()
{
    TSessionContext session;
    session.gStProtocolo = QStringLiteral("LOCAL");
    session.gStServerGUID = QString::fromUtf16(serveridentity::kServerGuid);
    session.gStServerName = QString::fromUtf16(serveridentity::kServerName);
    session.gStServerGUIDNet = QString::fromUtf16(serveridentity::kServerGuidNet);
    session.gStServerNameNet = QString::fromUtf16(serveridentity::kServerNameNet);
    session.gStPublicKeyToken = QString::fromUtf16(serveridentity::kPublicKeyToken);
    s_owner = new QObject;
    s_connection = new SDCOMConnection(s_owner);
    s_connection->setName(QStringLiteral("DCOMCnction"));
    s_connection->configure(session);
    s_connection->setConnected(true);
    QVariantList where{QStringLiteral("LOCAL"), QString()};
    s_connection->appServer()->call(QStringLiteral("Set_Appserver"), where);
    const QVariantList input{QStringLiteral("llave"), QStringLiteral("TARVEL"), QStringLiteral("tarvel"),
                             QStringLiteral("D"), 1, QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("LOCAL")};
    QVariantList args{QVariant(input), QVariantList(), QString()};
    const QVariant rc = s_connection->appServer()->call(QStringLiteral("ProgramLogin"), args);
    ASSERT_EQ(rc.toInt(), 0) << args[2].toString().toStdString();
}

void ServerFixture::TearDownTestSuite()
{
    delete s_owner;
    s_owner = nullptr;
    s_connection = nullptr;
}

} // namespace lookuptest

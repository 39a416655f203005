/*
 * Opens and closes the connection a test suite shares: one owner object is created first, the
 * local connection hangs on it, and the login comes last.
 */
#include "DivPolServer.h"

#include "support/LocalServerLogin.h"
#include "session/TSessionContext.h"

#include <QTemporaryDir>
#include <memory>

namespace divpoltest {

SDCOMConnection* localConnection(QObject* owner)
{
    auto* c = new SDCOMConnection(owner);
    c->setName(QStringLiteral("DCOMCnction"));
    testsupport::configureLocal(c);
    return c;
}

QObject* ServerFixture::s_owner = nullptr;
SDCOMConnection* ServerFixture::s_connection = nullptr;

void ServerFixture::SetUpTestSuite()
{
    s_owner = new QObject;
    s_connection = localConnection(s_owner);
    ASSERT_EQ(testsupport::logInLocal(s_connection, 1), QString());
}

void ServerFixture::TearDownTestSuite()
{
    // The connection was created with this owner and goes with it.
    delete s_owner;
    s_owner = nullptr;
    s_connection = nullptr;
}

} // namespace divpoltest

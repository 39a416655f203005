/*
 * Opens one logged-in connection per test suite and keeps it in static members for the suite's
 * tests to share.
 */
#include "LookupServer.h"

#include "support/LocalServerLogin.h"
#include "session/TSessionContext.h"

#include <QTemporaryDir>
#include <memory>

namespace lookuptest {

QObject* ServerFixture::s_owner = nullptr;
SDCOMConnection* ServerFixture::s_connection = nullptr;

void ServerFixture::SetUpTestSuite()
{
    s_owner = new QObject;
    s_connection = new SDCOMConnection(s_owner);
    s_connection->setName(QStringLiteral("DCOMCnction"));
    testsupport::configureLocal(s_connection);
    ASSERT_EQ(testsupport::logInLocal(s_connection, 1), QString());
}

void ServerFixture::TearDownTestSuite()
{
    // The connection was created with this owner and goes with it, so its pointer is just cleared.
    delete s_owner;
    s_owner = nullptr;
    s_connection = nullptr;
}

} // namespace lookuptest

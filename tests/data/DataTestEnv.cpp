/*
 * Creates and logs in connections to the in-process server; the suite's connection belongs to a
 * plain owner object, so deleting that owner at the end releases both.
 */
#include "DataTestEnv.h"

#include "support/LocalServerLogin.h"
#include "session/TSessionContext.h"

#include <QTemporaryDir>

namespace datatest {

SDCOMConnection* localConnection(QObject* owner, const QString& name)
{
    auto* c = new SDCOMConnection(owner);
    c->setName(name);
    testsupport::configureLocal(c);
    return c;
}

void login(SDCOMConnection* connection, qint16 company)
{
    // A failed ASSERT leaves only this function, so the caller's next statements still run.
    ASSERT_EQ(testsupport::logInLocal(connection, company, kUser, kPassword), QString());
}

QObject* ServerFixture::s_owner = nullptr;
SDCOMConnection* ServerFixture::s_connection = nullptr;

void ServerFixture::SetUpTestSuite()
{
    s_owner = new QObject;
    s_connection = localConnection(s_owner);
    login(s_connection);
    sessionContext().gSmEmpresaActual = kCompany;
}

void ServerFixture::TearDownTestSuite()
{
    delete s_owner;
    s_owner = nullptr;
    s_connection = nullptr;
}

} // namespace datatest

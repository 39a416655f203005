#pragma once
// The in-process server for the lookup tests: TARVEL_HOME points at a temporary folder for
// the whole run, so the server builds its demo database there once; the fixture connects
// by the local component and logs in once per test suite.
#include "data/SDCOMConnection.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>

namespace lookuptest {

// The modality list of company 1 as the course form asks for it.
inline QStringList modalitySql()
{
    return {QStringLiteral(" SELECT COD_MODI, NOM_MODI FROM BI_MODAC "), QStringLiteral(" WHERE COD_EMPR=1"),
            QStringLiteral(" AND TIP_EDUC = 'N'")};
}

class ServerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static SDCOMConnection* connection() { return s_connection; }

private:
    static QObject* s_owner;
    static SDCOMConnection* s_connection;
};

} // namespace lookuptest

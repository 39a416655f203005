#pragma once
// What the data tests share: TARVEL_HOME points at a temporary folder for the whole run,
// so the in-process server builds its demo database there once; ServerFixture connects an
// SDCOMConnection by the local component ("LOCAL") and logs in once per test suite.
#include "data/SDCOMConnection.h"
#include "platform/db/IDataProvider.h"

#include <QObject>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace datatest {

// The demo user and its company.
inline const QString kUser = QStringLiteral("TARVEL");
inline const QString kPassword = QStringLiteral("tarvel");
constexpr qint16 kCompany = 1;

// The connection set up as the master form does for protocol "LOCAL", not yet logged in.
SDCOMConnection* localConnection(QObject* owner, const QString& name = QStringLiteral("DCOMCnction"));
// ProgramLogin on the connection; fails the test when it is refused.
void login(SDCOMConnection* connection, qint16 company = kCompany);

// Counts the deltas a dataset sends, passing everything to the real provider.
class CountingProvider : public IDataProvider {
public:
    explicit CountingProvider(DataProviderPtr inner) : m_inner(std::move(inner)) {}
    DataPacket getData(const DataRequest& request) override { return m_inner->getData(request); }
    ApplyResult applyUpdates(const ApplyRequest& request) override
    {
        ++applies;
        rowsSent += int(request.delta.rows.size());
        return m_inner->applyUpdates(request);
    }
    int applies = 0;
    int rowsSent = 0;

private:
    DataProviderPtr m_inner;
};

class ServerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static SDCOMConnection* connection() { return s_connection; }
    static QObject* owner() { return s_owner; }
    // The company's course records, opened through the connection.
    static QString zelcuSql() { return QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 ORDER BY RMT_ZELC"); }

private:
    static QObject* s_owner;
    static SDCOMConnection* s_connection;
};

} // namespace datatest

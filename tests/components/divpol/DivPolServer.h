#pragma once
// The in-process server for the division picker tests: TARVEL_HOME points at a temporary
// folder for the whole run, so the server builds its demo database there once; the
// fixture connects by the local component and logs in once per test suite. A recording
// provider in front of the connection keeps every query asked, to tell when the tree
// reads from the server.
#include "data/SDCOMConnection.h"
#include "platform/db/IDataProvider.h"

#include <QObject>
#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>

namespace divpoltest {

struct Query {
    QString provider;
    QString commandText;
    ParamValues params;

    QVariant param(const QString& name) const
    {
        for (const ParamValue& p : params)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return p.value;
        return {};
    }
};

class RecordingProvider : public IDataProvider {
public:
    explicit RecordingProvider(DataProviderPtr inner) : m_inner(std::move(inner)) {}
    DataPacket getData(const DataRequest& request) override
    {
        queries.append({request.provider, request.commandText, request.params});
        return m_inner->getData(request);
    }
    ApplyResult applyUpdates(const ApplyRequest& request) override { return m_inner->applyUpdates(request); }

    QVector<Query> queries;

private:
    DataProviderPtr m_inner;
};

// A connection set up for protocol "LOCAL", not yet logged in.
SDCOMConnection* localConnection(QObject* owner);

class ServerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static SDCOMConnection* connection() { return s_connection; }

private:
    static QObject* s_owner;
    static SDCOMConnection* s_connection;
};

} // namespace divpoltest

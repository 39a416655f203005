#pragma once
// The course records of one test behind a real server: a server core on a fresh seeded
// SQLite file, or on a PostgreSQL schema of this test program (seeded once, dropped at the
// end) when TARVEL_TEST_PG holds a connection string; a client logged in over the wire
// codec as the HTTP server would serve it; rows the test writes itself.
#include "appserver/core/ServerCore.h"
#include "platform/remote/RemoteAppServer.h"

#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

enum class QbeTestEngine { Sqlite, Postgres };

inline void PrintTo(QbeTestEngine e, std::ostream* os) { *os << (e == QbeTestEngine::Sqlite ? "SQLite" : "PostgreSQL"); }
std::string qbeEngineName(const ::testing::TestParamInfo<QbeTestEngine>& info);
std::vector<QbeTestEngine> qbeTestEngines();

class QbeServerFixture : public ::testing::TestWithParam<QbeTestEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A statement of the test's own, straight on the server's database.
    void execDirect(const QString& sql, const QVariantList& values = {});

    std::shared_ptr<ServerCore> m_core;
    std::shared_ptr<RemoteAppServer> m_server; // logged in as TARVEL, company 1

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

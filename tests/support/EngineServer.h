#pragma once
// A server core on the engine a test runs for: a fresh seeded SQLite file of its own, or the
// test program's PostgreSQL schema when TARVEL_TEST_PG holds a connection string; and
// sessions on it logged in over the wire codec as the HTTP server serves them, each user
// with a session of its own.
//
//     testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_exp");
//     class Exports : public ::testing::TestWithParam<testsupport::Engine> {
//         void SetUp() override
//         {
//             m_engine = std::make_unique<testsupport::EngineServer>(GetParam(), g_pg);
//             m_server = m_engine->login();
//             ASSERT_FALSE(HasFailure());
//         }
//     };
//     INSTANTIATE_TEST_SUITE_P(Engines, Exports, ::testing::ValuesIn(testsupport::engines()), testsupport::engineName);
#include "appserver/core/ServerConfig.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class RemoteAppServer;
class ServerCore;

namespace testsupport {

class PgTestSchema;

enum class Engine { Sqlite, Postgres };
void PrintTo(Engine engine, std::ostream* os);
std::string engineName(const ::testing::TestParamInfo<Engine>& info);
// SQLite, and PostgreSQL when TARVEL_TEST_PG is set.
std::vector<Engine> engines();

class EngineServer {
public:
    EngineServer(Engine engine, PgTestSchema* pg);
    ~EngineServer();
    EngineServer(const EngineServer&) = delete;
    EngineServer& operator=(const EngineServer&) = delete;

    const ServerConfig& config() const { return m_config; }
    const std::shared_ptr<ServerCore>& core() const { return m_core; }

    // ProgramLogin to the course records program from a peer on HTTP; a refused login fails
    // the test with the server's answer (the session is given back all the same).
    std::shared_ptr<RemoteAppServer> login(const QString& user = QStringLiteral("TARVEL"), const QString& password = QStringLiteral("tarvel"),
                       int company = 1) const;

    // Statements straight on the server's database, values bound in order; a statement the
    // database refuses fails the test with its error.
    void execDirect(const QString& sql, const QVariantList& values = {}) const;
    QList<QVariantList> rowsDirect(const QString& sql, const QVariantList& values = {}) const;
    // The first value of the first row; invalid when there is none.
    QVariant valueDirect(const QString& sql, const QVariantList& values = {}) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ServerConfig m_config;
    std::shared_ptr<ServerCore> m_core;
};

} // namespace testsupport

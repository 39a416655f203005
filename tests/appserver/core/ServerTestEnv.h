#pragma once
// The database engines the server core is tested on. SQLite always: every test gets a
// copy of one seeded file. PostgreSQL when TARVEL_TEST_PG holds a connection string: one
// schema per test program run ("t_core_<pid>"), seeded once and dropped at the end, so
// tests on PostgreSQL share it and write only rows of their own.
#include "appserver/core/ServerCore.h"
#include "platform/remote/RemoteAppServer.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

enum class TestEngine { Sqlite, Postgres };

inline DataRequest dataRq(const QString& provider, const QString& text = {}, const ParamValues& params = {})
{
    DataRequest rq;
    rq.provider = provider;
    rq.commandText = text;
    rq.params = params;
    return rq;
}

inline ApplyRequest applyRq(const QString& provider, const Delta& delta = {}, int maxErrors = -1, const QString& text = {})
{
    ApplyRequest rq;
    rq.provider = provider;
    rq.commandText = text;
    rq.delta = delta;
    rq.maxErrors = maxErrors;
    return rq;
}

std::string engineName(const ::testing::TestParamInfo<TestEngine>& info);
// The engines to run on (PostgreSQL only when configured).
std::vector<TestEngine> testEngines();

// A server core on a fresh (SQLite) or the shared (PostgreSQL) demo database.
class ServerTestBase : public ::testing::TestWithParam<TestEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    ServerConfig config() const { return m_config; }
    ServerCore& core() { return *m_core; }
    std::shared_ptr<ServerCore> coreShared() { return m_core; }
    bool isPostgres() const { return GetParam() == TestEngine::Postgres; }

    // Logs in through ProgramLogin and returns the session token; fails the test otherwise.
    QString login(const QString& user = QStringLiteral("TARVEL"), const QString& password = QStringLiteral("tarvel"), int company = 1);
    // A transport that hands encoded requests to a dispatcher over this core, as the HTTP
    // server does, and a client over it logged in through ProgramLogin.
    TransportPtr wireTransport();
    std::shared_ptr<RemoteAppServer> wireLogin(const QString& user = QStringLiteral("TARVEL"),
                                               const QString& password = QStringLiteral("tarvel"), int company = 1,
                                               TransportPtr transport = {});
    // One value from a statement the test runs directly (not as client SQL).
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    void execDirect(const QString& sql, const QVariantList& values = {});
    // A company number no other test of this run uses (rows of their own on PostgreSQL),
    // numbered from 100; TARVEL and AUDITOR have it among their companies.
    int freshCompany();
    // Puts the company among the user's companies (GN_UEMPR).
    void grantCompany(const QString& user, int company);

    ServerConfig m_config;
    std::shared_ptr<ServerCore> m_core;
    std::unique_ptr<QTemporaryDir> m_dir;
};

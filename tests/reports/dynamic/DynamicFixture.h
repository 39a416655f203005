#pragma once
// Dynamic reports behind a real server: a server core on a fresh seeded SQLite file, or on
// a PostgreSQL schema of this test program (seeded once, dropped at the end) when
// TARVEL_TEST_PG holds a connection string; clients logged in over the wire codec as the
// HTTP server serves them, each user with a session of its own.
#include "data/TCustomRemoteServer.h"
#include "platform/remote/IAppServer.h"
#include "support/EngineServer.h"
#include "support/FixedConnection.h"

#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

class SClientDataSet;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using DrepoEngine = testsupport::Engine;
using testsupport::engineName;
using testsupport::engines;

class DynamicFixture : public ::testing::TestWithParam<DrepoEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A session of its own for a user in company 1.
    testsupport::FixedConnection* connect(const QString& user = QStringLiteral("TARVEL"), const QString& password = QStringLiteral("tarvel"));
    // Course records of company 1 with numbers in [from, to], in number order.
    SClientDataSet* courses(testsupport::FixedConnection* connection, int from, int to);

    void execDirect(const QString& sql, const QVariantList& values = {}) { m_engine->execDirect(sql, values); }
    QList<QVariantList> rowsDirect(const QString& sql, const QVariantList& values = {}) { return m_engine->rowsDirect(sql, values); }
    QVariant valueDirect(const QString& sql, const QVariantList& values = {}) { return m_engine->valueDirect(sql, values); }
    // The server's clock read directly (what BuscarFechaServidor answers).
    QDateTime serverNow();

    // The program of this test: a code of its own, so runs on the shared PostgreSQL
    // schema do not see each other's reports.
    QString m_program;
    std::unique_ptr<testsupport::EngineServer> m_engine;
    std::unique_ptr<QObject> m_owner;
};

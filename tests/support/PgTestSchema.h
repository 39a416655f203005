#pragma once
// A PostgreSQL schema of the test program's own in the shared test cluster (TARVEL_TEST_PG):
// created and seeded with the demo data on first use, dropped with its client role when the
// program ends. Register one per test program:
//
//     testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_qbe");
//     ServerConfig c = g_pg->config();
#include "appserver/core/Database.h"
#include "appserver/core/ServerConfig.h"
#include "appserver/schema/DatabaseUrl.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <stdexcept>

namespace testsupport {

inline QString pgConninfo() { return qEnvironmentVariable("TARVEL_TEST_PG"); }

class PgTestSchema : public ::testing::Environment {
public:
    // prefix: a few letters naming the test program; the process id makes the schema unique.
    static PgTestSchema* install(const char* prefix)
    {
        auto* env = new PgTestSchema(QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(QCoreApplication::applicationPid()));
        ::testing::AddGlobalTestEnvironment(env);
        return env;
    }

    QString schema() const { return m_schema; }

    ServerConfig config()
    {
        if (!m_ready) {
            admin([this](QSqlQuery& q) {
                q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
                if (!q.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema)))
                    throw std::runtime_error(q.lastError().text().toStdString());
            });
            m_ready = true;
            Database db(settings());
            db.initialize(true);
        }
        return settings();
    }

    void TearDown() override
    {
        if (!m_ready)
            return;
        admin([this](QSqlQuery& q) {
            q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
            q.exec(QStringLiteral("DROP ROLE IF EXISTS %1_client").arg(m_schema));
        });
    }

private:
    explicit PgTestSchema(QString schema) : m_schema(std::move(schema)) {}

    ServerConfig settings() const
    {
        ServerConfig c;
        c.databaseUrl = pgConninfo();
        c.databaseSchema = m_schema;
        return c;
    }

    template <typename F>
    void admin(F&& work)
    {
        const QString name = m_schema + QStringLiteral("_admin");
        {
            QSqlDatabase db = DatabaseUrl::parse(pgConninfo()).open(name);
            QSqlQuery q(db);
            work(q);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QString m_schema;
    bool m_ready = false;
};

} // namespace testsupport

#pragma once
// A fresh database for one test on the engine it names: a SQLite file in a temporary folder,
// or a PostgreSQL schema of its own (named after the process and a counter, dropped at the
// end) on the cluster that TARVEL_TEST_PG points to, so tests running at the same time on
// that cluster never see each other's tables.
#include "appserver/schema/SqlDialect.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

enum class Engine { Sqlite, Postgres };

QString engineName(Engine e);
// The engines available here: SQLite always, PostgreSQL when TARVEL_TEST_PG is set.
bool engineAvailable(Engine e);

class TestDatabase {
public:
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QSqlDatabase& db() { return m_db; }
    const SqlDialect& dialect() const { return *m_dialect; }
    Engine engine() const { return m_engine; }

    // Runs a statement that returns no rows; fails the test on an error.
    void exec(const QString& sql);
    // First column of the first row of a statement; fails the test on an error.
    QVariant scalar(const QString& sql);
    // All rows, columns joined with "|", rows joined with "\n".
    QString dump(const QString& sql);

private:
    Engine m_engine;
    QString m_connection;
    QString m_schema;
    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_db;
    const SqlDialect* m_dialect = nullptr;
};

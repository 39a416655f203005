#pragma once
// The server's database: one Qt SQL connection per thread (a connection belongs to the
// thread that opened it), opened lazily and named after this object and the thread.
//
//     Database db(config);
//     QSqlDatabase c = db.connection();   // this thread's connection
//
// SQLite: WAL journal and a busy timeout on every connection; the first connection of a new
// file creates the schema and the demo data. PostgreSQL: the schema is created by an
// explicit initialize() (tarvel-appserver --init-db); the server refuses to start without it.
#include "appserver/core/ServerConfig.h"
#include "appserver/schema/DatabaseUrl.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QStringList>
#include <atomic>
#include <memory>

class SqlDialect;

class Database {
public:
    enum class Engine { Sqlite, Postgres };

    explicit Database(const ServerConfig& config);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const ServerConfig& config() const { return m_config; }
    Engine engine() const { return m_url.isSqlite() ? Engine::Sqlite : Engine::Postgres; }
    const SqlDialect& dialect() const { return m_url.dialect(); }
    // What the login reports: the database's name (file or dbname) and its server.
    QString databaseName() const;
    QString serverName() const;

    // This thread's connection, opened on first use. Throws EDatabaseError.
    QSqlDatabase connection();

    // Creates the schema, the demo data (seed) and, on PostgreSQL, the role client SQL runs
    // with. Idempotent. On PostgreSQL the role comes first: a login that can neither create
    // it (CREATEROLE) nor finds it prepared and granted fails before any table is made.
    void initialize(bool seed = true);

    // The role client SQL takes on PostgreSQL.
    QString clientRole() const;
    // The setting the row-level security policies of the client role read: the session's
    // companies ("1,2"), or "*" for statements outside a session.
    static constexpr const char* kScopeSetting = "tarvel.companies";

    // Settings of SV_CONFIG; empty when absent.
    QString setting(const QString& key);
    // Stores the value unless the key exists; returns the value now stored.
    QString settingOrInsert(const QString& key, const QString& value);

    // The session token secret: configured, or kept in SV_CONFIG (generated once).
    QByteArray tokenSecret();

    // Cancels the statement running on each connection this object opened, from any
    // thread (SQLite: sqlite3_interrupt; PostgreSQL: a cancel request). Returns how many
    // connections were told.
    int interruptAll();

    // Raw handles of the open connections, by connection name (shared with the hooks that
    // drop a connection when its thread ends).
    struct Handles;

private:
    void openConnection(QSqlDatabase& db);
    // Settings of a newly opened session (schema, bounds) and its cancel handle.
    void setUpSession(QSqlDatabase& db, const QString& name);
    void ensureReady(QSqlDatabase& db);
    // Creates the client role when missing and makes this login a member; throws
    // EDatabaseError naming the rights needed when the login lacks them.
    void ensureClientRole(QSqlDatabase& db);
    // Gives the client role the suite's tables (this login owns them).
    void grantClientRole(QSqlDatabase& db);
    // Row-level security on every table kept per company, for the client role.
    void createScopePolicies(QSqlDatabase& db);

    ServerConfig m_config;
    DatabaseUrl m_url;
    QString m_prefix;
    QMutex m_mutex;
    QStringList m_names;
    std::shared_ptr<Handles> m_handles;
    std::atomic<bool> m_ready{false};
};

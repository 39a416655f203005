#pragma once
// Runs SQL that a client sent (ad-hoc statements, query-by-example conditions,
// EjecutarSQL) with the rights of the suite's tables only.
//  - SQLite: an authorizer on the connection refuses the server's SV_ tables and the
//    engine's own, ATTACH/DETACH, PRAGMA, schema changes, transaction control and
//    load_extension; a progress handler interrupts statements that outlast the timeout.
//  - PostgreSQL: a transaction with SET LOCAL ROLE (a role granted the suite's tables
//    only) and SET LOCAL statement_timeout.
// Both are in force while the guard lives; the text itself must hold one statement.
//
//     SqlText text(sql);
//     ClientSqlGuard::checkText(text, ClientSqlGuard::Mode::Read);
//     ClientSqlGuard guard(database, db, ClientSqlGuard::Mode::Read);
//     ... run the statement ...
//     guard.commit();
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>

class Database;
class SqlText;
struct sqlite3;

class ClientSqlGuard {
public:
    enum class Mode { Read, Write };

    // Refuses several statements and anything but SELECT/WITH/VALUES (Read) or also
    // INSERT/UPDATE/DELETE (Write). Throws EAccessDenied.
    static void checkText(const SqlText& text, Mode mode);

    // restricted = false: only the statement timeout applies (the provider's own statements).
    ClientSqlGuard(Database& database, QSqlDatabase& db, Mode mode, bool restricted = true);
    ~ClientSqlGuard();
    ClientSqlGuard(const ClientSqlGuard&) = delete;
    ClientSqlGuard& operator=(const ClientSqlGuard&) = delete;

    // Ends the statement's transaction (PostgreSQL); on SQLite nothing is pending.
    void commit();
    // Ends the statement's transaction without keeping anything (PostgreSQL).
    void rollback();
    // Rewrites an error of a refused statement with the reason the authorizer gave.
    QString explain(const QString& databaseMessage) const;

    // Used by the SQLite callbacks.
    struct State {
        Mode mode = Mode::Read;
        QString denial;
        QElapsedTimer clock;
        qint64 timeoutMs = 0;
        bool timedOut = false;
    };

private:
    QSqlDatabase& m_db;
    sqlite3* m_sqlite = nullptr;
    bool m_inTransaction = false;
    State m_state;
};

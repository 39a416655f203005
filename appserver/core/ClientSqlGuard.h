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
// With a company scope (the session's companies) the statement sees and changes only rows
// of those companies in the tables kept per company:
//  - PostgreSQL: row-level security policies of the client role read the companies from the
//    setting tarvel.companies, set here with SET LOCAL for this transaction only; client
//    SQL cannot set it (checkText refuses set_config, the functions that run SQL text and
//    Unicode-escaped names).
//  - SQLite: each such table the statement names is shadowed, for this statement only, by a
//    temporary view of the scope's rows; the table a statement writes gets temporary
//    triggers instead (rows of other companies are left alone, a row may not be put into
//    another company). The authorizer refuses any read of such a table that does not pass
//    through the view (main.T, a name the text analysis missed).
//
//     SqlText text(sql);
//     ClientSqlGuard::checkText(text, ClientSqlGuard::Mode::Read);
//     ClientSqlGuard guard(database, db, ClientSqlGuard::Mode::Read);
//     ... run the statement ...
//     guard.commit();
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;
class QSqlQuery;
class SqlText;
struct sqlite3;

class ClientSqlGuard {
public:
    enum class Mode { Read, Write };

    // Refuses several statements and anything but SELECT/WITH/VALUES (Read) or also
    // INSERT/UPDATE/DELETE (Write). Throws EAccessDenied.
    static void checkText(const SqlText& text, Mode mode);

    // restricted = false: only the statement timeout applies (the provider's own statements
    // outside a session). scope: the companies whose rows the statement may see and change
    // (nullptr: every company); text: the statement, needed with a scope.
    ClientSqlGuard(Database& database, QSqlDatabase& db, Mode mode, bool restricted = true,
                   const QVector<int>* scope = nullptr, const SqlText* text = nullptr);
    ~ClientSqlGuard();
    ClientSqlGuard(const ClientSqlGuard&) = delete;
    ClientSqlGuard& operator=(const ClientSqlGuard&) = delete;

    // Ends the statement's transaction (PostgreSQL); on SQLite nothing is pending.
    void commit();
    // Ends the statement's transaction without keeping anything (PostgreSQL).
    void rollback();
    // Rewrites an error of a refused statement with the reason the authorizer gave.
    QString explain(const QString& databaseMessage) const;
    // The rows the statement changed (q has run it).
    int rowsAffected(const QSqlQuery& q) const;

    // Used by the SQLite callbacks.
    struct State {
        Mode mode = Mode::Read;
        QString denial;
        QElapsedTimer clock;
        qint64 timeoutMs = 0;
        bool timedOut = false;
        // SQLite company scope: tables kept per company (upper case) and the one the
        // statement writes, which alone may be read outside the scope's views.
        const QStringList* companyTables = nullptr;
        QString writeTarget;
        bool targetReadable = false;
    };

private:
    void scopeSqlite(const QVector<int>& scope, const SqlText& text);
    void dropScopeObjects();

    QSqlDatabase& m_db;
    QStringList m_scopeObjects; // SQLite: "VIEW name" / "TRIGGER name" to drop at the end
    sqlite3* m_sqlite = nullptr;
    bool m_inTransaction = false;
    State m_state;
};

#pragma once
// The server's own statements, prepared once per connection and run again by name.
//
// Qt's PostgreSQL driver prepares a statement (PREPARE), runs it (EXECUTE) and frees it
// (DEALLOCATE) in three round trips, and PostgreSQL parses and plans it each time; the
// statements the server runs on every call (rights, counters, the apply's own rows) pay
// that on every request. A statement taken from here keeps its prepared form on the
// connection, so running it again is one round trip. Other engines prepare in-process:
// there a fresh query is made each time.
//
//     StatementCache::Statement st = StatementCache::prepare(db, "SELECT ... WHERE COD_USUA = ?");
//     QSqlQuery& q = st.run({user});     // throws EDatabaseError with the database's message
//     while (q.next()) ...
//
// Only statements whose text the server writes itself belong here (table and column names
// it validated, values bound): client SQL would fill the cache with texts run once. The
// cache of a connection is bounded; the least recently used statement is freed first. A
// statement still in use (the same text run again while its rows are read) gets a query
// of its own. The cache lives with the connection's driver and goes with it; a connection
// that was closed and opened again starts a new cache.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

class StatementCache {
public:
    struct Entry;

    // A prepared statement lent by the cache until this object goes (its rows are then
    // released). Movable, not copyable.
    class Statement {
    public:
        Statement(Statement&&) noexcept;
        Statement& operator=(Statement&&) noexcept;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement();

        QSqlQuery& query();
        // Binds the values by position and runs the statement; throws EDatabaseError with
        // the database's text (the query keeps the error for DatabaseMessage).
        QSqlQuery& run(const QVariantList& values);

    private:
        friend class StatementCache;
        explicit Statement(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        std::shared_ptr<Entry> m_entry;
    };

    // The statement prepared on the connection (forward-only). Throws EDatabaseError when
    // it cannot be prepared.
    static Statement prepare(QSqlDatabase& db, const QString& sql);
    // The same; when it cannot be prepared, nothing, with the driver's error in *error.
    static std::optional<Statement> tryPrepare(QSqlDatabase& db, const QString& sql, QSqlError* error);
    // Statements kept per connection.
    static constexpr int kCapacity = 96;
    // How many statements the connection keeps prepared now (tests).
    static int cachedCount(const QSqlDatabase& db);
};

#include "appserver/core/StatementCache.h"
#include "appserver/core/PgHandle.h"

#include "platform/core/Exception.h"

#include <QHash>
#include <QObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <libpq-fe.h>

struct StatementCache::Entry {
    QSqlQuery query;
    bool busy = false;
    quint64 used = 0;
};

namespace {

constexpr const char* kProperty = "tarvelStatementCache";

// Which server session a connection is: a connection opened again is another one (another
// server process), even where libpq's handle lands at the same address.
struct Session {
    const void* handle = nullptr;
    int backend = 0;
    bool operator==(const Session&) const = default;
};

Session sessionOf(const QSqlDatabase& db)
{
    PGconn* conn = pgHandle(db);
    return {conn, conn ? PQbackendPID(conn) : 0};
}

// The statements of one connection; a child of its driver, so it goes with the connection.
class Holder : public QObject {
public:
    Holder(QSqlDriver* driver, Session session) : QObject(driver), session(session) {}
    Session session;
    QHash<QString, std::shared_ptr<StatementCache::Entry>> entries;
    quint64 clock = 0;
};

bool caches(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") && db.isOpen() && sessionOf(db).backend != 0;
}

Holder* holderOf(const QSqlDatabase& db, bool create)
{
    QSqlDriver* driver = db.driver();
    auto* holder = static_cast<Holder*>(driver->property(kProperty).value<void*>());
    const Session session = sessionOf(db);
    if (holder && !(holder->session == session)) {
        // Opened again: the statements prepared on the old connection are gone with it.
        delete holder;
        holder = nullptr;
        driver->setProperty(kProperty, QVariant());
    }
    if (!holder && create) {
        holder = new Holder(driver, session);
        driver->setProperty(kProperty, QVariant::fromValue<void*>(holder));
    }
    return holder;
}

QString messageOf(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// A query prepared on its own; null (and the error) when it cannot be.
std::shared_ptr<StatementCache::Entry> freshEntry(QSqlDatabase& db, const QString& sql, QSqlError* error)
{
    auto entry = std::make_shared<StatementCache::Entry>();
    entry->query = QSqlQuery(db);
    entry->query.setForwardOnly(true);
    if (!entry->query.prepare(sql)) {
        *error = entry->query.lastError();
        return nullptr;
    }
    entry->busy = true;
    return entry;
}

} // namespace

StatementCache::Statement StatementCache::prepare(QSqlDatabase& db, const QString& sql)
{
    QSqlError error;
    std::optional<Statement> st = tryPrepare(db, sql, &error);
    if (!st)
        throw EDatabaseError(messageOf(error));
    return std::move(*st);
}

std::optional<StatementCache::Statement> StatementCache::tryPrepare(QSqlDatabase& db, const QString& sql, QSqlError* error)
{
    if (!caches(db)) {
        std::shared_ptr<Entry> entry = freshEntry(db, sql, error);
        return entry ? std::optional<Statement>(Statement(std::move(entry))) : std::nullopt;
    }
    Holder* holder = holderOf(db, true);
    const auto it = holder->entries.constFind(sql);
    if (it != holder->entries.cend() && !(*it)->busy) {
        (*it)->busy = true;
        (*it)->used = ++holder->clock;
        return Statement(*it);
    }
    std::shared_ptr<Entry> entry = freshEntry(db, sql, error);
    if (!entry)
        return std::nullopt;
    entry->used = ++holder->clock;
    if (it != holder->entries.cend())
        return Statement(entry); // the cached one is in use further up: this one is not kept
    if (holder->entries.size() >= kCapacity) {
        // The statement prepared above proves the connection is not in a failed
        // transaction, so the one freed here is freed on the server too.
        auto oldest = holder->entries.end();
        for (auto e = holder->entries.begin(); e != holder->entries.end(); ++e)
            if (!(*e)->busy && (oldest == holder->entries.end() || (*e)->used < (*oldest)->used))
                oldest = e;
        if (oldest == holder->entries.end())
            return Statement(entry);
        holder->entries.erase(oldest);
    }
    holder->entries.insert(sql, entry);
    return Statement(entry);
}

int StatementCache::cachedCount(const QSqlDatabase& db)
{
    if (!caches(db))
        return 0;
    const Holder* holder = holderOf(db, false);
    return holder ? int(holder->entries.size()) : 0;
}

StatementCache::Statement::Statement(Statement&& other) noexcept : m_entry(std::move(other.m_entry)) {}

StatementCache::Statement& StatementCache::Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        if (m_entry) {
            m_entry->query.finish();
            m_entry->busy = false;
        }
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

StatementCache::Statement::~Statement()
{
    if (!m_entry)
        return;
    // Releases the rows (and, on PostgreSQL, the connection for the next statement).
    m_entry->query.finish();
    m_entry->busy = false;
}

QSqlQuery& StatementCache::Statement::query()
{
    return m_entry->query;
}

QSqlQuery& StatementCache::Statement::run(const QVariantList& values)
{
    QSqlQuery& q = m_entry->query;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw EDatabaseError(messageOf(q.lastError()));
    return q;
}

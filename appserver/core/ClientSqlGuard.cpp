/*
 * Confines one client SQL statement to the rights and companies of its session. checkText() judges
 * the text alone; the constructor then arms the connection and the destructor disarms it. On
 * SQLite the limits are an authorizer, a progress handler and temporary views and triggers for the
 * company scope; on the other engine they are settings local to a transaction, which is rolled
 * back unless commit() is called. The SQLite callbacks share m_state with the guard and leave
 * there why they stopped a statement, from which explain() makes the client's message.
 */
#include "appserver/core/ClientSqlGuard.h"

#include "appserver/core/Database.h"
#include "appserver/core/Logging.h"
#include "appserver/core/SqlText.h"
#include "appserver/schema/SchemaDescription.h"
#include "appserver/schema/SqlDialect.h"
#include "platform/core/Exception.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

// The message of the SQLite scope triggers, recognised by explain().
constexpr const char* kOutsideScope = "tarvel: company outside the session";

// A null name does not match. SQLite passes null for arguments that an action does not use.
bool startsWithNoCase(const char* s, const char* prefix)
{
    return s && sqlite3_strnicmp(s, prefix, int(strlen(prefix))) == 0;
}

// SV_APPLY, where the apply journal keeps its answers, falls under the first prefix, and SQLite's
// own catalog sqlite_master under the second.
bool forbiddenTable(const char* table)
{
    return startsWithNoCase(table, "SV_") || startsWithNoCase(table, "sqlite_");
}

// Keeps the first reason only, so later refusals in the same guard do not replace the one
// explain() shows.
int deny(ClientSqlGuard::State* st, QString why)
{
    if (st->denial.isEmpty())
        st->denial = std::move(why);
    return SQLITE_DENY;
}

// companyTables stays unset when the guard has no scope, and then no table counts as kept per
// company.
bool isCompanyTable(const ClientSqlGuard::State* st, const char* table)
{
    return st->companyTables && table && st->companyTables->contains(QString::fromUtf8(table), Qt::CaseInsensitive);
}

bool isMain(const char* dbName)
{
    return dbName && sqlite3_stricmp(dbName, "main") == 0;
}

// SQLite calls this while it prepares a statement, once for each thing the statement would touch.
// What a1 and a2 hold depends on the action: table and column for a read, the table for an insert
// or delete, and the function name in a2 for a function. trigger names the innermost trigger or
// view the access comes from, and is null when the statement's own text makes it.
int authorize(void* ctx, int action, const char* a1, const char* a2, const char* dbName, const char* trigger)
{
    auto* st = static_cast<ClientSqlGuard::State*>(ctx);
    const bool read = st->mode == ClientSqlGuard::Mode::Read;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        // Tested on the table before any column: a query such as SELECT count(*) names a table
        // without reading a particular column.
        if (forbiddenTable(a1))
            return deny(st, QStringLiteral("Access to table %1 is not allowed").arg(QString::fromUtf8(a1)));
        if (a1 && a2 && SchemaDescription::isSecretColumn(QString::fromUtf8(a1), QString::fromUtf8(a2)))
            return deny(st, QStringLiteral("Column %2 of table %1 is not readable").arg(QString::fromUtf8(a1), QString::fromUtf8(a2)));
        // A table kept per company is read through the scope's view (or inside its
        // triggers), or as the one table an UPDATE or DELETE writes.
        if (!trigger && isMain(dbName) && isCompanyTable(st, a1)
            && !(st->targetReadable && st->writeTarget.compare(QString::fromUtf8(a1), Qt::CaseInsensitive) == 0))
            return deny(st, QStringLiteral("Table %1 is read only through the session's companies: name it without a schema, "
                                           "and a table a statement changes only once")
                                .arg(QString::fromUtf8(a1)));
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (forbiddenTable(a1))
            return deny(st, QStringLiteral("Access to table %1 is not allowed").arg(QString::fromUtf8(a1)));
        if (read)
            return deny(st, QStringLiteral("Only statements that read may open a dataset"));
        // Looks at the table alone and not at trigger, so a write that another table's trigger
        // makes in a company table is refused too.
        if (isCompanyTable(st, a1) && st->writeTarget.compare(QString::fromUtf8(a1), Qt::CaseInsensitive) != 0)
            return deny(st, QStringLiteral("Table %1 is changed only by a statement that names it as its target").arg(QString::fromUtf8(a1)));
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (sqlite3_stricmp(a2, "load_extension") == 0 || sqlite3_stricmp(a2, "readfile") == 0
            || sqlite3_stricmp(a2, "writefile") == 0 || sqlite3_stricmp(a2, "fts3_tokenizer") == 0)
            return deny(st, QStringLiteral("Function %1 is not allowed").arg(QString::fromUtf8(a2)));
        return SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return deny(st, QStringLiteral("ATTACH and DETACH are not allowed"));
    case SQLITE_PRAGMA:
        return deny(st, QStringLiteral("PRAGMA is not allowed"));
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return deny(st, QStringLiteral("Transaction control is not allowed"));
    // Action codes not named above end here as well, so an action is permitted only by adding a
    // case for it.
    default:
        // Schema changes (CREATE, DROP, ALTER, REINDEX, ANALYZE, virtual tables).
        return deny(st, QStringLiteral("Statements that change the schema are not allowed"));
    }
}

// A non-zero result makes SQLite interrupt the running statement. A timeout of 0 or less means no
// limit. timedOut is set so that explain() can tell this interruption from other errors.
int progress(void* ctx)
{
    auto* st = static_cast<ClientSqlGuard::State*>(ctx);
    if (st->timeoutMs > 0 && st->clock.elapsed() > st->timeoutMs) {
        st->timedOut = true;
        return 1;
    }
    return 0;
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
}

} // namespace

void ClientSqlGuard::checkText(const SqlText& text, Mode mode)
{
    if (text.hasMultipleStatements())
        throw EAccessDenied(QStringLiteral("Only one SQL statement is allowed per call"));
    const QString& k = text.leadingKeyword();
    // WITH can also introduce an INSERT, UPDATE or DELETE, which the leading keyword does not
    // show. Under restricted rights in Read mode the authorizer or the read-only transaction
    // refuses such a statement.
    const bool readKeyword = k == QLatin1String("SELECT") || k == QLatin1String("WITH") || k == QLatin1String("VALUES");
    const bool writeKeyword = k == QLatin1String("INSERT") || k == QLatin1String("UPDATE") || k == QLatin1String("DELETE");
    if (k.isEmpty())
        throw EDatabaseError(QStringLiteral("The SQL statement is empty"));
    if (!(readKeyword || (mode == Mode::Write && writeKeyword)))
        throw EAccessDenied(QStringLiteral("%1 statements are not allowed here").arg(k));
    // Functions that change the session's role or settings mid-statement, or reach files
    // and other databases, whatever rights the statement runs with.
    // Functions that run a query given as text would run one this check never saw; large
    // objects are storage outside the suite's tables.
    static const char* const kForbidden[] = {
        "set_config", "pg_read_file", "pg_read_binary_file", "pg_ls_dir", "pg_stat_file", "dblink", "dblink_exec",
        "load_extension", "query_to_xml", "query_to_xmlschema", "query_to_xml_and_xmlschema", "cursor_to_xml",
        "cursor_to_xmlschema", "ts_stat", "ts_rewrite", "lo_import", "lo_export", "lo_from_bytea", "lo_create", "lo_creat",
        "lo_put", "lo_get", "lo_open", "lo_close", "lo_unlink", "lo_truncate", "lo_truncate64", "lo_lseek", "lo_lseek64",
        "lowrite", "loread"};
    // Runs for both modes and both engines, whatever the keyword was.
    for (const char* f : kForbidden)
        if (text.mentions(QString::fromLatin1(f)))
            throw EAccessDenied(QStringLiteral("Function %1 is not allowed").arg(QLatin1String(f)));
    // A Unicode-escaped name or string (U&"..." or U&'...') could spell any of them.
    if (text.hasUnicodeEscapes())
        throw EAccessDenied(QStringLiteral("Unicode-escaped names and strings (U&) are not allowed"));
}

namespace {
// "1,2,3": the companies as the policies and views read them (numbers only).
QString companyList(const QVector<int>& scope)
{
    QStringList parts;
    for (int c : scope)
        parts << QString::number(c);
    return parts.join(u',');
}

// A table name of the schema description, for statements the guard writes itself.
QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}
} // namespace

// An unqualified name resolves to the temp schema before main, so a temporary view with a table's
// name stands in for it and shows only the rows in scope. The table being written cannot be hidden
// that way, because the change has to reach the real one; it gets temporary triggers instead.
// authorize() closes the remaining way, naming main directly.
void ClientSqlGuard::scopeSqlite(const QVector<int>& scope, const SqlText& text)
{
    // Static, so that the pointer kept in m_state stays valid and the list is built once.
    static const QStringList tables = SchemaDescription::standard().companyTableNames();
    m_state.companyTables = &tables;
    const QString& keyword = text.leadingKeyword();
    // A write led by WITH does not count here. Its writeTarget stays empty, so authorize() refuses
    // any change it makes to a company table.
    const bool writes = m_state.mode == Mode::Write
                        && (keyword == QLatin1String("INSERT") || keyword == QLatin1String("UPDATE") || keyword == QLatin1String("DELETE"));
    if (writes) {
        const QString target = text.writeTarget();
        // Stores the schema's own spelling; a target that is not kept per company leaves
        // writeTarget empty. UPDATE T SET X = 1 WHERE Y = 2 names T once and may read it, while
        // DELETE FROM T WHERE ID IN (SELECT ID FROM T) names it twice and may not. An INSERT never
        // may.
        for (const QString& t : tables)
            if (t.compare(target, Qt::CaseInsensitive) == 0)
                m_state.writeTarget = t;
        // Its other mentions would read the table itself, outside the scope.
        m_state.targetReadable = !m_state.writeTarget.isEmpty() && keyword != QLatin1String("INSERT")
                                 && text.occurrences(m_state.writeTarget) == 1;
    }
    // SQLite accepts an empty list: with no companies IN () matches no row and NOT IN () matches
    // every row, so nothing is shown and nothing may be written.
    const QString in = QStringLiteral("IN (%1)").arg(companyList(scope));
    const QString column = QLatin1String(SchemaDescription::kCompanyColumn);
    auto run = [&](const QString& sql) {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            throw EDatabaseError(QStringLiteral("The company scope could not be set up: %1").arg(q.lastError().text()));
    };
    try {
        // Only tables the text mentions get a view, which keeps the setup of each statement small.
        for (const QString& t : tables) {
            if (!text.mentions(t) || t == m_state.writeTarget)
                continue;
            // A view left on the connection by an earlier guard, when its drop failed, would make
            // the CREATE fail.
            run(QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(quoted(t)));
            run(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM main.%1 WHERE %2 %3").arg(quoted(t), column, in));
            // Noted only once created, in the form that dropScopeObjects() puts after DROP.
            m_scopeObjects << QStringLiteral("VIEW temp.") + quoted(t);
        }
        if (!m_state.writeTarget.isEmpty()) {
            const QString t = quoted(m_state.writeTarget);
            const QString list = companyList(scope);
            // NULL needs its own test, because NULL NOT IN (1,2) yields NULL rather than true and
            // such a row would slip through as if it were inside.
            auto outside = [&](const char* row) {
                return QStringLiteral("%1.%2 IS NULL OR %1.%2 NOT IN (%3)").arg(QLatin1String(row), column, list);
            };
            const QString moved = QStringLiteral("RAISE(ABORT, '%1')").arg(QLatin1String(kOutsideScope));
            // RAISE(IGNORE) skips the row silently and RAISE(ABORT) fails the statement. With
            // scope 1,2 an UPDATE passes over a row of company 3 as if it were not there, but
            // moving a row from company 1 to 3 is an error. The OLD test comes first, so a foreign
            // row is skipped even when the new company is outside too.
            const QString steps[][2] = {
                {QStringLiteral("INSERT"), QStringLiteral("SELECT %1 WHERE %2").arg(moved, outside("NEW"))},
                {QStringLiteral("UPDATE"), QStringLiteral("SELECT CASE WHEN %1 THEN RAISE(IGNORE) WHEN %2 THEN %3 END")
                                               .arg(outside("OLD"), outside("NEW"), moved)},
                {QStringLiteral("DELETE"), QStringLiteral("SELECT RAISE(IGNORE) WHERE %1").arg(outside("OLD"))},
            };
            for (const auto& step : steps) {
                const QString name = QStringLiteral("\"tarvel_scope_%1_%2\"").arg(step[0].toLower(), m_state.writeTarget);
                run(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(name));
                // A temporary trigger may stand on a table of main, yet it exists for this
                // connection only, so other sessions' writes are not affected.
                run(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON main.%3 BEGIN %4; END").arg(name, step[0], t, step[1]));
                m_scopeObjects << QStringLiteral("TRIGGER temp.") + name;
            }
        }
    } catch (...) {
        // This runs inside the constructor, and a constructor that throws gets no destructor call,
        // so the objects made so far have to be dropped here.
        dropScopeObjects();
        throw;
    }
}

// Failures are logged and not thrown, because this runs in the destructor and while another
// exception is being handled. The authorizer must be off by now, since it refuses DROP.
void ClientSqlGuard::dropScopeObjects()
{
    for (const QString& object : std::as_const(m_scopeObjects)) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("DROP ") + object))
            qCWarning(lcCore) << "cannot drop the company scope's" << object << ":" << q.lastError().text();
    }
    m_scopeObjects.clear();
}

ClientSqlGuard::ClientSqlGuard(Database& database, QSqlDatabase& db, Mode mode, bool restricted, const QVector<int>* scope,
                               const SqlText* text)
    : m_db(db)
{
    // The views alone do not hold a scope: without the authorizer a statement could read main's
    // table directly, and without the text it is unknown which tables to cover.
    if (scope && (!restricted || !text))
        throw EDatabaseError(QStringLiteral("A company scope needs the restricted rights and the statement"));
    m_state.mode = mode;
    m_state.timeoutMs = database.config().statementTimeoutMs;
    // Starts before the setup, so on SQLite the time limit covers the whole life of the guard and
    // not each statement anew.
    m_state.clock.start();
    if (database.engine() == Database::Engine::Sqlite) {
        const QVariant h = db.driver()->handle();
        // The type name is checked before the cast below, which reads the variant's bytes as a
        // sqlite3 pointer.
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            throw EDatabaseError(QStringLiteral("No SQLite handle on the connection"));
        m_sqlite = *static_cast<sqlite3* const*>(h.constData());
        // Has to come before the authorizer is installed, which would refuse the guard's own
        // CREATE and DROP statements.
        if (scope)
            scopeSqlite(*scope, *text);
        if (restricted)
            sqlite3_set_authorizer(m_sqlite, authorize, &m_state);
        // Set with or without restricted rights. SQLite calls progress() about every 4000 virtual
        // machine instructions, so a timeout is noticed at the next such step and a very short
        // statement may end without any check.
        sqlite3_progress_handler(m_sqlite, 4000, progress, &m_state);
        // No transaction is opened on SQLite, so commit() and rollback() do nothing there and the
        // caller keeps its own.
        return;
    }
    // SET LOCAL lasts until the transaction ends, so the role, scope and timeout cannot stay
    // behind on the connection for the next user of it.
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    m_inTransaction = true;
    try {
        if (mode == Mode::Read)
            exec(db, QStringLiteral("SET TRANSACTION READ ONLY"));
        if (restricted) {
            exec(db, QStringLiteral("SET LOCAL ROLE %1").arg(database.dialect().quoteIdentifier(database.clientRole())));
            // The policies of the tables kept per company read it; "*": every company.
            exec(db, QStringLiteral("SET LOCAL %1 = '%2'")
                         .arg(QLatin1String(Database::kScopeSetting), scope ? companyList(*scope) : QStringLiteral("*")));
        }
        // PostgreSQL reads 0 as no timeout, and a negative setting becomes 0, the same meaning
        // that progress() gives these values.
        exec(db, QStringLiteral("SET LOCAL statement_timeout = %1").arg(qMax(0, m_state.timeoutMs)));
    } catch (...) {
        // The destructor will not run after this throw, so the transaction has to be ended here.
        db.rollback();
        m_inTransaction = false;
        throw;
    }
}

ClientSqlGuard::~ClientSqlGuard()
{
    if (m_sqlite) {
        // Both hooks go before the objects are dropped: the authorizer would refuse the drops, and
        // an expired clock could interrupt them. Both also hold a pointer to m_state, which ends
        // with this guard.
        sqlite3_set_authorizer(m_sqlite, nullptr, nullptr);
        sqlite3_progress_handler(m_sqlite, 0, nullptr, nullptr);
        dropScopeObjects();
    }
    // Reached with the flag still set by reads and by writes whose caller left early, for example
    // through an exception.
    if (m_inTransaction)
        m_db.rollback();
}

void ClientSqlGuard::commit()
{
    if (m_inTransaction) {
        // Cleared before the attempt, so the destructor does not roll back a transaction whose
        // commit has already been tried.
        m_inTransaction = false;
        if (!m_db.commit())
            throw EDatabaseError(m_db.lastError().text());
    }
}

void ClientSqlGuard::rollback()
{
    if (m_inTransaction) {
        m_inTransaction = false;
        m_db.rollback();
    }
}

int ClientSqlGuard::rowsAffected(const QSqlQuery& q) const
{
    // The scope's triggers leave rows of other companies alone: they are not counted.
    return q.numRowsAffected();
}

// Goes from the most specific cause to the least: a company outside the scope, the timeout, a
// refusal by authorize(), and otherwise the database's own text. timedOut and denial are set only
// by the SQLite callbacks, so a PostgreSQL timeout keeps the server's wording.
QString ClientSqlGuard::explain(const QString& databaseMessage) const
{
    if (databaseMessage.contains(QLatin1String(kOutsideScope)) || databaseMessage.contains(QLatin1String("row-level security")))
        return QStringLiteral("A row may not be written in a company outside the session's companies");
    if (m_state.timedOut)
        return QStringLiteral("The statement took longer than %1 ms and was cancelled").arg(m_state.timeoutMs);
    if (!m_state.denial.isEmpty())
        return m_state.denial;
    return databaseMessage;
}

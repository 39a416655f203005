#include "appserver/core/ClientSqlGuard.h"

#include "appserver/core/Database.h"
#include "appserver/core/Logging.h"
#include "appserver/core/SqlText.h"
#include "appserver/schema/SqlDialect.h"
#include "platform/core/Exception.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

bool startsWithNoCase(const char* s, const char* prefix)
{
    return s && sqlite3_strnicmp(s, prefix, int(strlen(prefix))) == 0;
}

bool forbiddenTable(const char* table)
{
    return startsWithNoCase(table, "SV_") || startsWithNoCase(table, "sqlite_");
}

int deny(ClientSqlGuard::State* st, QString why)
{
    if (st->denial.isEmpty())
        st->denial = std::move(why);
    return SQLITE_DENY;
}

int authorize(void* ctx, int action, const char* a1, const char* a2, const char* /*dbName*/, const char* /*trigger*/)
{
    auto* st = static_cast<ClientSqlGuard::State*>(ctx);
    const bool read = st->mode == ClientSqlGuard::Mode::Read;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        if (forbiddenTable(a1))
            return deny(st, QStringLiteral("Access to table %1 is not allowed").arg(QString::fromUtf8(a1)));
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (forbiddenTable(a1))
            return deny(st, QStringLiteral("Access to table %1 is not allowed").arg(QString::fromUtf8(a1)));
        if (read)
            return deny(st, QStringLiteral("Only statements that read may open a dataset"));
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
    default:
        // Schema changes (CREATE, DROP, ALTER, REINDEX, ANALYZE, virtual tables).
        return deny(st, QStringLiteral("Statements that change the schema are not allowed"));
    }
}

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
    for (const char* f : kForbidden)
        if (text.mentions(QString::fromLatin1(f)))
            throw EAccessDenied(QStringLiteral("Function %1 is not allowed").arg(QLatin1String(f)));
    // An identifier written with Unicode escapes (U&"...") could spell any of them.
    static const QRegularExpression escapedIdentifier(QStringLiteral("U&\\s*\""), QRegularExpression::CaseInsensitiveOption);
    if (escapedIdentifier.match(text.positionalSql()).hasMatch())
        throw EAccessDenied(QStringLiteral("Identifiers with Unicode escapes (U&\"...\") are not allowed"));
}

ClientSqlGuard::ClientSqlGuard(Database& database, QSqlDatabase& db, Mode mode, bool restricted) : m_db(db)
{
    m_state.mode = mode;
    m_state.timeoutMs = database.config().statementTimeoutMs;
    m_state.clock.start();
    if (database.engine() == Database::Engine::Sqlite) {
        const QVariant h = db.driver()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            throw EDatabaseError(QStringLiteral("No SQLite handle on the connection"));
        m_sqlite = *static_cast<sqlite3* const*>(h.constData());
        if (restricted)
            sqlite3_set_authorizer(m_sqlite, authorize, &m_state);
        sqlite3_progress_handler(m_sqlite, 4000, progress, &m_state);
        return;
    }
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    m_inTransaction = true;
    try {
        if (mode == Mode::Read)
            exec(db, QStringLiteral("SET TRANSACTION READ ONLY"));
        if (restricted)
            exec(db, QStringLiteral("SET LOCAL ROLE %1").arg(database.dialect().quoteIdentifier(database.clientRole())));
        exec(db, QStringLiteral("SET LOCAL statement_timeout = %1").arg(qMax(0, m_state.timeoutMs)));
    } catch (...) {
        db.rollback();
        m_inTransaction = false;
        throw;
    }
}

ClientSqlGuard::~ClientSqlGuard()
{
    if (m_sqlite) {
        sqlite3_set_authorizer(m_sqlite, nullptr, nullptr);
        sqlite3_progress_handler(m_sqlite, 0, nullptr, nullptr);
    }
    if (m_inTransaction)
        m_db.rollback();
}

void ClientSqlGuard::commit()
{
    if (m_inTransaction) {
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

QString ClientSqlGuard::explain(const QString& databaseMessage) const
{
    if (m_state.timedOut)
        return QStringLiteral("The statement took longer than %1 ms and was cancelled").arg(m_state.timeoutMs);
    if (!m_state.denial.isEmpty())
        return m_state.denial;
    return databaseMessage;
}

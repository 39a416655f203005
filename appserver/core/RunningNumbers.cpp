#include "appserver/core/RunningNumbers.h"
#include "appserver/core/PgHandle.h"

#include "appserver/core/StatementCache.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace {
// The statement run with the values; its rows are read through query() while it lives.
StatementCache::Statement run(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    StatementCache::Statement st = StatementCache::prepare(db, sql);
    st.run(values);
    return st;
}

// Whether the PostgreSQL connection is outside any transaction block.
bool idle(const QSqlDatabase& db)
{
    PGconn* conn = pgHandle(db);
    return conn && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

QString whereScope(const QStringList& scope)
{
    QStringList parts;
    for (const QString& c : scope)
        parts << c + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}
} // namespace

RunningNumbers::RunningNumbers(QSqlDatabase& db) : m_db(db), m_postgres(db.driverName() == QLatin1String("QPSQL")) {}

int RunningNumbers::nextForCompany(int company, const QString& table, const QString& column)
{
    return advance(company, table, column, 1, 0);
}

int RunningNumbers::reserveForCompany(int company, const QString& table, const QString& column, int count, qint64 floor)
{
    const QString name = table.toUpper();
    count = qMax(count, 1);
    if (!m_postgres) {
        SqlTransactionGuard tx(m_db, QStringLiteral("BEGIN IMMEDIATE"));
        const int first = advance(company, table, column, count, floor);
        tx.commit();
        return first;
    }
    // One statement on its own (autocommit): the counter row is locked only while it runs.
    // A statement that waited for another one's advance reads the counter as that one left it.
    // Its commit does not wait for the disk (synchronous_commit off for this transaction
    // only), or the row would stay locked through every flush and inserts into one company
    // would queue behind each other's. Nothing is lost by it: a row carrying the number is
    // committed later on the same write-ahead log, and flushing that commit flushes the
    // advance before it; a crash can only undo an advance whose number no stored row has.
    // Called inside a transaction after all, the advance is part of it and commits with it.
    const QString noWait = idle(m_db) ? QStringLiteral(", set_config('synchronous_commit', 'off', true)") : QString();
    for (int attempt = 0; attempt < 2; ++attempt) {
        StatementCache::Statement st = run(m_db,
                          QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = GREATEST(RMT_MAXI, COALESCE((SELECT MAX(%1) FROM %2 "
                                         "WHERE COD_EMPR = ?), 0), ?) + ? WHERE COD_EMPR = ? AND UPPER(NOM_TABL) = ? "
                                         "RETURNING RMT_MAXI%3")
                              .arg(column, table, noWait),
                          {company, floor, count, company, name});
        QSqlQuery& q = st.query();
        if (q.next()) {
            const qint64 last = q.value(0).toLongLong();
            if (last > std::numeric_limits<qint32>::max())
                throw EDatabaseError(QStringLiteral("The running number of %1.%2 is exhausted").arg(table, column));
            return int(last - count + 1);
        }
        run(m_db, QStringLiteral("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (?, ?, 0) ON CONFLICT DO NOTHING"),
            {company, name});
    }
    throw EDatabaseError(QStringLiteral("The counter of %1 in company %2 cannot be created").arg(table).arg(company));
}

int RunningNumbers::advance(int company, const QString& table, const QString& column, int count, qint64 floor)
{
    const QString name = table.toUpper();
    auto counterRow = [&] {
        return run(m_db,
                   QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = ? AND UPPER(NOM_TABL) = ?")
                       + (m_postgres ? QStringLiteral(" FOR UPDATE") : QString()),
                   {company, name});
    };
    StatementCache::Statement counterStatement = counterRow();
    if (!counterStatement.query().next()) {
        run(m_db,
            m_postgres ? QStringLiteral("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (?, ?, 0) ON CONFLICT DO NOTHING")
                       : QStringLiteral("INSERT OR IGNORE INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (?, ?, 0)"),
            {company, name});
        counterStatement = counterRow();
        counterStatement.query().next();
    }
    const QSqlQuery& counter = counterStatement.query();
    const qint64 stored = counter.isValid() ? counter.value(0).toLongLong() : 0;
    StatementCache::Statement highestStatement =
        run(m_db, QStringLiteral("SELECT MAX(%1) FROM %2 WHERE COD_EMPR = ?").arg(column, table), {company});
    QSqlQuery& highest = highestStatement.query();
    const qint64 inTable = highest.next() ? highest.value(0).toLongLong() : 0;
    const qint64 next = qMax(qMax(stored, inTable), floor) + 1;
    const qint64 last = next + qMax(count, 1) - 1;
    if (last > std::numeric_limits<qint32>::max())
        throw EDatabaseError(QStringLiteral("The running number of %1.%2 is exhausted").arg(table, column));
    run(m_db, QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = ? WHERE COD_EMPR = ? AND UPPER(NOM_TABL) = ?"), {last, company, name});
    return int(next);
}

int RunningNumbers::nextWithin(const QString& table, const QString& column, const QStringList& scope, const QVariantList& values,
                               const QString& parentTable)
{
    if (m_postgres && !parentTable.isEmpty())
        run(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 FOR UPDATE").arg(parentTable, whereScope(scope)), values);
    StatementCache::Statement st = run(m_db, QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3").arg(column, table, whereScope(scope)), values);
    QSqlQuery& highest = st.query();
    const qint64 next = (highest.next() ? highest.value(0).toLongLong() : 0) + 1;
    return int(next);
}

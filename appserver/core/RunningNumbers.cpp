#include "appserver/core/RunningNumbers.h"

#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw EDatabaseError(q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText());
    return q;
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
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery q = run(m_db,
                          QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = GREATEST(RMT_MAXI, COALESCE((SELECT MAX(%1) FROM %2 "
                                         "WHERE COD_EMPR = ?), 0), ?) + ? WHERE COD_EMPR = ? AND UPPER(NOM_TABL) = ? RETURNING RMT_MAXI")
                              .arg(column, table),
                          {company, floor, count, company, name});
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
    QSqlQuery counter = counterRow();
    if (!counter.next()) {
        run(m_db,
            m_postgres ? QStringLiteral("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (?, ?, 0) ON CONFLICT DO NOTHING")
                       : QStringLiteral("INSERT OR IGNORE INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (?, ?, 0)"),
            {company, name});
        counter = counterRow();
        counter.next();
    }
    const qint64 stored = counter.isValid() ? counter.value(0).toLongLong() : 0;
    QSqlQuery highest = run(m_db, QStringLiteral("SELECT MAX(%1) FROM %2 WHERE COD_EMPR = ?").arg(column, table), {company});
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
    QSqlQuery highest = run(m_db, QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3").arg(column, table, whereScope(scope)), values);
    const qint64 next = (highest.next() ? highest.value(0).toLongLong() : 0) + 1;
    return int(next);
}

/*
 * Collects converted values in one flat list and writes them as multi-row INSERT statements. add
 * triggers a write whenever a batch is full, and flush writes the shorter remainder, so rows added
 * after the last full batch reach the database only through flush. The connection and the dialect
 * are held by reference and must outlive the inserter.
 */
#include "appserver/schema/BulkInserter.h"

#include "platform/core/Exception.h"

#include <QSqlError>

namespace {

// Two columns and three rows give "(?,?),(?,?),(?,?)" after VALUES.
QString insertSql(const QString& table, const QStringList& columns, int rows)
{
    QString one = QStringLiteral("(");
    for (int i = 0; i < columns.size(); ++i)
        one += i ? QStringLiteral(",?") : QStringLiteral("?");
    one += u')';
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(u',')
                  + QStringLiteral(") VALUES ");
    sql.reserve(sql.size() + rows * (one.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += u',';
        sql += one;
    }
    return sql;
}

} // namespace

BulkInserter::BulkInserter(QSqlDatabase& db, const SqlDialect& dialect, const TableDesc& table, QStringList columns,
                           int rowsPerStatement)
    : m_db(db), m_dialect(dialect), m_table(table.name), m_columns(columns.isEmpty() ? table.columnNames() : columns),
      m_full(db)
{
    for (const QString& c : m_columns) {
        const ColumnDesc* cd = table.column(c);
        if (!cd)
            throw EDatabaseError(QStringLiteral("La tabla %1 no tiene la columna %2").arg(table.name, c));
        m_types << cd->type;
    }
    // Keeps a statement below the dialect's parameter limit: with a limit of 2100 and 10 columns,
    // (2100 - 1) / 10 allows 209 rows. At least one row is written per statement, however wide the
    // table.
    const int byParams = qMax(1, (dialect.maxBoundParameters() - 1) / int(m_columns.size()));
    m_batch = qBound(1, rowsPerStatement > 0 ? rowsPerStatement : dialect.preferredInsertRows(), byParams);
    m_pending.reserve(m_batch * m_columns.size());
}

void BulkInserter::add(const QVariantList& values)
{
    // Checked before anything is appended, so m_pending keeps holding whole rows.
    if (values.size() != m_columns.size())
        throw EDatabaseError(QStringLiteral("%1: se esperaban %2 valores y llegaron %3")
                                 .arg(m_table).arg(m_columns.size()).arg(values.size()));
    for (int i = 0; i < values.size(); ++i)
        m_pending << m_dialect.bindValue(m_types[i], values[i]);
    if (++m_pendingRows == m_batch)
        write(m_batch);
}

void BulkInserter::flush()
{
    if (m_pendingRows)
        write(m_pendingRows);
}

void BulkInserter::write(int rows)
{
    QSqlQuery partial(m_db);
    QSqlQuery* q = &m_full;
    // Full batches share one statement, prepared at the first of them. A remainder has fewer
    // placeholders and needs SQL of its own.
    if (rows == m_batch) {
        if (!m_fullPrepared) {
            if (!m_full.prepare(insertSql(m_table, m_columns, rows)))
                throw EDatabaseError(QStringLiteral("%1: %2").arg(m_table, m_full.lastError().text()));
            m_fullPrepared = true;
        }
    } else {
        q = &partial;
        if (!partial.prepare(insertSql(m_table, m_columns, rows)))
            throw EDatabaseError(QStringLiteral("%1: %2").arg(m_table, partial.lastError().text()));
    }
    for (int i = 0; i < m_pending.size(); ++i)
        q->bindValue(i, m_pending[i]);
    if (!q->exec())
        throw EDatabaseError(QStringLiteral("Error insertando en %1: %2").arg(m_table, q->lastError().text()));
    // Reached only after a successful exec, so rowsWritten never counts a failed batch.
    m_written += rows;
    m_pending.clear();
    m_pendingRows = 0;
}

#pragma once
// Multi-row prepared INSERTs into one table: rows are collected and written as
// "INSERT INTO T (cols) VALUES (?..),(?..),..." with the values bound, one statement per
// batch. Values are given in the order of the chosen columns and converted with the
// dialect's bindValue. Runs inside the caller's transaction; call flush() after the last row.
#include "appserver/schema/SqlDialect.h"

#include <QSqlQuery>

class BulkInserter {
public:
    // columns: a subset of the table's columns in the order values are given; empty = all.
    // rowsPerStatement: 0 = the dialect's preferred batch.
    BulkInserter(QSqlDatabase& db, const SqlDialect& dialect, const TableDesc& table, QStringList columns = {},
                 int rowsPerStatement = 0);
    void add(const QVariantList& values); // throws EDatabaseError on a wrong count or a failed write
    void flush();
    qint64 rowsWritten() const { return m_written; }

private:
    void write(int rows);

    QSqlDatabase& m_db;
    const SqlDialect& m_dialect;
    QString m_table;
    QStringList m_columns;
    QVector<FieldType> m_types;
    int m_batch;
    QVector<QVariant> m_pending;
    int m_pendingRows = 0;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    qint64 m_written = 0;
};

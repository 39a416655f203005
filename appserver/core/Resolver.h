#pragma once
// Applies a client dataset's delta to its provider's table in one transaction.
//  - Updates find their row by the key's original values and the original values of the
//    columns they write ("where changed"; a null original matches IS NULL); deletes by the
//    original of every column the client read. Fields without the in-where flag are not
//    compared. When no row matches, the row fails with "Record not found or changed by
//    another user" and carries the row as it is now (currentValues; empty when it is gone).
//  - Inserts get the numbers the provider assigns (the client sends 0); concurrent clients
//    never receive the same number. On PostgreSQL the per-company numbers are drawn before
//    the write, in a short transaction of their own (see RunningNumbers), so inserts into
//    one company do not wait for each other's commits; a row that fails or an apply that
//    rolls back leaves its numbers unused (a gap).
//  - A deleted row takes its dependent rows (TableDesc::dependents) with it.
//  - Every applied row comes back as stored (read again by its key).
//  - Errors are per row, with the database's message; maxErrors: -1 no limit, 0 any error
//    rolls everything back, n more than n errors roll everything back; otherwise the
//    applied rows are committed.
// With TARVEL_FAULT_ABORT_AFTER_ROWS=N in the environment the process aborts after N
// applied rows, before the commit (tests check that nothing is written then).
#include "appserver/core/ProviderDef.h"
#include "platform/db/DataPacket.h"

#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <functional>

class SqlDialect;
struct TableDesc;

// Work done in the apply's transaction besides the rows (the request journal).
struct ApplyHooks {
    // First thing in the transaction; an exception rolls everything back and passes on.
    std::function<void()> started;
    // Just before the commit, with the answer the apply gives.
    std::function<void(const ApplyResult&)> committing;
};

class Resolver {
public:
    Resolver(QSqlDatabase& db, const SqlDialect& dialect);

    // keyFields: the columns that identify a row (validated columns of table).
    ApplyResult apply(const TableDesc& table, const QStringList& keyFields, const QVector<NumberRule>& numbers,
                      const Delta& delta, int maxErrors, const ApplyHooks& hooks = {});

private:
    // Draws the per-company numbers of the delta's inserts, by (row, rule), into m_drawn.
    void drawNumbers(const TableDesc& table, const QVector<NumberRule>& numbers, const Delta& delta);
    void applyRow(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers, const Delta& delta,
                  int rowIndex, AppliedRow& out);
    QVariantList reread(const TableDesc& table, const QStringList& keys, const QVariantList& keyValues, const Delta& delta,
                        const QVariantList& fallback);
    void deleteDependents(const TableDesc& table, const Delta& delta, const DeltaRow& row);
    void plain(const QString& sql);
    void execRow(const QString& sql, const QVariantList& values, int* affected = nullptr);

    QSqlDatabase& m_db;
    const SqlDialect& m_dialect;
    QHash<QPair<int, int>, int> m_drawn; // (delta row, number rule) -> number drawn before the write
};

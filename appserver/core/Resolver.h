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
//  - Consecutive inserts that write the same columns and whose numbers the server draws
//    per company go in runs of up to kBatchRows rows: one INSERT per run (on PostgreSQL
//    from one array per column, so the statement stays small) and one read back (on
//    PostgreSQL the INSERT's RETURNING), in a savepoint per run instead of per row. A run
//    that fails is undone and applied again row by row, so errors stay per row. Per-row
//    savepoints, prepares and round trips made one apply cost about 0.7 ms a row on
//    PostgreSQL (and a counter row updated once per row made it quadratic).
//  - Errors are per row, with the database's message; maxErrors: -1 no limit, 0 any error
//    rolls everything back, n more than n errors roll everything back; otherwise the
//    applied rows are committed. A row goes alone in a savepoint only where an error does
//    not end the apply (maxErrors other than 0).
//  - The statements it writes itself are prepared once per connection (StatementCache):
//    a one-row apply is a handful of round trips, not three per statement.
// With TARVEL_FAULT_ABORT_AFTER_ROWS=N in the environment the process aborts after N
// applied rows, before the commit (tests check that nothing is written then).
#include "appserver/core/ProviderDef.h"
#include "appserver/core/StatementCache.h"
#include "platform/db/DataPacket.h"

#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <functional>
#include <vector>

class SqlDialect;
struct TableDesc;

// Work done in the apply's transaction besides the rows (the request journal).
struct ApplyHooks {
    // First thing in the transaction; an exception rolls everything back and passes on.
    std::function<void()> started;
    // Just before the commit, with the answer the apply gives.
    std::function<void(const ApplyResult&)> committing;
    // Asked before each row and before the commit: true rolls everything back and throws
    // ERemoteError (the server is stopping).
    std::function<bool()> cancelled;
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
    // The end of the run of inserts from row from that can go in one statement (from when
    // that row cannot): inserts that write the same columns, whose whole key is known once
    // the server has numbered them.
    int insertBatchEnd(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers, const Delta& delta,
                       int from) const;
    // Inserts rows [from, end) with one statement and reads them back with one, in a
    // savepoint of their own; false (everything undone) when any of it fails.
    bool applyInsertBatch(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers, const Delta& delta,
                          int from, int end, QVector<AppliedRow>& outs);
    void applyRow(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers, const Delta& delta,
                  int rowIndex, AppliedRow& out);
    QVariantList reread(const TableDesc& table, const QStringList& keys, const QVariantList& keyValues, const Delta& delta,
                        const QVariantList& fallback);
    void deleteDependents(const TableDesc& table, const Delta& delta, const DeltaRow& row);
    void plain(const QString& sql);
    void execRow(const QString& sql, const QVariantList& values, int* affected = nullptr);

    QSqlDatabase& m_db;
    const SqlDialect& m_dialect;
    // A run of inserts binds at most about this many values, and holds at most kBatchRows rows.
    static constexpr int kBatchParameters = 16000;
    static constexpr int kBatchRows = 500;
    QHash<QPair<int, int>, int> m_drawn; // (delta row, number rule) -> number drawn before the write
    bool m_rowSavepoints = true;         // each row alone in a savepoint (errors do not end the apply)
    // Statements that failed without a savepoint to go back to: freed with the resolver,
    // after its transaction rolled back.
    std::vector<StatementCache::Statement> m_failedStatements;
};

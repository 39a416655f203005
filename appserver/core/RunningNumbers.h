#pragma once
// The numbers the server hands out, inside the caller's write transaction.
//
// Per company (GN_CORMT): next = max(RMT_MAXI of the counter, MAX(column) of the
// company's rows) + 1, stored back as the counter, so a number never falls below what the
// table already holds. On PostgreSQL the counter row is locked (SELECT ... FOR UPDATE)
// until the transaction ends; SQLite's write transaction (BEGIN IMMEDIATE) holds the
// database lock. Either way two clients never get the same number.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class RunningNumbers {
public:
    explicit RunningNumbers(QSqlDatabase& db);

    // Table and column must be validated names (they are written into the statement).
    int nextForCompany(int company, const QString& table, const QString& column);
    // MAX(column) + 1 over the rows whose scope columns hold the given values; the row of
    // parentTable with the same scope is locked first (PostgreSQL).
    int nextWithin(const QString& table, const QString& column, const QStringList& scope, const QVariantList& values,
                   const QString& parentTable);

private:
    QSqlDatabase& m_db;
    bool m_postgres;
};

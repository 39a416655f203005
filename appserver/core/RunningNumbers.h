#pragma once
// The numbers the server hands out.
//
// Per company (GN_CORMT): next = max(RMT_MAXI of the counter, MAX(column) of the
// company's rows) + 1, stored back as the counter, so a number never falls below what the
// table already holds. On PostgreSQL the counter row is locked (SELECT ... FOR UPDATE)
// while it is advanced; SQLite's write transaction (BEGIN IMMEDIATE) holds the database
// lock. Either way two clients never get the same number.
//
// reserveForCompany draws numbers apart from the caller's write (on PostgreSQL one
// statement of its own, on SQLite a short transaction), so the counter row is locked only
// while it advances and inserts into one company do not queue behind each
// other's commits; a number drawn for a row that then fails is never handed out again (a
// gap). nextForCompany draws inside the caller's write transaction (on SQLite, where the
// write holds the whole database until its commit anyway).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class RunningNumbers {
public:
    explicit RunningNumbers(QSqlDatabase& db);

    // Table and column must be validated names (they are written into the statement).
    int nextForCompany(int company, const QString& table, const QString& column);
    // The first of count consecutive numbers, above floor too, drawn and committed on their
    // own: call it outside any transaction of the connection.
    int reserveForCompany(int company, const QString& table, const QString& column, int count, qint64 floor = 0);
    // Numbers are drawn apart from the write on this connection's engine (PostgreSQL).
    static bool drawsApart(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QPSQL"); }
    // MAX(column) + 1 over the rows whose scope columns hold the given values; the row of
    // parentTable with the same scope is locked first (PostgreSQL).
    int nextWithin(const QString& table, const QString& column, const QStringList& scope, const QVariantList& values,
                   const QString& parentTable);

private:
    int advance(int company, const QString& table, const QString& column, int count, qint64 floor);

    QSqlDatabase& m_db;
    bool m_postgres;
};

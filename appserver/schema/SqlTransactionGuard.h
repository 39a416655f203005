#pragma once
// Transaction on a connection that rolls back unless committed: every write path of the
// schema, seeding and generation code runs under one.
//
//   SqlTransactionGuard tx(db);        // or SqlTransactionGuard tx(db, dialect.beginWriteSql())
//   ... statements ...
//   tx.commit();                       // throws EDatabaseError when the commit fails
#include <QSqlDatabase>

class SqlTransactionGuard {
public:
    // Starts with QSqlDatabase::transaction(); throws EDatabaseError when it cannot.
    explicit SqlTransactionGuard(QSqlDatabase& db);
    // Starts with the given statement (e.g. "BEGIN IMMEDIATE"); commit and rollback go through
    // the driver as usual.
    SqlTransactionGuard(QSqlDatabase& db, const QString& beginStatement);
    ~SqlTransactionGuard();
    SqlTransactionGuard(const SqlTransactionGuard&) = delete;
    SqlTransactionGuard& operator=(const SqlTransactionGuard&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    QSqlDatabase& m_db;
    bool m_active = false;
    bool m_manual = false;
};

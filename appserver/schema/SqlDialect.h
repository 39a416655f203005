#pragma once
// What differs between the engines the server runs on: column types, DDL, quoting, how to
// ask whether a table exists, how values of a column type are bound. One subclass per
// engine (SqliteDialect, PostgresDialect); both are stateless and shared.
//
//   const SqlDialect& d = SqlDialect::forDatabase(db);   // by the connection's driver
//   for (const QString& sql : d.createTableStatements(*table)) ...
//   query.addBindValue(d.bindValue(FieldType::DateTime, someQDateTime));
#include "appserver/schema/TableDesc.h"

#include <QSqlDatabase>

class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    static const SqlDialect& sqlite();
    static const SqlDialect& postgres();
    // nullptr for a driver without a dialect.
    static const SqlDialect* forDriver(const QString& driverName);
    // Throws EDatabaseError for a driver without a dialect.
    static const SqlDialect& forDatabase(const QSqlDatabase& db);

    virtual QString name() const = 0;       // "SQLite", "PostgreSQL"
    virtual QString driverName() const = 0; // "QSQLITE", "QPSQL"
    virtual QString engineCode() const = 0; // "SQLITE", "PG"

    // Column type as written in CREATE TABLE.
    virtual QString columnType(const ColumnDesc& column) const = 0;
    // "CREATE TABLE IF NOT EXISTS ..." followed by "CREATE [UNIQUE] INDEX IF NOT EXISTS ...".
    // Names are written unquoted: every name of the description is a plain identifier, and
    // unquoted names let the suite's statements use any letter case (PostgreSQL folds them).
    QStringList createTableStatements(const TableDesc& table) const;
    QString createTableSql(const TableDesc& table) const;
    QString createIndexSql(const TableDesc& table, const IndexDesc& index) const;

    // Double-quoted identifier with embedded quotes doubled.
    QString quoteIdentifier(QStringView name) const;
    // True when the table exists in the connection's current schema (case-insensitive).
    virtual bool tableExists(QSqlDatabase& db, const QString& table) const = 0;
    // Statement that starts a transaction which takes the write lock at once ("BEGIN
    // IMMEDIATE" on SQLite); numbering and counters use it so two writers never interleave.
    virtual QString beginWriteSql() const = 0;
    // Statements run first inside the transaction that creates the schema or the demo data:
    // servers starting together over one database then do it one after the other (the write
    // transaction already serialises them on SQLite), and "already exists" notices stay quiet.
    virtual QStringList schemaPreambleSql() const { return {}; }

    // The value to bind for a column of the given type: date-times become wall-clock text
    // (sqltime::fromWall), dates "YYYY-MM-DD", booleans 0/1 on SQLite; invalid or null
    // variants become a null of the column's type; other values pass through.
    virtual QVariant bindValue(FieldType type, const QVariant& value) const;
    // A condition that holds when the column still has the value bound to its one "?"
    // (the resolver's check that nobody changed a row since the client read it).
    virtual QString sameValueCondition(const ColumnDesc& column) const { return column.name + QStringLiteral(" = ?"); }
    // Literal for a DEFAULT clause (constants of the description only).
    QString defaultLiteral(const ColumnDesc& column) const;

    // Most host parameters one statement may carry (multi-row inserts stay below it).
    virtual int maxBoundParameters() const = 0;
    // Rows per multi-row INSERT that write fastest: a round trip per statement dominates on a
    // server engine, while SQLite looks bound parameters up by position in linear time.
    virtual int preferredInsertRows() const = 0;
};

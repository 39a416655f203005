#pragma once
// SQLite: declared types chosen for their affinity and for what Qt's QSQLITE reports
// (INTEGER, SMALLINT and BIGINT → integer affinity; DOUBLE → real; VARCHAR(n)/CHAR(n)/TEXT →
// text; BLOB). Date-times are TEXT "YYYY-MM-DD HH:MM:SS.zzz" under the declared type
// DATETIME, dates "YYYY-MM-DD" under DATE: readers recognise them by the declared type and
// parse them without any time-zone work.
#include "appserver/schema/SqlDialect.h"

class SqliteDialect final : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    QString engineCode() const override { return QStringLiteral("SQLITE"); }
    QString columnType(const ColumnDesc& column) const override;
    bool tableExists(QSqlDatabase& db, const QString& table) const override;
    QString beginWriteSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QVariant bindValue(FieldType type, const QVariant& value) const override;
    // Date-time text written by other tools may lack the milliseconds or the time.
    QString sameValueCondition(const ColumnDesc& column) const override;
    int preferredInsertRows() const override { return 8; }
    int maxBoundParameters() const override { return 32766; }
};

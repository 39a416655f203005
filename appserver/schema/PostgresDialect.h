#pragma once
// PostgreSQL: SMALLINT/INTEGER/BIGINT, DOUBLE PRECISION, NUMERIC(19,4) for currency,
// VARCHAR(n) (also for fixed text: CHAR(n) would pad values with blanks and make key
// comparisons against text parameters fail), TEXT, BYTEA, and date-times as
// `timestamp(3) without time zone` (wall-clock values, milliseconds as the suite keeps them).
#include "appserver/schema/SqlDialect.h"

class PostgresDialect final : public SqlDialect {
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString driverName() const override { return QStringLiteral("QPSQL"); }
    QString engineCode() const override { return QStringLiteral("PG"); }
    QString columnType(const ColumnDesc& column) const override;
    bool tableExists(QSqlDatabase& db, const QString& table) const override;
    QString beginWriteSql() const override { return QStringLiteral("BEGIN"); }
    QStringList schemaPreambleSql() const override
    {
        return {QStringLiteral("SELECT pg_advisory_xact_lock(727001)"), QStringLiteral("SET LOCAL client_min_messages = warning")};
    }
    int preferredInsertRows() const override { return 500; }
    int maxBoundParameters() const override { return 65535; }
};

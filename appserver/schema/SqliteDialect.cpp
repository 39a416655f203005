/*
 * Supplies SQLite's column types, table lookup, boolean binding and date comparison, and hands the
 * remaining types to SqlDialect.
 */
#include "appserver/schema/SqliteDialect.h"

#include "platform/core/Variant.h"

#include <QSqlQuery>

// SQLite does not enforce the lengths written here; they serve readers of the declared type.
// Unknown falls out of the switch to TEXT.
QString SqliteDialect::columnType(const ColumnDesc& c) const
{
    switch (c.type) {
    case FieldType::String:
        return QStringLiteral("VARCHAR(%1)").arg(c.size);
    case FieldType::FixedChar:
        return QStringLiteral("CHAR(%1)").arg(c.size);
    case FieldType::Smallint:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Largeint:
        return QStringLiteral("BIGINT");
    case FieldType::Float:
        return QStringLiteral("DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("NUMERIC(19,4)");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Memo:
    case FieldType::WideMemo:
        return QStringLiteral("TEXT");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    case FieldType::Unknown:
        break;
    }
    return QStringLiteral("TEXT");
}

bool SqliteDialect::tableExists(QSqlDatabase& db, const QString& table) const
{
    QSqlQuery q(db);
    // NOCASE is needed because sqlite_master keeps the spelling used at creation. A failed query
    // also gives false.
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

QVariant SqliteDialect::bindValue(FieldType type, const QVariant& value) const
{
    // A null boolean skips this and becomes a typed null in the base method.
    if (type == FieldType::Boolean && !var::isNullOrEmpty(value))
        return value.toBool() ? 1 : 0;
    return SqlDialect::bindValue(type, value);
}

QString SqliteDialect::sameValueCondition(const ColumnDesc& column) const
{
    // Compares moments, not text: "2024-03-05" equals "2024-03-05 00:00:00.000". Text that
    // julianday cannot read gives NULL, so the condition does not hold.
    if (column.type == FieldType::DateTime || column.type == FieldType::Date)
        return QStringLiteral("julianday(%1) = julianday(?)").arg(column.name);
    return SqlDialect::sameValueCondition(column);
}

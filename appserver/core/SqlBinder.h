#pragma once
// Turns client values into what the engines bind: date-times as wall-clock text, dates
// at midnight, booleans as the engine stores them. Values are always bound, never spliced.
#include "platform/db/DataPacket.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

class SqlDialect;

class SqlBinder {
public:
    explicit SqlBinder(const SqlDialect& dialect) : m_dialect(dialect) {}

    // The value to bind for a column of the given type (Unknown: by the value's own kind).
    QVariant prepare(FieldType type, const QVariant& value) const;
    // Values for named placeholders (in statement order) from the request's parameters,
    // matched without regard to case; a placeholder without a parameter binds null.
    QVariantList byName(const QStringList& placeholders, const ParamValues& params) const;
    // Values for placeholders bound by position: distinct names in order of first
    // occurrence take the values in order; every occurrence of a name gets its value.
    // Throws EDatabaseError when fewer values than distinct placeholders are given.
    QVariantList byPosition(const QStringList& placeholders, const QVariantList& values) const;

    static void bindAll(QSqlQuery& q, const QVariantList& values);
    // Prepares, binds by position and runs a forward-only statement; throws EDatabaseError
    // with the driver's text when it fails.
    static QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values);

private:
    const SqlDialect& m_dialect;
};

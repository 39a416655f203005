/*
 * Translates field types to and from their names through one table, sorts them into groups, and
 * picks a field type for a Qt value type. Lookups that find nothing return a fallback, Unknown or
 * -1, instead of failing.
 */
#include "platform/db/FieldType.h"

#include <QMetaType>

namespace {
struct TypeName {
    FieldType type;
    const char* name;
};
// Both directions read this table, so a new FieldType needs a row here; without one its name comes
// out as "unknown" and does not read back.
constexpr TypeName kNames[] = {
    {FieldType::Unknown, "unknown"},   {FieldType::String, "string"},     {FieldType::FixedChar, "fixedchar"},
    {FieldType::Smallint, "smallint"}, {FieldType::Integer, "integer"},   {FieldType::Largeint, "largeint"},
    {FieldType::Float, "float"},       {FieldType::Currency, "currency"}, {FieldType::Boolean, "boolean"},
    {FieldType::Date, "date"},         {FieldType::Time, "time"},         {FieldType::DateTime, "datetime"},
    {FieldType::Memo, "memo"},         {FieldType::WideMemo, "widememo"}, {FieldType::Blob, "blob"},
};
} // namespace

QString fieldTypeName(FieldType t)
{
    for (const auto& n : kNames)
        if (n.type == t)
            return QString::fromLatin1(n.name);
    return QStringLiteral("unknown");
}

FieldType fieldTypeFromName(const QString& name)
{
    // Case is ignored, so "WideMemo" gives the same type as "widememo".
    for (const auto& n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.type;
    return FieldType::Unknown;
}

bool isTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo || t == FieldType::WideMemo;
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::Smallint || t == FieldType::Integer || t == FieldType::Largeint;
}

bool isFloatType(FieldType t) { return t == FieldType::Float || t == FieldType::Currency; }

bool isDateTimeType(FieldType t) { return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime; }

int indexOfField(const FieldDefs& defs, QStringView name)
{
    // With duplicate names, or names differing only in case, the first one wins.
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

FieldType fieldTypeOfMetaType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::Char:
    case QMetaType::SChar:
    // Unsigned 8-bit values reach 255 and still fit a signed 16-bit field.
    case QMetaType::UChar:
    case QMetaType::Short:
        return FieldType::Smallint;
    // Reaches 65535, beyond the 32767 of a Smallint, hence the 32-bit type.
    case QMetaType::UShort:
    case QMetaType::Int:
        return FieldType::Integer;
    // Reaches 4294967295, more than a signed 32-bit field holds. Long is grouped here because its
    // width depends on the platform.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::Largeint;
    case QMetaType::Float:
    // Currency is never chosen here, since a double does not tell an amount from any other number.
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

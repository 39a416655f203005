/*
 * Holds a parameter's type, value and bound flag and packs them into a ParamValue. The typed
 * setters go through set, which replaces the type, while setValue infers one only as long as it is
 * Unknown. The getters convert the stored variant on each read and do not consult the data type.
 */
#include "platform/db/TParam.h"

#include "platform/core/Variant.h"

namespace {
FieldType typeOfValue(const QVariant& v)
{
    switch (var::kind(v)) {
    case var::Kind::Boolean:
        return FieldType::Boolean;
    case var::Kind::ShortInt:
    case var::Kind::Byte:
    case var::Kind::SmallInt:
        return FieldType::Smallint;
    // An unsigned 16-bit value such as 65535 does not fit a Smallint, so it takes the next wider
    // type.
    case var::Kind::Word:
    case var::Kind::Integer:
        return FieldType::Integer;
    case var::Kind::LongWord:
    case var::Kind::Int64:
    case var::Kind::UInt64:
        return FieldType::Largeint;
    case var::Kind::Single:
    case var::Kind::Double:
        return FieldType::Float;
    case var::Kind::Date:
        // One kind covers dates, times and date-times, so the variant's own type has to tell them
        // apart.
        if (v.typeId() == QMetaType::QDate)
            return FieldType::Date;
        if (v.typeId() == QMetaType::QTime)
            return FieldType::Time;
        return FieldType::DateTime;
    case var::Kind::Text:
        return FieldType::String;
    case var::Kind::Other:
        return v.typeId() == QMetaType::QByteArray ? FieldType::Blob : FieldType::Unknown;
    default:
        return FieldType::Unknown;
    }
}
} // namespace

// An empty and a null variant both come out as var::null(), so callers meet one form of null.
QVariant TParam::value() const { return var::isNullOrEmpty(m_value) ? var::null() : m_value; }

void TParam::setValue(const QVariant& v)
{
    // A null leaves the type open for a later value. Once fixed it stays: after setAsInteger(5),
    // setValue with a text keeps Integer and stores the text unconverted.
    if (m_dataType == FieldType::Unknown && !var::isNullOrEmpty(v))
        m_dataType = typeOfValue(v);
    m_value = v;
    m_bound = true;
}

bool TParam::isNull() const { return var::isNullOrEmpty(m_value); }

void TParam::clear()
{
    // The type survives, and the null counts as a given value.
    m_value = var::null();
    m_bound = true;
}

void TParam::set(FieldType type, const QVariant& v)
{
    m_dataType = type;
    m_value = v;
    m_bound = true;
}

QString TParam::asString() const { return var::toString(m_value); }
void TParam::setAsString(const QString& v) { set(FieldType::String, QVariant(v)); }
int TParam::asInteger() const { return var::toInt(m_value); }
void TParam::setAsInteger(int v) { set(FieldType::Integer, QVariant(v)); }
void TParam::setAsSmallInt(int v) { set(FieldType::Smallint, QVariant(v)); }
qint64 TParam::asLargeInt() const { return var::toInt64(m_value); }
void TParam::setAsLargeInt(qint64 v) { set(FieldType::Largeint, QVariant(qlonglong(v))); }
double TParam::asFloat() const { return var::toDouble(m_value); }
void TParam::setAsFloat(double v) { set(FieldType::Float, QVariant(v)); }
void TParam::setAsCurrency(double v) { set(FieldType::Currency, QVariant(v)); }
QDateTime TParam::asDateTime() const { return var::toDateTime(m_value); }
// An invalid date-time becomes a null that still carries the DateTime type.
void TParam::setAsDateTime(const QDateTime& v) { set(FieldType::DateTime, v.isValid() ? QVariant(v) : var::null()); }
void TParam::setAsDate(const QDate& v) { set(FieldType::Date, v.isValid() ? QVariant(v) : var::null()); }
bool TParam::asBoolean() const { return var::toBool(m_value); }
void TParam::setAsBoolean(bool v) { set(FieldType::Boolean, QVariant(v)); }

void TParam::assignValue(const TParam& other)
{
    m_dataType = other.m_dataType;
    m_value = other.m_value;
    // Copying from a parameter that was never set makes this one unbound again.
    m_bound = other.m_bound;
}

ParamValue TParam::toParamValue() const { return ParamValue{m_name, m_dataType, value()}; }

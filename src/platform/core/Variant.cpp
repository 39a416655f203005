/*
 * Reads numbers, texts and dates out of loosely typed QVariants and compares them by value. kind()
 * reduces Qt's type ids to a smaller set, which decides how a value is handled. Numeric
 * conversions and mixed comparisons pass through Number, which keeps integers exact and holds the
 * rest as double. A conversion that finds no suitable value returns the caller's default; for
 * arrays, at() throws where value() gives a default.
 */
#include "platform/core/Variant.h"

#include "platform/core/Exception.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace var {

// Goes by the stored type alone, not by the content: a null QString is still Text and an invalid
// QDate still Date. Types not listed become Other.
Kind kind(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return Kind::Empty;
    case QMetaType::Nullptr:
        return Kind::Null;
    case QMetaType::Bool:
        return Kind::Boolean;
    case QMetaType::Char: // plain char is signed on the platforms we build for
    case QMetaType::SChar:
        return Kind::ShortInt;
    case QMetaType::UChar:
        return Kind::Byte;
    case QMetaType::Short:
        return Kind::SmallInt;
    case QMetaType::UShort:
        return Kind::Word;
    case QMetaType::Int:
        return Kind::Integer;
    case QMetaType::UInt:
        return Kind::LongWord;
    case QMetaType::Long:
        // long has 4 bytes on 64-bit Windows and 8 on 64-bit Linux, so its kind follows the
        // platform.
        return sizeof(long) == 4 ? Kind::Integer : Kind::Int64;
    case QMetaType::ULong:
        return sizeof(unsigned long) == 4 ? Kind::LongWord : Kind::UInt64;
    case QMetaType::LongLong:
        return Kind::Int64;
    case QMetaType::ULongLong:
        return Kind::UInt64;
    case QMetaType::Float:
        return Kind::Single;
    case QMetaType::Double:
        return Kind::Double;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::QString:
    case QMetaType::QChar:
        return Kind::Text;
    case QMetaType::QVariantList:
        return Kind::Array;
    default:
        return Kind::Other;
    }
}

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Empty: return "Empty";
    case Kind::Null: return "Null";
    case Kind::Boolean: return "Boolean";
    case Kind::ShortInt: return "ShortInt";
    case Kind::Byte: return "Byte";
    case Kind::SmallInt: return "SmallInt";
    case Kind::Word: return "Word";
    case Kind::Integer: return "Integer";
    case Kind::LongWord: return "LongWord";
    case Kind::Int64: return "Int64";
    case Kind::UInt64: return "UInt64";
    case Kind::Single: return "Single";
    case Kind::Double: return "Double";
    case Kind::Date: return "Date";
    case Kind::Text: return "Text";
    case Kind::Array: return "Array";
    case Kind::Other: return "Other";
    }
    return "Other";
}

// Boolean is not an integer kind here, although numberOf() turns it into 0 or 1.
bool isIntegerKind(const QVariant& v)
{
    switch (kind(v)) {
    case Kind::ShortInt:
    case Kind::Byte:
    case Kind::SmallInt:
    case Kind::Word:
    case Kind::Integer:
    case Kind::LongWord:
    case Kind::Int64:
    case Kind::UInt64:
        return true;
    default:
        return false;
    }
}

bool isFloatKind(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isTextKind(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar;
}

bool isDateTimeKind(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QTime;
}

namespace {

// A number held by a variant: integers exactly, everything else as double.
struct Number {
    // isInteger selects i or u instead of d. isUnsigned selects u and is set only for values above
    // the qint64 range; numbersEqual() relies on this.
    bool isInteger = false;
    bool isUnsigned = false;
    qint64 i = 0;
    quint64 u = 0;
    double d = 0.0;

    double asDouble() const { return isInteger ? (isUnsigned ? double(u) : double(i)) : d; }
};

// Tries signed, unsigned and then double, so whole numbers keep all their digits: "12" lands in i,
// "18446744073709551615" in u and "1.5" in d. The C locale makes the point the decimal separator
// whatever the workstation's settings.
std::optional<Number> numberOfText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QLocale c = QLocale::c();
    bool ok = false;
    Number n;
    n.i = c.toLongLong(t, &ok);
    if (ok) {
        n.isInteger = true;
        return n;
    }
    n.u = c.toULongLong(t, &ok);
    if (ok) {
        n.isInteger = n.isUnsigned = true;
        return n;
    }
    n.d = c.toDouble(t, &ok);
    if (ok && std::isfinite(n.d))
        return n;
    return std::nullopt;
}

std::optional<Number> numberOf(const QVariant& v)
{
    Number n;
    switch (kind(v)) {
    case Kind::Boolean:
        n.isInteger = true;
        n.i = v.toBool() ? 1 : 0;
        return n;
    case Kind::ShortInt:
    case Kind::Byte:
    case Kind::SmallInt:
    case Kind::Word:
    case Kind::Integer:
    case Kind::LongWord:
    case Kind::Int64:
        n.isInteger = true;
        n.i = v.toLongLong();
        return n;
    case Kind::UInt64:
        n.isInteger = n.isUnsigned = true;
        n.u = v.toULongLong();
        // A value that fits is stored as signed, so 5 has the same form whether it came from a
        // UInt64 or an Integer.
        if (n.u <= quint64(std::numeric_limits<qint64>::max())) {
            n.isUnsigned = false;
            n.i = qint64(n.u);
        }
        return n;
    case Kind::Single:
    case Kind::Double:
        n.d = v.toDouble();
        if (!std::isfinite(n.d))
            return std::nullopt;
        return n;
    case Kind::Text:
        return numberOfText(v.toString());
    default:
        // Empty, Null, dates, arrays and other types hold no number, so the conversions give their
        // default.
        return std::nullopt;
    }
}

std::optional<qint64> integerOf(const QVariant& v)
{
    const auto n = numberOf(v);
    if (!n)
        return std::nullopt;
    if (n->isInteger) {
        // Still unsigned means above the qint64 range, so there is no signed value to return.
        if (n->isUnsigned)
            return std::nullopt;
        return n->i;
    }
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(n->d);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        return std::nullopt;
    return qint64(r);
}

} // namespace

// A number outside the int range gives the default and is not wrapped: 3000000000 returns
// defaultValue.
int toInt(const QVariant& v, int defaultValue)
{
    const auto i = integerOf(v);
    if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max())
        return defaultValue;
    return int(*i);
}

qint64 toInt64(const QVariant& v, qint64 defaultValue)
{
    return integerOf(v).value_or(defaultValue);
}

double toDouble(const QVariant& v, double defaultValue)
{
    const auto n = numberOf(v);
    return n ? n->asDouble() : defaultValue;
}

bool toBool(const QVariant& v, bool defaultValue)
{
    // The words come first because numberOf() knows only digits. Other texts go on as numbers, so
    // "2" is true, while "yes" gives the default.
    if (kind(v) == Kind::Text) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0)
            return false;
    }
    const auto n = numberOf(v);
    return n ? n->asDouble() != 0.0 : defaultValue;
}

QString toString(const QVariant& v, const QString& defaultValue)
{
    switch (kind(v)) {
    case Kind::Empty:
    case Kind::Null:
    case Kind::Array:
    case Kind::Other:
        return defaultValue;
    case Kind::Text:
        return v.toString();
    case Kind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Single:
    case Kind::Double:
        // 7 and 15 digits are what the two types hold reliably, which hides binary rounding: 0.1 +
        // 0.2 is written as "0.3".
        return QLocale::c().toString(v.toDouble(), 'g', v.typeId() == QMetaType::Float ? 7 : 15);
    case Kind::Date:
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        if (v.typeId() == QMetaType::QTime)
            return v.toTime().toString(Qt::ISODateWithMs);
        {
            // Wall clock as written, whatever offset the QDateTime carries (no zone suffix).
            const QDateTime dt = v.toDateTime();
            // An invalid date and time gives an empty text, not defaultValue.
            if (!dt.isValid())
                return QString();
            return dt.date().toString(Qt::ISODate) + u'T' + dt.time().toString(Qt::ISODateWithMs);
        }
    default:
        return v.toString();
    }
}

QDateTime toDateTime(const QVariant& v, const QDateTime& defaultValue)
{
    // Switches on the type id because kind() puts QDate, QTime and QDateTime together, while a
    // time without a date has to give the default here.
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? dt : defaultValue;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : defaultValue;
    }
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid()) {
            // A text with only a date stands for midnight of that day, as a QDate does above.
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        return dt.isValid() ? dt : defaultValue;
    }
    default:
        return defaultValue;
    }
}

QDate toDate(const QVariant& v, const QDate& defaultValue)
{
    // Accepts the same types and texts as toDateTime() and drops the time of day.
    const QDateTime dt = toDateTime(v);
    return dt.isValid() ? dt.date() : defaultValue;
}

qsizetype count(const QVariant& v)
{
    if (!isArray(v))
        return 0;
    // The cast is valid only after the isArray() check; it reads the size without copying the
    // list.
    return static_cast<const QVariantList*>(v.constData())->size();
}

QVariant at(const QVariantList& list, qsizetype i)
{
    // For an empty list every index fails and the message shows the range [0..-1].
    if (i < 0 || i >= list.size())
        throw EVariantBadIndexError(QStringLiteral("Variant array index %1 out of bounds [0..%2]").arg(i).arg(list.size() - 1));
    return list.at(i);
}

QVariant at(const QVariant& v, qsizetype i)
{
    if (!isArray(v))
        throw EVariantError(QStringLiteral("Variant of kind %1 is not an array").arg(QLatin1String(kindName(kind(v)))));
    return at(*static_cast<const QVariantList*>(v.constData()), i);
}

QVariant value(const QVariantList& list, qsizetype i, const QVariant& defaultValue)
{
    // A negative index gives the default too; it does not count from the end.
    return i >= 0 && i < list.size() ? list.at(i) : defaultValue;
}

QVariant value(const QVariant& v, qsizetype i, const QVariant& defaultValue)
{
    if (!isArray(v))
        return defaultValue;
    return value(*static_cast<const QVariantList*>(v.constData()), i, defaultValue);
}

namespace {

bool numbersEqual(const Number& a, const Number& b)
{
    if (a.isInteger && b.isInteger) {
        // An unsigned value lies above the qint64 range, so it can equal only another unsigned
        // one. When both are, u holds the two values.
        if (a.isUnsigned || b.isUnsigned)
            return a.isUnsigned == b.isUnsigned && a.u == b.u;
        return a.i == b.i;
    }
    // At least one side is a double, so 2 equals 2.0 but not 2.5.
    return a.asDouble() == b.asDouble();
}

} // namespace

bool equals(const QVariant& a, const QVariant& b)
{
    const Kind ka = kind(a);
    const Kind kb = kind(b);
    // Empty equals only Empty and Null only Null; neither equals 0 or an empty text.
    if (ka == Kind::Empty || kb == Kind::Empty || ka == Kind::Null || kb == Kind::Null)
        return ka == kb;
    // Arrays match when they have the same length and equal elements, nested arrays included.
    // Elements follow the rules of this function, so a list holding 1 equals a list holding 1.0.
    if (ka == Kind::Array || kb == Kind::Array) {
        if (ka != kb)
            return false;
        const auto& la = *static_cast<const QVariantList*>(a.constData());
        const auto& lb = *static_cast<const QVariantList*>(b.constData());
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!equals(la.at(i), lb.at(i)))
                return false;
        return true;
    }
    // Two texts are compared exactly, with case: "1" and "1.0" differ, though each of them equals
    // the number 1.
    if (ka == Kind::Text && kb == Kind::Text)
        return a.toString() == b.toString();
    // A date never equals a text or a number. A QDate equals a QDateTime at midnight of that day,
    // and a QTime equals only another QTime.
    if (ka == Kind::Date || kb == Kind::Date) {
        if (ka != kb)
            return false;
        if (a.typeId() == QMetaType::QTime || b.typeId() == QMetaType::QTime)
            return a.typeId() == b.typeId() && a.toTime() == b.toTime();
        return toDateTime(a) == toDateTime(b);
    }
    const bool numericA = isNumericKind(a) || ka == Kind::Boolean;
    const bool numericB = isNumericKind(b) || kb == Kind::Boolean;
    // A Boolean counts as 0 or 1 here, so true equals 1 and the text "1", but not the text "True",
    // which holds no number.
    if ((numericA && (numericB || kb == Kind::Text)) || (numericB && ka == Kind::Text)) {
        const auto na = numberOf(a);
        const auto nb = numberOf(b);
        // Without a number on both sides the result is false, so a NaN does not equal even itself.
        return na && nb && numbersEqual(*na, *nb);
    }
    // Pairs with a value of kind Other are left to QVariant's own comparison.
    return a == b;
}

} // namespace var

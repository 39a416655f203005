#pragma once
// Variant helpers over QVariant.
//  - "empty" (unassigned) is an invalid QVariant: QVariant().
//  - "null" is a QVariant holding std::nullptr_t: var::null(). Database nulls are null.
//  - a variant array is a QVariantList.
// QVariant::isNull() is true for both and must not be used to tell them apart.
//
// The suite tells the numeric kinds apart by width and sign (a 16-bit value is not a
// 32-bit one); var::kind() gives that distinction. Currency amounts travel as doubles.
//
//     QVariantList args = var::array(QStringLiteral("KBiZelcu"), qint16(3), var::null());
//     int company = var::toInt(var::at(args, 1));        // 3
//     QString s = var::toString(var::value(args, 9));     // "" (index 9 is out of bounds)
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstddef>
#include <utility>

namespace var {

inline QVariant empty() { return QVariant(); }
inline QVariant null() { return QVariant::fromValue(nullptr); }

inline bool isEmpty(const QVariant& v) { return !v.isValid(); }
inline bool isNull(const QVariant& v) { return v.typeId() == QMetaType::Nullptr; }
// Empty or null: no value at all.
inline bool isNullOrEmpty(const QVariant& v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }
inline bool isArray(const QVariant& v) { return v.typeId() == QMetaType::QVariantList; }

// The kind of value a variant holds, as the suite's variant types distinguish them.
enum class Kind {
    Empty,
    Null,
    Boolean,
    ShortInt, // signed 8-bit
    Byte,     // unsigned 8-bit
    SmallInt, // signed 16-bit
    Word,     // unsigned 16-bit
    Integer,  // signed 32-bit
    LongWord, // unsigned 32-bit
    Int64,
    UInt64,
    Single,
    Double,
    Date, // date, time or date-time
    Text,
    Array,
    Other, // blobs and anything else
};

Kind kind(const QVariant& v);
const char* kindName(Kind k);

// Integer kinds (signed and unsigned 8..64-bit) and float kinds (float, double).
bool isIntegerKind(const QVariant& v);
bool isFloatKind(const QVariant& v);
inline bool isNumericKind(const QVariant& v) { return isIntegerKind(v) || isFloatKind(v); }
bool isTextKind(const QVariant& v);
bool isDateTimeKind(const QVariant& v);

// Safe conversions: empty, null and values that do not convert give the default.
// Texts are trimmed and read in the C locale ("12", " 3.5 "); floats convert to integers
// rounded to the nearest (halves to even), out-of-range values give the default;
// booleans give 1/0. Dates do not convert to numbers.
int toInt(const QVariant& v, int defaultValue = 0);
qint64 toInt64(const QVariant& v, qint64 defaultValue = 0);
double toDouble(const QVariant& v, double defaultValue = 0.0);
// Booleans, numbers (non-zero is true), and the texts "true"/"false", "S"/"N", "1"/"0"
// (any case).
bool toBool(const QVariant& v, bool defaultValue = false);
// Text of any scalar: numbers in the C locale, dates in ISO form; empty, null, arrays and
// blobs give the default.
QString toString(const QVariant& v, const QString& defaultValue = QString());
// Date-times from dates, date-times and ISO texts; a date gives its midnight.
QDateTime toDateTime(const QVariant& v, const QDateTime& defaultValue = QDateTime());
QDate toDate(const QVariant& v, const QDate& defaultValue = QDate());

// Variant value of a C++ value: texts become QString, nullptr becomes null, a QVariant
// stays as it is.
inline QVariant from(const QVariant& v) { return v; }
inline QVariant from(std::nullptr_t) { return null(); }
inline QVariant from(const char* s) { return QVariant(QString::fromUtf8(s)); }
inline QVariant from(const QString& s) { return QVariant(s); }
template <typename T>
QVariant from(const T& value) { return QVariant::fromValue(value); }

// Builds a variant array from the arguments (the suite's VarArrayOf).
template <typename... Args>
QVariantList array(Args&&... args) { return QVariantList{from(std::forward<Args>(args))...}; }

// Number of elements of a variant array; 0 for anything else.
qsizetype count(const QVariant& v);
// Highest index of a variant array (count - 1); -1 for anything else.
inline qsizetype highBound(const QVariant& v) { return count(v) - 1; }
// Element i of a variant array; throws EVariantBadIndexError outside the bounds and
// EVariantError when v is not an array.
QVariant at(const QVariant& v, qsizetype i);
QVariant at(const QVariantList& list, qsizetype i);
// Element i, or defaultValue when v is not an array or i is outside its bounds.
QVariant value(const QVariant& v, qsizetype i, const QVariant& defaultValue = QVariant());
QVariant value(const QVariantList& list, qsizetype i, const QVariant& defaultValue = QVariant());

// Value comparison across kinds: empty equals only empty and null only null; numbers
// compare by value whatever their width; a text and a number compare as numbers when the
// text reads as one; dates compare by the moment; arrays element by element; texts
// exactly (case matters).
bool equals(const QVariant& a, const QVariant& b);

} // namespace var

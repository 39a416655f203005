/*
 * Converts, checks and formats the value of a single dataset field. A write runs from setValue()
 * through convert() and OnValidate to the dataset's writeValue(), so the dataset receives either
 * null or a value already in the field's type. The typed getters first try the column store of the
 * active record and otherwise convert what value() returns. While OnValidate runs, m_validating
 * and m_pending turn both routes to the value awaiting the write. Text has its own pair of paths:
 * parseText() reads it and formatValue() builds it, both under the current FormatSettings.
 */
#include "platform/db/TField.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/core/WallClock.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/NumberFormat.h"
#include "platform/db/TDataSet.h"
#include "platform/db/WallDateTimeCache.h"


#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace {
// Day 0 of the float form of dates, where whole days count from here and the fraction is the part
// of the day. It is also the date given to a bare time that must become a date and time.
const QDate kDateTimeEpoch(1899, 12, 30);

QString typeNameOfVariant(const QVariant& v) { return QString::fromLatin1(var::kindName(var::kind(v))); }
} // namespace

TField::TField(FieldType type, int size) : m_dataType(type), m_size(size) {}

TField::~TField() = default;

void TField::setLookupDataSet(TDataSet* ds) { m_lookupDataSet = ds; }

void TField::lookupDataSetFreed()
{
    if (m_dataSet)
        m_dataSet->lookupDataSetFreed(this);
}

void TField::setFieldName(const QString& name)
{
    // Asked before the member changes, so an exception from it leaves the old name in place.
    // setSize() and setFieldKind() keep the same order. A field without a dataset can be changed
    // freely.
    if (m_dataSet)
        m_dataSet->checkInactive();
    m_fieldName = name;
}

void TField::setSize(int size)
{
    if (m_dataSet)
        m_dataSet->checkInactive();
    m_size = size;
}

void TField::setFieldKind(FieldKind kind)
{
    if (m_dataSet)
        m_dataSet->checkInactive();
    m_fieldKind = kind;
}

int TField::displayWidth() const
{
    // A stored width of zero or more wins. Otherwise a text field of size 30 is 30 wide, and a
    // field that is not text or has no positive size gets 10.
    if (m_displayWidth >= 0)
        return m_displayWidth;
    return isTextType(m_dataType) && m_size > 0 ? m_size : 10;
}

void TField::setDisplayLabel(const QString& label)
{
    if (m_displayLabel == label)
        return;
    m_displayLabel = label;
    // Sent after the label is stored, so whoever reacts to the event reads the new one. An
    // unchanged label has already returned above and causes no event.
    if (m_dataSet && m_dataSet->active())
        m_dataSet->dataEvent(DataEvent::LayoutChange);
}

void TField::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (m_dataSet && m_dataSet->active())
        m_dataSet->dataEvent(DataEvent::LayoutChange);
}

QVariant TField::value() const
{
    // An OnValidate handler sees the new value through the usual getters, although the dataset has
    // not received it yet.
    if (m_validating)
        return m_pending;
    if (!m_dataSet)
        return var::null();
    return m_dataSet->readValue(this);
}

// Lets the getters read the typed column without going through a QVariant. Null sends them to
// value() instead, which is needed during validation because the store does not hold the pending
// value yet. Callers use row only when the result is not null.
const RowStore* TField::directStore(int* row) const
{
    if (m_column < 0 || m_validating || !m_dataSet)
        return nullptr;
    return m_dataSet->activeRecordStore(row);
}

bool TField::isNull() const
{
    // Repeats the tests of directStore() because the two reasons for a missing store differ here.
    // If the dataset has none for the active record, the field is null; if the field has no column
    // or is being validated, value() must decide.
    if (m_column >= 0 && !m_validating && m_dataSet) {
        int row = 0;
        const RowStore* s = m_dataSet->activeRecordStore(&row);
        return !s || s->isNull(row, m_column);
    }
    return var::isNullOrEmpty(value());
}

void TField::setValue(const QVariant& v)
{
    if (!m_dataSet)
        throw EDatabaseError(QCoreApplication::translate("TField", "Field '%1' has no dataset").arg(displayName()));
    // Comes before the conversion, so if this check throws, no text is parsed and OnValidate does
    // not run.
    m_dataSet->checkWritable(this);
    assignTyped(convert(v));
}

QVariant TField::convert(const QVariant& v) const
{
    if (var::isNullOrEmpty(v))
        return var::null();
    // Text of blanks only clears a number, date or yes/no field instead of failing to parse. Text
    // and Blob fields skip this test, since blanks can be real content there.
    if (v.typeId() == QMetaType::QString && !isTextType(m_dataType) && m_dataType != FieldType::Blob) {
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return var::null();
        return parseText(s);
    }
    return convertValue(v);
}

// Expects a value that convert() has already brought to the field's type, or null, and a dataset
// that is set; neither is checked here.
void TField::assignTyped(const QVariant& typed)
{
    if (OnValidate) {
        m_validating = true;
        m_pending = typed;
        try {
            OnValidate(this);
        } catch (...) {
            // Without this reset value() would go on returning the rejected value. The exception
            // then passes to the caller, and writeValue() is not reached.
            m_validating = false;
            m_pending = QVariant();
            throw;
        }
        m_validating = false;
        m_pending = QVariant();
    }
    m_dataSet->writeValue(this, typed);
}

// Throws on every call, so callers go on after it as if the value were in range. The limits come
// in as text and appear in the message unchanged.
void TField::rangeError(const QString& shown, const QString& min, const QString& max) const
{
    throw EDatabaseError(QCoreApplication::translate("TField", "%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                             .arg(shown, displayName(), min, max));
}

// Ends in a throw whatever the kind, and parseText() depends on that, as it has no return after
// these calls.
void TField::invalidValue(ValueKind kind, const QString& text) const
{
    QString message;
    switch (kind) {
    case ValueKind::Integer:
        message = QCoreApplication::translate("TField", "'%1' is not a valid integer for field '%2'");
        break;
    case ValueKind::Number:
        message = QCoreApplication::translate("TField", "'%1' is not a valid number for field '%2'");
        break;
    case ValueKind::Boolean:
        message = QCoreApplication::translate("TField", "'%1' is not a valid yes/no value for field '%2'");
        break;
    }
    throw EDatabaseError(message.arg(text, displayName()));
}

// Returns the message with %1 and %2 still open; parseText() fills in the typed text and the field
// name.
QString TField::dateTimeMessage(const QString& text)
{
    // A date typed without a time reads as a date to whoever typed it.
    return text.contains(QLatin1Char(':')) ? QCoreApplication::translate("TField", "'%1' is not a valid date and time for field '%2'")
                                           : QCoreApplication::translate("TField", "'%1' is not a valid date for field '%2'");
}

// Gives the field another caption for the life of the scope. The destructor puts the previous one
// back, also when an exception leaves the block. Scopes on one field can nest, because each
// remembers the caption it found. A null field makes the scope do nothing; any other field must
// outlive it.
TField::CaptionScope::CaptionScope(TField* field, const QString& caption) : m_field(field)
{
    if (!m_field)
        return;
    m_previous = m_field->m_caption;
    m_field->m_caption = caption;
}

TField::CaptionScope::~CaptionScope()
{
    if (m_field)
        m_field->m_caption = m_previous;
}

// Adds the time as a positive fraction even before the epoch: 1900-01-01 06:00 gives 2.25 and
// 1899-12-29 06:00 gives -1 + 0.25 = -0.75. An invalid input gives 0, the same as midnight on the
// epoch day.
double TField::toDateTimeFloat(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0;
    return double(kDateTimeEpoch.daysTo(dt.date())) + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime TField::fromDateTimeFloat(double d)
{
    // Floor, not truncation, undoes the sum made in toDateTimeFloat(): -0.75 splits into day -1
    // and 0.25, which is 06:00 on 1899-12-29.
    const double days = std::floor(d);
    qint64 ms = qint64(std::llround((d - days) * 86400000.0));
    qint64 whole = qint64(days);
    // Rounding can reach a full day, which a QTime cannot hold. For 1.999999999999 the fraction
    // rounds to 86400000 ms, so the result is midnight of day 2.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++whole;
    }
    return QDateTime(kDateTimeEpoch.addDays(whole), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Parses the trimmed text by the field's type, while the error messages quote the text as it was
// passed in. Bad numbers and yes/no words raise EDatabaseError; bad dates and times raise
// EConvertError.
QVariant TField::parseText(const QString& text) const
{
    const FormatSettings& fs = FormatSettings::current();
    const QString t = text.trimmed();
    switch (m_dataType) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint: {
        bool ok = false;
        const qint64 i = (t.startsWith(QLatin1Char('+')) ? t.mid(1) : t).toLongLong(&ok);
        if (!ok)
            invalidValue(ValueKind::Integer, text);
        // The second conversion brings the range check: 40000 parses as a 64-bit number but is
        // refused for a Smallint field.
        return convertValue(QVariant(qlonglong(i)));
    }
    case FieldType::Float:
    case FieldType::Currency: {
        double d = 0;
        if (!NumberFormat::parse(t, fs, &d))
            invalidValue(ValueKind::Number, text);
        return QVariant(d);
    }
    case FieldType::Boolean: {
        const QString u = t.toUpper();
        // Upper case and lower case count the same. asBoolean() holds the same two word lists for
        // text values, so a word added here belongs there too.
        if (u == u"TRUE" || u == u"T" || u == u"S" || u == u"Y" || u == u"1")
            return QVariant(true);
        if (u == u"FALSE" || u == u"F" || u == u"N" || u == u"0")
            return QVariant(false);
        // Throws, so control does not run on into the Date case.
        invalidValue(ValueKind::Boolean, text);
    }
    case FieldType::Date: {
        const QDate d = fs.parseDate(t);
        if (!d.isValid())
            throw EConvertError(QCoreApplication::translate("TField", "'%1' is not a valid date for field '%2'").arg(text, displayName()));
        return QVariant(d);
    }
    case FieldType::Time: {
        const QTime tm = fs.parseTime(t);
        if (!tm.isValid())
            throw EConvertError(QCoreApplication::translate("TField", "'%1' is not a valid time for field '%2'").arg(text, displayName()));
        return QVariant(tm);
    }
    case FieldType::DateTime: {
        const QDateTime dt = fs.parseDateTime(t);
        if (!dt.isValid())
            throw EConvertError(dateTimeMessage(text).arg(text, displayName()));
        return QVariant(dt);
    }
    // Text and Blob types end here. convertValue() handles strings for them itself and does not
    // call back, so the two methods cannot loop.
    default:
        return convertValue(QVariant(text));
    }
}

// Brings a value that is not null to the type the field stores. Strings for number, date and
// yes/no fields go to parseText(), an invalid date or time becomes null, and a kind with no rule
// for the field raises EConvertError.
QVariant TField::convertValue(const QVariant& v) const
{
    const FormatSettings& fs = FormatSettings::current();
    // Declared to return a QVariant only so that it can stand in a return statement; it throws
    // each time.
    auto cannot = [&](const char* target) -> QVariant {
        throw EConvertError(QCoreApplication::translate("TField", "Could not convert a value of type (%1) into type (%2)")
                                .arg(typeNameOfVariant(v), QLatin1String(target)));
    };
    switch (m_dataType) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint: {
        qint64 i = 0;
        if (var::isFloatKind(v)) {
            // In the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5
            // gives 4.
            const double d = std::nearbyint(v.toDouble());
            // Written as a negated test so that NaN, which fails both comparisons, is refused too.
            // The upper bound is exclusive because that double is 2^63, one more than the largest
            // qint64, and casting it would be undefined.
            if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
                rangeError(NumberFormat::general(v.toDouble(), fs), QStringLiteral("-9223372036854775808"),
                           QStringLiteral("9223372036854775807"));
            i = qint64(d);
        } else if (v.typeId() == QMetaType::Bool) {
            i = v.toBool() ? 1 : 0;
        } else if (var::isIntegerKind(v)) {
            // Among the integer kinds only an unsigned 64-bit value can exceed qint64, so only
            // that type is tested.
            if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                rangeError(v.toString(), QStringLiteral("-9223372036854775808"), QStringLiteral("9223372036854775807"));
            i = v.toLongLong();
        } else if (v.typeId() == QMetaType::QString) {
            return parseText(v.toString());
        } else {
            return cannot("Integer");
        }
        if (m_dataType == FieldType::Smallint && (i < -32768 || i > 32767))
            rangeError(QString::number(i), QStringLiteral("-32768"), QStringLiteral("32767"));
        if (m_dataType == FieldType::Integer
            && (i < std::numeric_limits<qint32>::min() || i > std::numeric_limits<qint32>::max()))
            rangeError(QString::number(i), QString::number(std::numeric_limits<qint32>::min()),
                       QString::number(std::numeric_limits<qint32>::max()));
        // Largeint keeps all 64 bits. The smaller types have passed their limits above, so the
        // cast to int loses nothing.
        if (m_dataType == FieldType::Largeint)
            return QVariant(qlonglong(i));
        return QVariant(int(i));
    }
    case FieldType::Float:
    case FieldType::Currency:
        if (var::isNumericKind(v) || v.typeId() == QMetaType::Bool)
            return QVariant(v.toDouble());
        if (v.typeId() == QMetaType::QDateTime)
            return QVariant(toDateTimeFloat(v.toDateTime()));
        if (v.typeId() == QMetaType::QDate)
            return QVariant(toDateTimeFloat(QDateTime(v.toDate(), QTime(0, 0))));
        if (v.typeId() == QMetaType::QString)
            return parseText(v.toString());
        return cannot("Double");
    case FieldType::Boolean:
        if (v.typeId() == QMetaType::Bool)
            return v;
        // Any number other than zero counts as true, so -1 and 0.5 do as well.
        if (var::isNumericKind(v))
            return QVariant(v.toDouble() != 0);
        if (v.typeId() == QMetaType::QString)
            return parseText(v.toString());
        return cannot("Boolean");
    case FieldType::Date:
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? v : var::null();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : var::null();
        if (var::isNumericKind(v))
            return QVariant(fromDateTimeFloat(v.toDouble()).date());
        if (v.typeId() == QMetaType::QString)
            return parseText(v.toString());
        return cannot("Date");
    case FieldType::Time:
        if (v.typeId() == QMetaType::QTime)
            return v.toTime().isValid() ? v : var::null();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? QVariant(v.toDateTime().time()) : var::null();
        // Whole days are dropped and the fraction is kept: 2.25 gives 06:00. The Date case does
        // the reverse and keeps day 2, 1900-01-01.
        if (var::isNumericKind(v))
            return QVariant(fromDateTimeFloat(v.toDouble()).time());
        if (v.typeId() == QMetaType::QString)
            return parseText(v.toString());
        return cannot("Time");
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            // Only the date and time of day are passed on, not the input's time zone or offset,
            // because the field holds wall-clock time.
            return dt.isValid() ? QVariant(wallclock::toDateTime(dt.date(), dt.time())) : var::null();
        }
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? QVariant(QDateTime(v.toDate(), QTime(0, 0))) : var::null();
        // On the epoch day the float form of a time is its fraction alone, so 06:00 reads as 0.25.
        if (v.typeId() == QMetaType::QTime)
            return v.toTime().isValid() ? QVariant(QDateTime(kDateTimeEpoch, v.toTime())) : var::null();
        if (var::isNumericKind(v))
            return QVariant(fromDateTimeFloat(v.toDouble()));
        if (v.typeId() == QMetaType::QString)
            return parseText(v.toString());
        return cannot("Date");
    case FieldType::Blob:
        if (v.typeId() == QMetaType::QByteArray)
            return v;
        // UTF-8 must match formatValue(), which decodes the bytes the same way when they are shown
        // as text.
        if (v.typeId() == QMetaType::QString)
            return QVariant(v.toString().toUtf8());
        return cannot("Blob");
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::Unknown: {
        // Kinds with a text form of their own are tested before the general canConvert() branch.
        // QVariant itself would write a bool as "true" and ignore the FormatSettings for dates.
        QString s;
        if (v.typeId() == QMetaType::QString)
            s = v.toString();
        else if (var::isFloatKind(v))
            s = NumberFormat::general(v.toDouble(), fs);
        else if (v.typeId() == QMetaType::Bool)
            s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (v.typeId() == QMetaType::QDate)
            s = fs.formatDate(v.toDate());
        else if (v.typeId() == QMetaType::QTime)
            s = fs.formatTime(v.toTime());
        else if (v.typeId() == QMetaType::QDateTime)
            s = fs.formatDateTime(v.toDateTime());
        else if (v.typeId() == QMetaType::QByteArray)
            s = QString::fromUtf8(v.toByteArray());
        else if (var::isIntegerKind(v) || v.canConvert<QString>())
            s = v.toString();
        else
            return cannot("String");
        // Overlong text is cut without an error: size 3 turns "abcd" into "abc". A size of zero or
        // less sets no limit, and memo fields are not cut.
        if ((m_dataType == FieldType::String || m_dataType == FieldType::FixedChar) && m_size > 0 && s.size() > m_size)
            s.truncate(m_size);
        // Empty text is stored as null, so a text field does not tell the two apart.
        if (s.isEmpty())
            return var::null();
        return QVariant(s);
    }
    }
    return cannot("Unknown");
}

// Expects a value that is not null; textOf() and asString() deal with null before they call. Plain
// mode ignores both patterns. The edit pattern applies to numbers only, so dates and times keep
// the FormatSettings form while they are edited.
QString TField::formatValue(const QVariant& typed, TextMode mode) const
{
    const FormatSettings& fs = FormatSettings::current();
    // The last branch makes the whole expression a temporary copy, and binding it to the reference
    // keeps it alive to the end of the method.
    const QString& pattern = mode == TextMode::Display ? m_displayFormat : mode == TextMode::Edit ? m_editFormat : QString();
    switch (m_dataType) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
        if (!pattern.isEmpty())
            return NumberFormat::format(pattern, double(typed.toLongLong()), fs);
        return QString::number(typed.toLongLong());
    case FieldType::Float:
    case FieldType::Currency:
        if (!pattern.isEmpty())
            return NumberFormat::format(pattern, typed.toDouble(), fs);
        return NumberFormat::general(typed.toDouble(), fs);
    case FieldType::Boolean:
        return typed.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        if (mode == TextMode::Display && !m_displayFormat.isEmpty())
            return FormatSettings::formatWithPattern(QDateTime(typed.toDate(), QTime(0, 0)), m_displayFormat);
        return fs.formatDate(typed.toDate());
    case FieldType::Time:
        if (mode == TextMode::Display && !m_displayFormat.isEmpty())
            return FormatSettings::formatWithPattern(QDateTime(kDateTimeEpoch, typed.toTime()), m_displayFormat);
        return fs.formatTime(typed.toTime());
    case FieldType::DateTime:
        if (mode == TextMode::Display && !m_displayFormat.isEmpty())
            return FormatSettings::formatWithPattern(typed.toDateTime(), m_displayFormat);
        return fs.formatDateTime(typed.toDateTime());
    case FieldType::Blob:
        // The placeholder is for display only. Edit and Plain modes give the content itself, so
        // asString() on a Blob or memo field returns the data.
        if (mode == TextMode::Display)
            return QStringLiteral("(BLOB)");
        return QString::fromUtf8(typed.toByteArray());
    case FieldType::Memo:
    case FieldType::WideMemo:
        if (mode == TextMode::Display)
            return m_dataType == FieldType::Memo ? QStringLiteral("(MEMO)") : QStringLiteral("(WIDEMEMO)");
        return typed.toString();
    default:
        return typed.toString();
    }
}

// Null memo and Blob fields show a lower-case placeholder, while formatValue() writes it in
// capitals for a field with content. For editing, null is an empty string, so the placeholder
// cannot be typed back as data.
QString TField::textOf(const QVariant& typed, bool display) const
{
    if (var::isNullOrEmpty(typed)) {
        if (display && m_dataType == FieldType::Memo)
            return QStringLiteral("(memo)");
        if (display && m_dataType == FieldType::WideMemo)
            return QStringLiteral("(widememo)");
        if (display && m_dataType == FieldType::Blob)
            return QStringLiteral("(blob)");
        return QString();
    }
    return formatValue(typed, display ? TextMode::Display : TextMode::Edit);
}

QString TField::asString() const
{
    int row = 0;
    if (const RowStore* s = directStore(&row); s && s->storage(m_column) == RowStore::Storage::Text) {
        if (s->isNull(row, m_column))
            return QString();
        // A text column can be returned as it is only for a text field. Other types go through
        // formatValue() below so that their text follows the field's type.
        if (isTextType(m_dataType))
            return s->textAt(row, m_column);
    }
    const QVariant v = value();
    return var::isNullOrEmpty(v) ? QString() : formatValue(v, TextMode::Plain);
}

void TField::setAsString(const QString& text) { setValue(QVariant(text)); }

int TField::asInteger() const
{
    // Reads 64 bits first and checks the limits afterwards, so a value such as 3000000000 raises
    // an error instead of being cut to 32 bits. Null gives 0.
    const qint64 i = asLargeInt();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        rangeError(QString::number(i), QString::number(std::numeric_limits<int>::min()),
                   QString::number(std::numeric_limits<int>::max()));
    return int(i);
}

qint64 TField::asLargeInt() const
{
    int row = 0;
    if (const RowStore* s = directStore(&row)) {
        // Null reads as 0 here and in asFloat(), so a caller who must tell it from a real zero has
        // to ask isNull().
        if (s->isNull(row, m_column))
            return 0;
        if (s->storage(m_column) == RowStore::Storage::Int)
            return s->intAt(row, m_column);
        if (s->storage(m_column) == RowStore::Storage::Double)
            return qint64(std::nearbyint(s->doubleAt(row, m_column)));
    }
    const QVariant v = value();
    if (var::isNullOrEmpty(v))
        return 0;
    if (var::isIntegerKind(v))
        return v.toLongLong();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (var::isFloatKind(v))
        return qint64(std::nearbyint(v.toDouble()));
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Accepts whole numbers only: " 12 " gives 12, while "1.5" and empty text raise an error.
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw EConvertError(QCoreApplication::translate("TField", "'%1' is not a valid integer").arg(v.toString()));
        return i;
    }
    throw EConvertError(QCoreApplication::translate("TField", "Could not convert a value of type (%1) into an integer").arg(typeNameOfVariant(v)));
}

double TField::asFloat() const
{
    int row = 0;
    if (const RowStore* s = directStore(&row)) {
        if (s->isNull(row, m_column))
            return 0;
        switch (s->storage(m_column)) {
        case RowStore::Storage::Double:
            return s->doubleAt(row, m_column);
        case RowStore::Storage::Int:
            return double(s->intAt(row, m_column));
        // Noon on 1970-01-02 is 129600000 ms, which gives 25569 + 1.5 = 25570.5.
        case RowStore::Storage::Wall:
            // Wall milliseconds from 1970-01-01, which is day 25569 of the classic float.
            return 25569.0 + double(s->wallMsecsAt(row, m_column)) / 86400000.0;
        // Storage kinds without a direct numeric form leave the switch and are converted from
        // value() below.
        default:
            break;
        }
    }
    const QVariant v = value();
    if (var::isNullOrEmpty(v))
        return 0;
    if (var::isNumericKind(v) || v.typeId() == QMetaType::Bool)
        return v.toDouble();
    if (v.typeId() == QMetaType::QDate)
        return toDateTimeFloat(QDateTime(v.toDate(), QTime(0, 0)));
    if (v.typeId() == QMetaType::QTime)
        return toDateTimeFloat(QDateTime(kDateTimeEpoch, v.toTime()));
    if (v.typeId() == QMetaType::QDateTime)
        return toDateTimeFloat(v.toDateTime());
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        // Text is read under the current FormatSettings, so the same string can give another
        // result when they change.
        if (!NumberFormat::parse(v.toString(), FormatSettings::current(), &d))
            throw EConvertError(QCoreApplication::translate("TField", "'%1' is not a valid number").arg(v.toString()));
        return d;
    }
    throw EConvertError(QCoreApplication::translate("TField", "Could not convert a value of type (%1) into a number").arg(typeNameOfVariant(v)));
}

QDateTime TField::asDateTime() const
{
    int row = 0;
    if (const RowStore* s = directStore(&row); s && s->storage(m_column) == RowStore::Storage::Wall) {
        if (s->isNull(row, m_column))
            return QDateTime();
        const qint64 wall = s->wallMsecsAt(row, m_column);
        // A Time field keeps only the time of day from the stored value and sets it on the epoch
        // day. The QTime case below does the same, so both routes give the same date.
        if (m_dataType == FieldType::Time)
            return WallDateTimeCache::toDateTime(wallclock::fromDateTime(kDateTimeEpoch, wallclock::toTime(wall)));
        return WallDateTimeCache::toDateTime(wall);
    }
    const QVariant v = value();
    if (var::isNullOrEmpty(v))
        return QDateTime();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(kDateTimeEpoch, v.toTime());
    case QMetaType::QString: {
        const QDateTime dt = FormatSettings::current().parseDateTime(v.toString());
        if (!dt.isValid())
            throw EConvertError(QCoreApplication::translate("TField", "'%1' is not a valid date and time").arg(v.toString()));
        return dt;
    }
    default:
        // A number is taken as a day count from the epoch, so 2.25 gives 1900-01-01 06:00.
        if (var::isNumericKind(v))
            return fromDateTimeFloat(v.toDouble());
        throw EConvertError(QCoreApplication::translate("TField", "Could not convert a value of type (%1) into a date").arg(typeNameOfVariant(v)));
    }
}

bool TField::asBoolean() const
{
    int row = 0;
    if (const RowStore* s = directStore(&row); s && s->storage(m_column) == RowStore::Storage::Int) {
        if (s->isNull(row, m_column))
            return false;
        return s->intAt(row, m_column) != 0;
    }
    const QVariant v = value();
    if (var::isNullOrEmpty(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (var::isNumericKind(v))
        return v.toDouble() != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString u = v.toString().trimmed().toUpper();
        if (u == u"TRUE" || u == u"T" || u == u"S" || u == u"Y" || u == u"1")
            return true;
        // Unlike parseText(), this accepts empty text and reads it as false, the same answer as
        // for null.
        if (u == u"FALSE" || u == u"F" || u == u"N" || u == u"0" || u.isEmpty())
            return false;
        throw EConvertError(QCoreApplication::translate("TField", "'%1' is not a valid yes/no value").arg(v.toString()));
    }
    throw EConvertError(QCoreApplication::translate("TField", "Could not convert a value of type (%1) into a yes/no value").arg(typeNameOfVariant(v)));
}

QByteArray TField::asBytes() const
{
    int row = 0;
    if (const RowStore* s = directStore(&row); s && s->storage(m_column) == RowStore::Storage::Bytes)
        return s->isNull(row, m_column) ? QByteArray() : s->bytesAt(row, m_column);
    const QVariant v = value();
    if (var::isNullOrEmpty(v))
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Values that are not bytes are given as their plain text in UTF-8, so the integer 12 becomes
    // the two bytes of "12".
    return asString().toUtf8();
}

QString TField::displayText() const
{
    // A handler replaces the standard text completely. The string starts empty, so a handler that
    // leaves it alone shows nothing. The last argument is true for display and false when text()
    // asks for the edit form.
    if (OnGetText) {
        QString t;
        OnGetText(const_cast<TField*>(this), t, true);
        return t;
    }
    return textOf(value(), true);
}

QString TField::text() const
{
    if (OnGetText) {
        QString t;
        OnGetText(const_cast<TField*>(this), t, false);
        return t;
    }
    return textOf(value(), false);
}

void TField::setText(const QString& text)
{
    // A handler takes over the whole assignment: unless it sets the value itself, nothing is
    // written.
    if (OnSetText)
        OnSetText(this, text);
    else
        setAsString(text);
}

QVariant TField::oldValue() const
{
    if (!m_dataSet)
        return var::null();
    // Does not look at m_pending, so an OnValidate handler can compare this with value(), which
    // returns the new one.
    return m_dataSet->readOldValue(this);
}

bool TField::canModify() const
{
    // Only fields of kind Data qualify, and the dataset must allow changes as well. setValue()
    // does not ask here; it relies on the dataset's checkWritable().
    return !m_readOnly && m_fieldKind == FieldKind::Data && m_dataSet && m_dataSet->canModify();
}

/*
 * Holds table rows column by column: a null flag per row beside one value vector chosen by the
 * column's storage kind. Text columns keep references of offset, length and capacity into a UTF-16
 * arena that the column's rows share. Variants enter through setValue, which converts and
 * range-checks them before the typed setters store them and clear the null flag; copies between
 * stores skip the variants when the storage kinds match. The null flags and the vector in use must
 * stay as long as the row count, so code that adds or removes rows has to change them together.
 * The accessors expect valid row and column indexes.
 */
#include "platform/db/RowStore.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/core/WallClock.h"
#include "platform/db/WallDateTimeCache.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <algorithm>
#include <limits>

// The body reads the member, not the parameter, which has been moved from. The type is copied into
// each column so that value and setValue can switch on it directly.
RowStore::RowStore(FieldDefs fields) : m_fields(std::move(fields))
{
    m_columns.resize(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) {
        m_columns[i].type = m_fields[i].type;
        m_columns[i].storage = storageOf(m_fields[i].type);
    }
}

// Wall shares the ints vector with Int but remains a kind of its own. Copying between a date
// column and an integer column therefore goes through the variant conversion instead of moving the
// raw number.
RowStore::Storage RowStore::storageOf(FieldType t)
{
    switch (t) {
    case FieldType::Float:
    case FieldType::Currency:
        return Storage::Double;
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::Unknown:
        return Storage::Text;
    case FieldType::Blob:
        return Storage::Bytes;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return Storage::Wall;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    case FieldType::Boolean:
        return Storage::Int;
    }
    return Storage::Text;
}

// Makes room for rows without adding any. The text arenas are not reserved, since the row count
// says nothing about text lengths.
void RowStore::reserve(int rows)
{
    for (auto& c : m_columns) {
        c.nulls.reserve(rows);
        switch (c.storage) {
        case Storage::Int:
        case Storage::Wall:
            c.ints.reserve(rows);
            break;
        case Storage::Double:
            c.doubles.reserve(rows);
            break;
        case Storage::Text:
            c.text.reserve(rows);
            break;
        case Storage::Bytes:
            c.bytes.reserve(rows);
            break;
        }
    }
}

// The new row is null in every column, yet its value vector gets a placeholder too, so one row
// index serves both. Returns the index of the new row.
int RowStore::appendRow()
{
    for (auto& c : m_columns) {
        c.nulls.push_back(1);
        switch (c.storage) {
        case Storage::Int:
        case Storage::Wall:
            c.ints.push_back(0);
            break;
        case Storage::Double:
            c.doubles.push_back(0.0);
            break;
        case Storage::Text:
            c.text.push_back(TextRef{});
            break;
        case Storage::Bytes:
            c.bytes.emplace_back();
            break;
        }
    }
    return m_rowCount++;
}

// Does the work of repeated appendRow calls with one resize per vector. Returns the index of the
// first new row, or the unchanged row count when nothing is asked for.
int RowStore::appendNullRows(int count)
{
    const int first = m_rowCount;
    if (count <= 0)
        return first;
    const size_t n = size_t(m_rowCount) + size_t(count);
    for (auto& c : m_columns) {
        c.nulls.resize(n, 1);
        switch (c.storage) {
        case Storage::Int:
        case Storage::Wall:
            c.ints.resize(n, 0);
            break;
        case Storage::Double:
            c.doubles.resize(n, 0.0);
            break;
        case Storage::Text:
            c.text.resize(n, TextRef{});
            break;
        case Storage::Bytes:
            c.bytes.resize(n);
            break;
        }
    }
    m_rowCount += count;
    return first;
}

void RowStore::truncate(int rowCount)
{
    // A count at or above the present one changes nothing, so this method cannot add rows.
    if (rowCount < 0 || rowCount >= m_rowCount)
        return;
    const size_t n = size_t(rowCount);
    for (auto& c : m_columns) {
        c.nulls.resize(n);
        switch (c.storage) {
        case Storage::Int:
        case Storage::Wall:
            c.ints.resize(n);
            break;
        case Storage::Double:
            c.doubles.resize(n);
            break;
        case Storage::Text: {
            c.text.resize(n);
            // Edits can move an early row's text to the end of the arena, so the last remaining
            // row does not tell where the used part ends. The furthest end of any remaining place
            // does: places at 0 with capacity 3 and at 10 with capacity 5 keep 15 units. Capacity
            // counts rather than length, because setText may later refill the whole place.
            size_t end = 0;
            for (const TextRef& t : c.text)
                if (t.capacity > 0)
                    end = std::max(end, size_t(t.offset) + t.capacity);
            c.arena.resize(end);
            break;
        }
        case Storage::Bytes:
            c.bytes.resize(n);
            break;
        }
    }
    m_rowCount = rowCount;
}

// The field definitions and column types stay, so the store can be filled again at once.
void RowStore::clear()
{
    for (auto& c : m_columns) {
        c.nulls.clear();
        c.ints.clear();
        c.doubles.clear();
        c.text.clear();
        c.arena.clear();
        c.bytes.clear();
    }
    m_rowCount = 0;
}

QVariant RowStore::value(int row, int col) const
{
    const Column& c = m_columns[col];
    // The flag is tested first because a null row's value vector still holds a placeholder or the
    // value from before.
    if (c.nulls[row])
        return var::null();
    switch (c.type) {
    // The variant's type follows the field type, not the storage: the same 64-bit vector gives an
    // int here, a qlonglong for Largeint and a bool for Boolean.
    case FieldType::Smallint:
    case FieldType::Integer:
        return QVariant(int(c.ints[row]));
    case FieldType::Largeint:
        return QVariant(qlonglong(c.ints[row]));
    case FieldType::Boolean:
        return QVariant(c.ints[row] != 0);
    case FieldType::Float:
    case FieldType::Currency:
        return QVariant(c.doubles[row]);
    case FieldType::Date:
        return QVariant(wallclock::toDate(c.ints[row]));
    case FieldType::Time:
        return QVariant(wallclock::toTime(c.ints[row]));
    case FieldType::DateTime:
        return QVariant(WallDateTimeCache::toDateTime(c.ints[row]));
    case FieldType::Blob:
        return QVariant(c.bytes[row]);
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::Unknown:
        return QVariant(textAt(row, col));
    }
    return {};
}

namespace {
// Being marked as not returning, it lets callers carry on after a failed check without a return of
// their own.
[[noreturn]] void convertError(const QVariant& v, const FieldDef& f)
{
    throw EConvertError(QCoreApplication::translate("RowStore", "'%1' is not a valid value for field '%2' (%3)")
                            .arg(v.toString(), f.name, fieldTypeName(f.type)));
}

// Turns a variant into the number a wall column stores. For a Time field that is milliseconds
// since midnight, so 08:30 is 30,600,000; for a Date field it is the date at midnight. On failure
// ok is false and the result 0, which the caller must not store.
qint64 toWall(const QVariant& v, FieldType t, bool* ok)
{
    *ok = true;
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            break;
        if (t == FieldType::Date)
            return wallclock::fromDateTime(dt.date(), QTime(0, 0));
        // A date-time loses its date in a Time field, as it loses its time in a Date field above.
        if (t == FieldType::Time)
            return dt.time().msecsSinceStartOfDay();
        return wallclock::fromDateTime(dt);
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // A date alone says nothing about a time of day, so a Time field refuses it.
        if (!d.isValid() || t == FieldType::Time)
            break;
        return wallclock::fromDateTime(d, QTime(0, 0));
    }
    case QMetaType::QTime: {
        const QTime tm = v.toTime();
        if (!tm.isValid())
            break;
        return tm.msecsSinceStartOfDay();
    }
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        // Text is read in ISO forms, whatever the session's formats are. A date-time or date found
        // in it goes back through this function as a typed variant, so text follows the same rules
        // as typed values. An offset in the text does not shift the clock reading.
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (dt.isValid())
            return toWall(QVariant(wallclock::toDateTime(dt.date(), dt.time())), t, ok);
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            return toWall(QVariant(d), t, ok);
        const QTime tm = QTime::fromString(s, Qt::ISODateWithMs);
        // A time without a date is accepted from text for Time fields alone.
        if (tm.isValid() && t == FieldType::Time)
            return tm.msecsSinceStartOfDay();
        break;
    }
    default:
        break;
    }
    *ok = false;
    return 0;
}
} // namespace

void RowStore::setValue(int row, int col, const QVariant& v)
{
    Column& c = m_columns[col];
    // Only the flag changes; the old value stays behind it. In a text column the old place remains
    // available to a later setText.
    if (var::isNullOrEmpty(v)) {
        c.nulls[row] = 1;
        return;
    }
    bool ok = true;
    switch (c.type) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint: {
        qint64 i = 0;
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            ok = d >= double(std::numeric_limits<qint64>::min()) && d <= double(std::numeric_limits<qint64>::max());
            // The cast cuts towards zero, so adding or subtracting a half first rounds halves away
            // from zero: 2.5 becomes 3 and -2.5 becomes -3.
            i = qint64(d < 0 ? d - 0.5 : d + 0.5);
        } else if (v.typeId() == QMetaType::QString) {
            // Text has to be a whole number; "12.5" is refused rather than rounded.
            i = v.toString().trimmed().toLongLong(&ok);
        } else if (v.typeId() == QMetaType::Bool) {
            i = v.toBool() ? 1 : 0;
        } else {
            i = v.toLongLong(&ok);
        }
        // The vector holds 64 bits for all integer types, and setInt does not check, so the
        // narrower ranges are enforced here: 40000 is an error for a Smallint and fine for an
        // Integer.
        if (ok && c.type == FieldType::Smallint)
            ok = i >= -32768 && i <= 32767;
        if (ok && c.type == FieldType::Integer)
            ok = i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max();
        if (!ok)
            convertError(v, m_fields[col]);
        setInt(row, col, i);
        return;
    }
    case FieldType::Boolean: {
        bool b = false;
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toUpper();
            // Case and outer blanks do not matter. Text that is empty once trimmed reads as false,
            // and words outside the two lists raise the conversion error.
            if (s == u"TRUE" || s == u"1" || s == u"S" || s == u"Y")
                b = true;
            else if (s == u"FALSE" || s == u"0" || s == u"N" || s.isEmpty())
                b = false;
            else
                convertError(v, m_fields[col]);
        } else {
            b = v.toBool();
        }
        setInt(row, col, b ? 1 : 0);
        return;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok)
            convertError(v, m_fields[col]);
        setDouble(row, col, d);
        return;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        const qint64 w = toWall(v, c.type, &ok);
        if (!ok)
            convertError(v, m_fields[col]);
        setWallMsecs(row, col, w);
        return;
    }
    case FieldType::Blob:
        // Values other than byte arrays are stored as the UTF-8 form of their text.
        setBytes(row, col, v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
        return;
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::Unknown:
        if (v.typeId() == QMetaType::QString) {
            setText(row, col, v.toString());
        } else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            setText(row, col, v.toString());
        } else if (v.canConvert<QString>()) {
            setText(row, col, v.toString());
        } else {
            convertError(v, m_fields[col]);
        }
        return;
    }
}

// Stores without conversion or range check. The column must have Int or Wall storage, because the
// ints vector has no entries in the other kinds.
void RowStore::setInt(int row, int col, qint64 v)
{
    Column& c = m_columns[col];
    c.ints[row] = v;
    c.nulls[row] = 0;
}

// The column must have Double storage, for the same reason as in setInt.
void RowStore::setDouble(int row, int col, double v)
{
    Column& c = m_columns[col];
    c.doubles[row] = v;
    c.nulls[row] = 0;
}

RowStore::TextRef RowStore::appendToArena(Column& c, QStringView v)
{
    // Offsets and lengths are 32-bit, so the sum is tested as size_t before it is narrowed. The
    // test precedes the append, which leaves the arena unchanged when it throws.
    if (c.arena.size() + size_t(v.size()) > std::numeric_limits<quint32>::max())
        throw EOutOfMemory(QCoreApplication::translate("RowStore", "Text storage of a column exceeds its limit"));
    TextRef ref{quint32(c.arena.size()), quint32(v.size()), quint32(v.size())};
    c.arena.append(v.utf16(), v.utf16() + v.size());
    return ref;
}

void RowStore::setText(int row, int col, QStringView v)
{
    Column& c = m_columns[col];
    // setValue converts the text to the column's type. It calls back here only for text storage,
    // so the two cannot call each other endlessly.
    if (c.storage != Storage::Text) {
        setValue(row, col, QVariant(v.toString()));
        return;
    }
    const TextRef old = c.text[row];
    // Length shrinks but capacity stays: "XY" written over "ABCDE" has length 2 and capacity 5, so
    // a later text of five units fits again. A longer text goes to the end of the arena and its
    // old units are left unused.
    if (size_t(v.size()) <= old.capacity) {
        // Reuse the old place when the new text fits, so repeated edits do not grow the arena.
        std::copy(v.utf16(), v.utf16() + v.size(), c.arena.begin() + old.offset);
        c.text[row].length = quint32(v.size());
    } else {
        c.text[row] = appendToArena(c, v);
    }
    c.nulls[row] = 0;
}

void RowStore::setUtf8(int row, int col, const char* data, qsizetype len)
{
    Column& c = m_columns[col];
    if (c.storage != Storage::Text) {
        setValue(row, col, QVariant(QString::fromUtf8(data, len)));
        return;
    }
    // Appends at the end without looking for an old place to reuse, unlike setText, so overwriting
    // rows this way makes the arena grow.
    const size_t start = c.arena.size();
    // The byte count is an upper bound for the UTF-16 units, so this can be tested before
    // decoding.
    if (start + size_t(len) > std::numeric_limits<quint32>::max())
        throw EOutOfMemory(QCoreApplication::translate("RowStore", "Text storage of a column exceeds its limit"));
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype ascii = 0;
    // Finds the ASCII prefix, whose bytes map one to one to UTF-16 units and need no decoder.
    while (ascii < len && bytes[ascii] < 0x80)
        ++ascii;
    qsizetype n = len;
    if (ascii == len) {
        // Widened as it is appended: no zero fill of the place first.
        c.arena.append(bytes, bytes + len);
    } else {
        // UTF-16 never needs more units than UTF-8 has bytes.
        c.arena.resize(start + size_t(len));
        // The pointer is taken after the resize, which may move the arena's memory.
        char16_t* out = c.arena.data() + start;
        std::copy(bytes, bytes + ascii, out);
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar* end = dec.appendToBuffer(reinterpret_cast<QChar*>(out + ascii), QByteArrayView(data + ascii, len - ascii));
        // The units really written: "año" is four bytes but three units. The resize below gives
        // the surplus back, so the next text starts right after this one.
        n = reinterpret_cast<char16_t*>(end) - out;
        c.arena.resize(start + size_t(n));
    }
    c.text[row] = TextRef{quint32(start), quint32(n), quint32(n)};
    c.nulls[row] = 0;
}

// Takes a number already in the form toWall produces, which for a Time field is milliseconds since
// midnight.
void RowStore::setWallMsecs(int row, int col, qint64 wall)
{
    Column& c = m_columns[col];
    c.ints[row] = wall;
    c.nulls[row] = 0;
}

void RowStore::setBytes(int row, int col, const QByteArray& v)
{
    Column& c = m_columns[col];
    // For other storage kinds the bytes are read as UTF-8 text and converted by setValue.
    if (c.storage != Storage::Bytes) {
        setValue(row, col, QVariant(QString::fromUtf8(v)));
        return;
    }
    c.bytes[row] = v;
    c.nulls[row] = 0;
}

namespace {
// Every text of one Latin-1 character, each followed by its terminating zero: codes and flags
// of one letter are a good part of the texts read, and a string over this table needs no
// allocation (it detaches into a copy of its own when changed).
struct OneCharTexts {
    char16_t units[256][2];
    constexpr OneCharTexts() : units{}
    {
        for (int i = 0; i < 256; ++i) {
            units[i][0] = char16_t(i);
            units[i][1] = 0;
        }
    }
};
// Strings made over this table point into it without owning it, so it must outlive them; static
// storage ensures that.
constexpr OneCharTexts kOneCharTexts;
} // namespace

QString RowStore::textAt(int row, int col) const
{
    const Column& c = m_columns[col];
    const TextRef r = c.text[row];
    const char16_t* at = c.arena.data() + r.offset;
    // The index test keeps characters above Latin-1 out of the table. Other texts are copied, so
    // the returned string does not depend on the arena in either case.
    if (r.length == 1 && at[0] < 256)
        return QString::fromRawData(reinterpret_cast<const QChar*>(kOneCharTexts.units[at[0]]), 1);
    return QString(reinterpret_cast<const QChar*>(at), qsizetype(r.length));
}

// The view points into the arena and owns nothing. Adding text to this column, truncating or
// clearing can leave it dangling, so use it before changing the store or take textAt instead.
QStringView RowStore::textViewAt(int row, int col) const
{
    const Column& c = m_columns[col];
    const TextRef r = c.text[row];
    return QStringView(c.arena.data() + r.offset, qsizetype(r.length));
}

QVariantList RowStore::rowValues(int row) const
{
    QVariantList out;
    out.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        out.append(value(row, c));
    return out;
}

void RowStore::setRowValues(int row, const QVariantList& values)
{
    // Surplus values are ignored, and columns without a value keep what they have. A value that
    // fails to convert throws after the earlier columns have been written.
    const int n = qMin(int(values.size()), columnCount());
    for (int c = 0; c < n; ++c)
        setValue(row, c, values[c]);
}

int RowStore::appendRowFrom(const RowStore& other, int row)
{
    const int r = appendRow();
    for (int col = 0; col < columnCount() && col < other.columnCount(); ++col) {
        // The appended row is already null, so null sources and columns the other store lacks need
        // no work.
        if (other.isNull(row, col))
            continue;
        const Column& src = other.m_columns[col];
        // Different storage kinds go through a variant, which converts the value and may throw;
        // equal kinds copy the stored form directly.
        if (src.storage != m_columns[col].storage) {
            setValue(r, col, other.value(row, col));
            continue;
        }
        switch (src.storage) {
        case Storage::Int:
        case Storage::Wall:
            setInt(r, col, src.ints[row]);
            break;
        case Storage::Double:
            setDouble(r, col, src.doubles[row]);
            break;
        case Storage::Text:
            setText(r, col, other.textViewAt(row, col));
            break;
        case Storage::Bytes:
            setBytes(r, col, src.bytes[row]);
            break;
        }
    }
    return r;
}

void RowStore::appendRows(const RowStore& other)
{
    if (other.columnCount() != columnCount())
        throw EDatabaseError(QStringLiteral("The rows have %1 fields instead of %2").arg(other.columnCount()).arg(columnCount()));
    // One differing column sends the whole job to the row-by-row path. This is settled before any
    // column is touched, so rows are not added twice.
    for (int col = 0; col < columnCount(); ++col)
        if (other.m_columns[col].storage != m_columns[col].storage) {
            for (int r = 0; r < other.rowCount(); ++r)
                appendRowFrom(other, r);
            // appendRowFrom has already raised the row count, so the addition at the end must be
            // skipped.
            return;
        }
    for (int col = 0; col < columnCount(); ++col) {
        Column& c = m_columns[col];
        const Column& src = other.m_columns[col];
        c.nulls.append(src.nulls.begin(), src.nulls.end());
        switch (c.storage) {
        case Storage::Int:
        case Storage::Wall:
            c.ints.append(src.ints.begin(), src.ints.end());
            break;
        case Storage::Double:
            c.doubles.append(src.doubles.begin(), src.doubles.end());
            break;
        case Storage::Bytes:
            c.bytes.insert(c.bytes.end(), src.bytes.begin(), src.bytes.end());
            break;
        case Storage::Text: {
            if (c.arena.size() + src.arena.size() > std::numeric_limits<quint32>::max())
                throw EOutOfMemory(QStringLiteral("Text storage of a column exceeds its limit"));
            // The other arena is copied behind this one, so its references move by the units
            // already here: offset 4 becomes 104 when 100 units are in place. The shift must be
            // taken before the append changes the size.
            const quint32 shift = quint32(c.arena.size());
            c.arena.append(src.arena.begin(), src.arena.end());
            c.text.reserve(c.text.size() + src.text.size());
            for (TextRef t : src.text) {
                t.offset += shift;
                c.text.push_back(t);
            }
            break;
        }
        }
    }
    m_rowCount += other.rowCount();
}

void RowStore::copyValue(int row, int col, const RowStore& other, int otherRow)
{
    // Unlike a freshly appended row, the target may hold a value, so the null has to be written.
    if (other.isNull(otherRow, col)) {
        setNull(row, col);
        return;
    }
    const Column& src = other.m_columns[col];
    if (src.storage != m_columns[col].storage) {
        setValue(row, col, other.value(otherRow, col));
        return;
    }
    switch (src.storage) {
    case Storage::Int:
    case Storage::Wall:
        setInt(row, col, src.ints[otherRow]);
        break;
    case Storage::Double:
        setDouble(row, col, src.doubles[otherRow]);
        break;
    case Storage::Text:
        setText(row, col, other.textViewAt(otherRow, col));
        break;
    case Storage::Bytes:
        setBytes(row, col, src.bytes[otherRow]);
        break;
    }
}

void RowStore::assignRowFrom(int row, const RowStore& other, int otherRow)
{
    // Columns beyond the other store's count keep their present values.
    for (int col = 0; col < columnCount() && col < other.columnCount(); ++col)
        copyValue(row, col, other, otherRow);
}

bool RowStore::sameValue(int row, int col, const RowStore& other, int otherRow) const
{
    const bool n1 = isNull(row, col), n2 = other.isNull(otherRow, col);
    // Two nulls count as the same value; a null and a value differ, whatever the null row's vector
    // still holds.
    if (n1 || n2)
        return n1 == n2;
    const Column& a = m_columns[col];
    const Column& b = other.m_columns[col];
    if (a.storage != b.storage)
        return value(row, col) == other.value(otherRow, col);
    switch (a.storage) {
    case Storage::Int:
    case Storage::Wall:
        return a.ints[row] == b.ints[otherRow];
    case Storage::Double:
        // Exact comparison without tolerance; a NaN differs even from itself.
        return a.doubles[row] == b.doubles[otherRow];
    case Storage::Text:
        // Comparing views avoids building two strings.
        return textViewAt(row, col) == other.textViewAt(otherRow, col);
    case Storage::Bytes:
        return a.bytes[row] == b.bytes[otherRow];
    }
    return false;
}

void RowStore::prefetchRow(int row) const
{
    // Rows outside the store are ignored, so a loop may ask for a row some steps ahead without
    // checking the end.
    if (row < 0 || row >= m_rowCount)
        return;
    const size_t r = size_t(row);
    for (const Column& c : m_columns) {
        __builtin_prefetch(c.nulls.data() + r);
        switch (c.storage) {
        case Storage::Int:
        case Storage::Wall:
            __builtin_prefetch(c.ints.data() + r);
            break;
        case Storage::Double:
            __builtin_prefetch(c.doubles.data() + r);
            break;
        case Storage::Text:
            // Brings in the reference, not the characters in the arena.
            __builtin_prefetch(c.text.data() + r);
            break;
        case Storage::Bytes:
            __builtin_prefetch(c.bytes.data() + r);
            break;
        }
    }
}

qsizetype RowStore::memoryUsage() const
{
    qsizetype total = 0;
    for (const auto& c : m_columns) {
        // Counts capacities, not sizes, so reserved room is included.
        total += qsizetype(c.nulls.capacity());
        total += qsizetype(c.ints.capacity() * sizeof(qint64));
        total += qsizetype(c.doubles.capacity() * sizeof(double));
        total += qsizetype(c.text.capacity() * sizeof(TextRef));
        total += qsizetype(c.arena.capacity() * sizeof(char16_t));
        // Byte arrays own separate buffers, so their contents are added value by value; a buffer
        // shared by several copies is counted for each.
        for (const auto& b : c.bytes)
            total += b.capacity() + qsizetype(sizeof(QByteArray));
    }
    return total;
}

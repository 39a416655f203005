/*
 * Decodes received CBOR bytes into variants, row stores, data packets, deltas, apply results and
 * requests, raising ERemoteError when the input is malformed or over a limit. A WireDecoder holds
 * one message and moves a stream reader forward through it; the record readers call the scalar,
 * list and row readers, which leave the reader on the item after the one they read. Containers are
 * opened with enter() and closed with leave(), which keep the nesting depth, and finish() then
 * checks that the whole input was used. Row batches first go through a faster byte parser, and
 * whatever that refuses is read again by the checked reader.
 */
#include "platform/remote/WireDecoder.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/core/WallClock.h"
#include "platform/remote/WireCodec.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariantMap>
#include <cstring>
#include <limits>
#include <vector>

namespace {
constexpr qint64 kMsecsPerDay = wallclock::kMsecsPerDay;

// Bytes of the header of a definite-length item, read from its initial byte: a peer may
// write a length in more bytes than it needs, so the length itself does not tell.
int headerBytes(quint8 initial)
{
    // The low five bits of the initial byte hold the length itself below 24, while 24 to 27
    // announce 1, 2, 4 or 8 length bytes after it. Example: 0x79 starts a text string, 0x79 & 0x1f
    // is 25, so the header takes 1 + 2 = 3 bytes.
    switch (initial & 0x1f) {
    case 24:
        return 2;
    case 25:
        return 3;
    case 26:
        return 5;
    case 27:
        return 9;
    default:
        return 1;
    }
}

// Wall milliseconds of the years -9999..9999, well inside what QDate and the wall-clock
// arithmetic hold.
constexpr qint64 kFirstWallDay = -4371222; // -9999-01-01
constexpr qint64 kLastWallDay = 2932896;  // 9999-12-31
// The upper bound is the first millisecond after the last day and is itself excluded, so the whole
// of 9999-12-31 passes.
bool wallInRange(qint64 wall)
{
    return wall >= kFirstWallDay * kMsecsPerDay && wall < (kLastWallDay + 1) * kMsecsPerDay;
}

// Narrows to T so that the variant carries exactly that type. The variant is built even when the
// value does not fit, so the caller must look at *ok before using it: 40000 as a short gives *ok =
// false and a meaningless number. The width of long follows the platform, so a value written where
// long has 64 bits can be refused where it has 32.
template <typename T>
QVariant checkedSigned(qint64 v, bool* ok)
{
    *ok = v >= qint64(std::numeric_limits<T>::min()) && v <= qint64(std::numeric_limits<T>::max());
    return QVariant::fromValue(T(v));
}

// The unsigned twin of checkedSigned, with the same duty to check *ok. No lower bound is needed
// because v cannot be negative.
template <typename T>
QVariant checkedUnsigned(quint64 v, bool* ok)
{
    *ok = v <= quint64(std::numeric_limits<T>::max());
    return QVariant::fromValue(T(v));
}
} // namespace

namespace {

// Rows straight from the bytes of one array of rows, in the forms our encoder writes:
// definite lengths, one value per field of the column's kind or null. It gives up (false)
// on anything else, valid or not, and leaves that to the checked reader, which then reads
// the same rows or raises its error; so a value it takes is one the checked reader takes
// the same way.
class DirectRows {
public:
    // Keeps raw pointers into bytes and a reference to rows, so both must outlive the object. The
    // column kinds are worked out once here, and the fields of rows must not change while reading.
    DirectRows(const QByteArray& bytes, RowStore& rows)
        : m_p(reinterpret_cast<const uchar*>(bytes.constData())), m_end(m_p + bytes.size()), m_size(bytes.size()),
          m_rows(rows)
    {
        m_kinds.reserve(size_t(rows.columnCount()));
        for (int c = 0; c < rows.columnCount(); ++c)
            m_kinds.push_back(kindOf(rows.fields()[c].type));
    }

    // Appends all rows of the batch to the store and returns true only if the whole input was
    // taken. On false some rows may already have been appended or filled, so the caller has to cut
    // the store back to its earlier row count.
    bool read(const WireLimits& limits)
    {
        const int cols = m_rows.columnCount();
        quint64 count = 0;
        // The rows' array and each row's are two levels of nesting.
        if (limits.maxDepth < 2 || !head(4, &count))
            return false;
        // A row takes at least its header and one byte per column, so 40 bytes with 3 columns can
        // hold at most 40 / 4 = 10 rows. This stops a false count before anything is allocated for
        // it. The second test keeps the total row count within int, which also makes the
        // int(count) casts below exact.
        if (count > quint64(m_size / (1 + qint64(cols))) || count > quint64(std::numeric_limits<int>::max() - m_rows.rowCount()))
            return false;
        if (count > 0 && m_rows.rowCount() == 0)
            m_rows.reserve(int(count));
        // The rows are created null in one step. value() relies on this: for a null item it just
        // moves on and writes nothing.
        const int first = m_rows.appendNullRows(int(count));
        for (int r = first; r < first + int(count); ++r) {
            quint64 values = 0;
            if (!head(4, &values) || values != quint64(cols))
                return false;
            for (int c = 0; c < cols; ++c)
                if (!value(r, c))
                    return false;
        }
        // Bytes left over after the last row also count as a refusal; the checked reader then
        // reports them through finish().
        return m_p == m_end;
    }

private:
    // How a column's items are parsed and range-checked. It is finer than the storage of RowStore:
    // Smallint, Integer and Largeint are read alike but have different ranges, and so do Wall and
    // Time.
    enum class Kind : quint8 { Boolean, Smallint, Integer, Largeint, Wall, Time, Double, Text, Bytes };

    static Kind kindOf(FieldType t)
    {
        switch (t) {
        case FieldType::Boolean:
            return Kind::Boolean;
        case FieldType::Smallint:
            return Kind::Smallint;
        case FieldType::Integer:
            return Kind::Integer;
        case FieldType::Largeint:
            return Kind::Largeint;
        case FieldType::Date:
        case FieldType::DateTime:
            return Kind::Wall;
        case FieldType::Time:
            return Kind::Time;
        default:
            break;
        }
        // Types not named above are told apart by their storage alone. If an item does not match
        // the kind chosen here, value() returns false and the checked reader decides.
        switch (RowStore::storageOf(t)) {
        case RowStore::Storage::Double:
            return Kind::Double;
        case RowStore::Storage::Bytes:
            return Kind::Bytes;
        default:
            return Kind::Text;
        }
    }

    // The header of an item of the major type; its length or value in *arg.
    bool head(int major, quint64* arg)
    {
        if (m_p == m_end || (*m_p >> 5) != major)
            return false;
        // Below 24 the low bits are the argument itself; from 24 to 27 they give the number of
        // big-endian bytes that follow.
        const int info = *m_p & 0x1f;
        if (info < 24) {
            *arg = quint64(info);
            ++m_p;
            return true;
        }
        // 31 marks an indefinite length, which the checked reader accepts but this parser does
        // not; 28 to 30 have no meaning in CBOR.
        if (info > 27)
            return false;
        const int n = 1 << (info - 24);
        // The initial byte and n more must be present, so exactly n bytes left is still too few.
        if (m_end - m_p <= n)
            return false;
        quint64 v = 0;
        // Most significant byte first: 0x19 0x01 0x2c has n = 2 and gives (0x01 << 8) | 0x2c =
        // 300.
        for (int i = 1; i <= n; ++i)
            v = (v << 8) | m_p[i];
        m_p += 1 + n;
        *arg = v;
        return true;
    }

    // Reads a CBOR integer of either sign. It looks at *m_p without an end check, so the caller
    // must already know that a byte is there, as value() does. Major type 1 stores n for the value
    // -1 - n: the byte 0x20 holds n = 0 and gives -1. With n limited to the largest qint64, the
    // result reaches the smallest qint64 without overflow.
    bool integer(qint64* out)
    {
        quint64 u = 0;
        const int major = *m_p >> 5;
        if (major > 1 || !head(major, &u) || u > quint64(std::numeric_limits<qint64>::max()))
            return false;
        *out = major == 0 ? qint64(u) : -1 - qint64(u);
        return true;
    }

    // Reads one item into a cell and moves past it. The ranges accepted here must stay the same as
    // those in readRowValue(): a wider one here would let a value into the store that the checked
    // reader refuses, depending on which path the batch took.
    bool value(int r, int c)
    {
        if (m_p == m_end)
            return false;
        const uchar initial = *m_p;
        if (initial == 0xf6 || initial == 0xf7) { // null, undefined: the row starts null
            ++m_p;
            return true;
        }
        qint64 v = 0;
        switch (m_kinds[size_t(c)]) {
        case Kind::Boolean:
            if (initial != 0xf4 && initial != 0xf5)
                return false;
            m_rows.setInt(r, c, initial == 0xf5 ? 1 : 0);
            ++m_p;
            return true;
        case Kind::Smallint:
            // On a refusal m_p may already be past the integer. That does no harm, because the
            // checked reader starts again from the first byte.
            if (!integer(&v) || v < -32768 || v > 32767)
                return false;
            m_rows.setInt(r, c, v);
            return true;
        case Kind::Integer:
            if (!integer(&v) || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                return false;
            m_rows.setInt(r, c, v);
            return true;
        case Kind::Largeint:
            if (!integer(&v))
                return false;
            m_rows.setInt(r, c, v);
            return true;
        case Kind::Wall:
            if (!integer(&v) || !wallInRange(v))
                return false;
            m_rows.setWallMsecs(r, c, v);
            return true;
        case Kind::Time:
            if (!integer(&v) || v < 0 || v >= kMsecsPerDay)
                return false;
            m_rows.setWallMsecs(r, c, v);
            return true;
        case Kind::Double:
            return number(r, c, initial);
        case Kind::Text:
        case Kind::Bytes: {
            const bool text = m_kinds[size_t(c)] == Kind::Text;
            quint64 len = 0;
            // The length is compared as an unsigned 64-bit number before it is cast, so a huge
            // claimed length cannot turn negative or move m_p past the end.
            if (!head(text ? 3 : 2, &len) || len > quint64(m_end - m_p))
                return false;
            const char* at = reinterpret_cast<const char*>(m_p);
            if (text) {
                // The UTF-8 check runs only when the quick ASCII scan finds a high byte. Text that
                // is not valid UTF-8 is not stored from here but left to the checked reader.
                if (!isAscii(at, qsizetype(len)) && !QByteArrayView(at, qsizetype(len)).isValidUtf8())
                    return false;
                m_rows.setUtf8(r, c, at, qsizetype(len));
            } else {
                m_rows.setBytes(r, c, QByteArray(at, qsizetype(len)));
            }
            m_p += len;
            return true;
        }
        }
        return false;
    }

    // Bytes below 0x80 are valid UTF-8 on their own, so true means no further check is needed.
    // Empty text gives true.
    static bool isAscii(const char* at, qsizetype len)
    {
        for (qsizetype i = 0; i < len; ++i)
            if (uchar(at[i]) >= 0x80)
                return false;
        return true;
    }

    // Fills a floating-point column from a float64 (0xfb), a float32 (0xfa) or an integer. A
    // half-precision float (0xf9) has major type 7, so integer() refuses it and the checked
    // reader, which does take it, gets the batch.
    bool number(int r, int c, uchar initial)
    {
        if (initial == 0xfb || initial == 0xfa) {
            const int n = initial == 0xfb ? 8 : 4;
            if (m_end - m_p <= n)
                return false;
            quint64 bits = 0;
            for (int i = 1; i <= n; ++i)
                bits = (bits << 8) | m_p[i];
            m_p += 1 + n;
            if (n == 8) {
                double d;
                // bits now holds the value in the machine's own byte order, and memcpy
                // reinterprets it without breaking aliasing rules. For example, the float32 bytes
                // 3f 80 00 00 become 0x3f800000, which is 1.0.
                std::memcpy(&d, &bits, sizeof d);
                m_rows.setDouble(r, c, d);
            } else {
                const quint32 b32 = quint32(bits);
                float f;
                std::memcpy(&f, &b32, sizeof f);
                m_rows.setDouble(r, c, double(f));
            }
            return true;
        }
        qint64 v = 0;
        if (!integer(&v))
            return false;
        m_rows.setDouble(r, c, double(v));
        return true;
    }

    // Next unread byte. After a refusal it stays wherever reading stopped, so the object cannot be
    // used to go on.
    const uchar* m_p;
    const uchar* m_end;
    // Size of the whole input with the outer array header included, which makes the row bound in
    // read() slightly loose but never too strict.
    qint64 m_size;
    RowStore& m_rows;
    // One entry per column, indexed like the fields, so that the field type is not looked up again
    // for each value.
    std::vector<Kind> m_kinds;
};

} // namespace

// Appends one encoded array of rows to a store whose fields are already set. Rows that were there
// before the call are kept.
void WireDecoder::decodeRowBatch(const QByteArray& bytes, RowStore& rows, const WireLimits& limits)
{
    const int before = rows.rowCount();
    // Empty and oversized inputs skip the fast path on purpose, so that the constructor below
    // raises the proper error for them.
    if (!bytes.isEmpty() && bytes.size() <= limits.maxMessageBytes && DirectRows(bytes, rows).read(limits))
        return;
    // The fast path may have appended null or half-filled rows before giving up. Without this cut
    // the checked reader would add the same batch after them.
    rows.truncate(before);
    WireDecoder dec(bytes, limits);
    dec.readRowBatch(rows);
    dec.finish();
}

WireDecoder::WireDecoder(const QByteArray& bytes, const WireLimits& limits)
    : m_bytes(bytes), m_limits(limits)
{
    if (bytes.size() > limits.maxMessageBytes)
        throw ERemoteError(QStringLiteral("Message of %1 bytes exceeds the limit of %2 bytes")
                               .arg(bytes.size())
                               .arg(limits.maxMessageBytes));
    if (bytes.isEmpty())
        throw ERemoteError(QStringLiteral("Malformed message: it is empty"));
    // Offsets reported by the reader are used as indexes into m_bytes, in readUtf8Into() for
    // instance, so the reader must be fed exactly these bytes and nothing more.
    m_reader.addData(m_bytes);
}

// Always throws. Readers that end with a call to it, such as readSigned(), need no return value
// after it.
void WireDecoder::fail(const QString& detail) const
{
    throw ERemoteError(QStringLiteral("Malformed message: %1 (at byte %2)").arg(detail).arg(m_reader.currentOffset()));
}

qint64 WireDecoder::bytesLeft() const { return qint64(m_bytes.size()) - m_reader.currentOffset(); }

// Call it before asking the reader for the type or value of an item. An invalid item without a
// specific error is reported as truncation, just like a plain end of file.
void WireDecoder::ensureValid(const char* what)
{
    if (m_reader.isInvalid()) {
        const QCborError err = m_reader.lastError();
        if (err.c == QCborError::EndOfFile || err.c == QCborError::NoError)
            fail(QStringLiteral("truncated while reading %1").arg(QLatin1String(what)));
        fail(QStringLiteral("%1 while reading %2").arg(err.toString(), QLatin1String(what)));
    }
}

// Moves past a scalar, or from a tag to the item it marks. The zero forbids the reader to descend
// on its own: containers have to go through enter() and leave(), or their depth would not be
// counted.
void WireDecoder::advance()
{
    if (!m_reader.next(0)) {
        const QCborError err = m_reader.lastError();
        fail(err.c == QCborError::EndOfFile ? QStringLiteral("truncated") : err.toString());
    }
}

// Refuses a claimed item count that the remaining bytes cannot hold, before a caller reserves
// memory for it. With 100 bytes left and at least 8 bytes per item, 12 items pass and 13 fail.
// Dividing the bytes left, instead of multiplying the claim, avoids an overflow with very large
// claims.
void WireDecoder::checkLength(quint64 claimed, qint64 minItemBytes, const char* what)
{
    const qint64 left = bytesLeft();
    if (minItemBytes > 0 && claimed > quint64(left / minItemBytes))
        fail(QStringLiteral("%1 claims %2 items, more than the %3 bytes left can hold")
                 .arg(QLatin1String(what))
                 .arg(claimed)
                 .arg(left));
}

void WireDecoder::enter(const char* what)
{
    // The limit is tested before the container is opened. Since reading and skipping nested values
    // both recurse through here, it also bounds the use of the call stack.
    if (m_depth + 1 > m_limits.maxDepth)
        fail(QStringLiteral("nesting deeper than %1 levels").arg(m_limits.maxDepth));
    if (!m_reader.enterContainer()) {
        ensureValid(what);
        fail(QStringLiteral("cannot read %1").arg(QLatin1String(what)));
    }
    ++m_depth;
}

// Opens an array and returns its item count, or -1 if the array has an indefinite length. Callers
// therefore reserve only for a positive result and loop on hasNext(), which works for both forms.
// A minItemBytes below 1 counts as 1.
qint64 WireDecoder::enterArray(const char* what, qint64 minItemBytes)
{
    ensureValid(what);
    if (!m_reader.isArray())
        fail(QStringLiteral("%1 is not an array").arg(QLatin1String(what)));
    qint64 len = -1;
    if (m_reader.isLengthKnown()) {
        const quint64 n = m_reader.length();
        checkLength(n, qMax<qint64>(minItemBytes, 1), what);
        len = qint64(n);
    }
    enter(what);
    return len;
}

qint64 WireDecoder::enterMap(const char* what)
{
    ensureValid(what);
    if (!m_reader.isMap())
        fail(QStringLiteral("%1 is not a map").arg(QLatin1String(what)));
    qint64 len = -1;
    if (m_reader.isLengthKnown()) {
        const quint64 n = m_reader.length();
        // The count of a map is its number of pairs, and a pair takes at least two bytes, one for
        // the key and one for the value.
        checkLength(n, 2, what);
        len = qint64(n);
    }
    enter(what);
    return len;
}

// Closes the innermost container and insists that it was read to its end. Readers that tolerate
// extra items must skip them before calling this.
void WireDecoder::leave()
{
    if (m_reader.hasNext())
        fail(QStringLiteral("unexpected extra items"));
    if (!m_reader.leaveContainer() || m_reader.lastError() != QCborError::NoError)
        fail(QStringLiteral("truncated at the end of a container"));
    --m_depth;
}

// To be called once after the outermost item. It catches a container left open, a pending reader
// error and bytes after the message; the record readers do not call it themselves, so they can
// also be used for a part of a larger message.
void WireDecoder::finish()
{
    if (m_depth != 0)
        fail(QStringLiteral("unbalanced containers"));
    if (m_reader.lastError() != QCborError::NoError)
        fail(m_reader.lastError().toString());
    if (m_reader.currentOffset() != m_bytes.size())
        fail(QStringLiteral("unexpected data after the message"));
}

// Steps over one complete item of whatever type, nested content included, and keeps to the same
// depth and length limits as real reading. This is how values under unknown keys are passed over.
void WireDecoder::skip()
{
    ensureValid("an item");
    if (m_reader.isContainer()) {
        const bool isMap = m_reader.isMap();
        if (m_reader.isLengthKnown())
            checkLength(m_reader.length(), isMap ? 2 : 1, "a container");
        enter("a container");
        while (m_reader.hasNext())
            skip();
        leave();
        return;
    }
    if (m_reader.isTag()) {
        // A chain of tags is stepped over in a loop, and no longer than nesting may be deep.
        for (int chained = 0; m_reader.isTag(); ++chained) {
            if (chained == m_limits.maxDepth)
                fail(QStringLiteral("tags chained deeper than %1 levels").arg(m_limits.maxDepth));
            advance();
            ensureValid("a tagged item");
        }
        // The chain of tags has ended, so this call meets the tagged item itself and recurses no
        // further on account of tags.
        skip();
        return;
    }
    if (m_reader.isString() || m_reader.isByteArray()) {
        skipStringChunks();
        return;
    }
    advance();
}

void WireDecoder::skipStringChunks()
{
    // Chunks are stepped over one by one, never copied.
    for (;;) {
        ensureValid("a string");
        const qsizetype size = m_reader.currentStringChunkSize();
        if (size < 0 || size > bytesLeft())
            fail(QStringLiteral("string longer than the bytes left"));
        // A null buffer of size zero discards the chunk. A string of definite length takes two
        // turns of the loop: one for its content, and one that returns EndOfString and puts the
        // reader on the next item.
        const auto r = m_reader.readStringChunk(nullptr, 0);
        if (r.status == QCborStreamReader::Error || m_reader.lastError() != QCborError::NoError) {
            ensureValid("a string");
            fail(QStringLiteral("truncated string"));
        }
        if (r.status == QCborStreamReader::EndOfString)
            return;
    }
}

// Reads an integer that fits qint64 and moves past it; anything else fails. CBOR integers reach
// from -2^64 to 2^64 - 1, so both signs need their own range check.
qint64 WireDecoder::readSigned(const char* what)
{
    ensureValid(what);
    if (m_reader.isUnsignedInteger()) {
        const quint64 u = m_reader.toUnsignedInteger();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            fail(QStringLiteral("%1 is out of range").arg(QLatin1String(what)));
        advance();
        return qint64(u);
    }
    if (m_reader.isNegativeInteger()) {
        // Qt hands over the absolute value, so for -5 it gives 5, n is 4 and the result is -1 - 4
        // = -5. For -2^64 it gives 0, the subtraction wraps to the largest quint64, and the check
        // below refuses it.
        const quint64 n = quint64(m_reader.toNegativeInteger()) - 1; // the value is -1 - n
        if (n > quint64(std::numeric_limits<qint64>::max()))
            fail(QStringLiteral("%1 is out of range").arg(QLatin1String(what)));
        advance();
        return -1 - qint64(n);
    }
    fail(QStringLiteral("%1 is not an integer").arg(QLatin1String(what)));
}

quint64 WireDecoder::readUnsigned(const char* what)
{
    ensureValid(what);
    if (!m_reader.isUnsignedInteger())
        fail(QStringLiteral("%1 is not an unsigned integer").arg(QLatin1String(what)));
    const quint64 u = m_reader.toUnsignedInteger();
    advance();
    return u;
}

qint64 WireDecoder::readInteger(const char* what) { return readSigned(what); }

// The message names both the item and the refused value. min and max must themselves lie within
// int, because the result is cast without another check.
int WireDecoder::readInt(const char* what, qint64 min, qint64 max)
{
    const qint64 v = readSigned(what);
    if (v < min || v > max)
        fail(QStringLiteral("%1 (%2) is out of range").arg(QLatin1String(what)).arg(v));
    return int(v);
}

bool WireDecoder::readBool(const char* what)
{
    ensureValid(what);
    if (!m_reader.isBool())
        fail(QStringLiteral("%1 is not a boolean").arg(QLatin1String(what)));
    const bool b = m_reader.toBool();
    advance();
    return b;
}

// Joins the chunks of a text or byte string, for which readChunk returns one chunk per call. The
// EndOfString result already puts the reader on the next item, so callers must not call advance()
// afterwards.
template <typename T, typename ReadChunk>
T WireDecoder::readChunked(const char* what, ReadChunk readChunk)
{
    T out;
    for (;;) {
        ensureValid(what);
        const qsizetype size = m_reader.currentStringChunkSize();
        // Checked before the chunk is read, so that a false length cannot cause a large
        // allocation.
        if (size < 0 || size > bytesLeft())
            fail(QStringLiteral("%1 is longer than the bytes left").arg(QLatin1String(what)));
        auto r = readChunk();
        if (r.status == QCborStreamReader::Error) {
            ensureValid(what);
            fail(QStringLiteral("%1: %2").arg(QLatin1String(what), m_reader.lastError().toString()));
        }
        // The first chunk is moved in, so a string sent in one piece is not copied again.
        if (out.isEmpty())
            out = std::move(r.data);
        else
            out += r.data;
        if (r.status == QCborStreamReader::EndOfString)
            return out;
    }
}

QString WireDecoder::readText(const char* what)
{
    ensureValid(what);
    if (!m_reader.isString())
        fail(QStringLiteral("%1 is not a text string").arg(QLatin1String(what)));
    return readChunked<QString>(what, [this] { return m_reader.readString(); });
}

QByteArray WireDecoder::readBytes(const char* what)
{
    ensureValid(what);
    if (!m_reader.isByteArray())
        fail(QStringLiteral("%1 is not a byte string").arg(QLatin1String(what)));
    return readChunked<QByteArray>(what, [this] { return m_reader.readByteArray(); });
}

// Reads any value and restores its variant type from the wire form. It calls itself through lists
// and maps, whose depth enter() limits. Tagged values go to readTagged(), which reads plain
// content only, so a tag inside a tag is refused.
QVariant WireDecoder::readVariant()
{
    ensureValid("a value");
    switch (m_reader.type()) {
    case QCborStreamReader::UnsignedInteger: {
        const quint64 u = m_reader.toUnsignedInteger();
        advance();
        // An untagged integer becomes the narrowest of int, qlonglong and qulonglong that holds
        // it: 7 is an int, 3000000000 a qlonglong and 2^63 a qulonglong. Kinds that must survive
        // whatever their value come with a tag instead.
        if (u <= quint64(std::numeric_limits<int>::max()))
            return QVariant(int(u));
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return QVariant(qlonglong(u));
        return QVariant(qulonglong(u));
    }
    case QCborStreamReader::NegativeInteger: {
        const qint64 v = readSigned("an integer");
        if (v >= std::numeric_limits<int>::min())
            return QVariant(int(v));
        return QVariant(qlonglong(v));
    }
    case QCborStreamReader::ByteArray:
        return QVariant(readBytes("a byte string"));
    case QCborStreamReader::String:
        return QVariant(readText("a text string"));
    case QCborStreamReader::Array:
        return QVariant(readVariantList());
    case QCborStreamReader::Map: {
        QVariantMap map;
        enterMap("a map");
        while (m_reader.hasNext()) {
            // The key gets its own statement because the order in which function arguments are
            // evaluated is not fixed, and the key comes first in the input. If a key is repeated,
            // the later value replaces the earlier one.
            const QString key = readText("a map key");
            map.insert(key, readVariant());
        }
        leave();
        return QVariant(map);
    }
    case QCborStreamReader::Tag:
        return readTagged();
    case QCborStreamReader::SimpleType: {
        const QCborSimpleType st = m_reader.toSimpleType();
        QVariant v;
        switch (st) {
        case QCborSimpleType::False:
            v = QVariant(false);
            break;
        case QCborSimpleType::True:
            v = QVariant(true);
            break;
        case QCborSimpleType::Null:
            v = var::null();
            break;
        // v stays an invalid QVariant here, which keeps undefined distinct from null.
        case QCborSimpleType::Undefined:
            break;
        default:
            fail(QStringLiteral("unknown simple value %1").arg(int(st)));
        }
        advance();
        return v;
    }
    case QCborStreamReader::Float16: {
        const double d = double(float(m_reader.toFloat16()));
        advance();
        return QVariant(d);
    }
    case QCborStreamReader::Float: {
        const float f = m_reader.toFloat();
        advance();
        return QVariant(f);
    }
    case QCborStreamReader::Double: {
        const double d = m_reader.toDouble();
        advance();
        return QVariant(d);
    }
    case QCborStreamReader::Invalid:
        break;
    }
    ensureValid("a value");
    fail(QStringLiteral("unknown item"));
}

// Restores the types that a bare integer cannot tell apart. Each case reads the content and sets
// ok; a value out of range is refused in one place after the switch, before v can be returned.
QVariant WireDecoder::readTagged()
{
    const quint64 tag = quint64(m_reader.toTag());
    advance();
    ensureValid("a tagged value");
    bool ok = true;
    QVariant v;
    switch (tag) {
    case WireCodec::TagChar:
        v = checkedSigned<char>(readSigned("a char"), &ok);
        break;
    case WireCodec::TagSChar:
        v = checkedSigned<signed char>(readSigned("a signed char"), &ok);
        break;
    case WireCodec::TagUChar:
        v = checkedUnsigned<uchar>(readUnsigned("an unsigned char"), &ok);
        break;
    case WireCodec::TagShort:
        v = checkedSigned<short>(readSigned("a short integer"), &ok);
        break;
    case WireCodec::TagUShort:
        v = checkedUnsigned<ushort>(readUnsigned("an unsigned short integer"), &ok);
        break;
    case WireCodec::TagUInt:
        v = checkedUnsigned<uint>(readUnsigned("an unsigned integer"), &ok);
        break;
    case WireCodec::TagLong:
        v = checkedSigned<long>(readSigned("a long integer"), &ok);
        break;
    case WireCodec::TagULong:
        v = checkedUnsigned<unsigned long>(readUnsigned("an unsigned long integer"), &ok);
        break;
    case WireCodec::TagLongLong:
        v = QVariant(qlonglong(readSigned("a 64-bit integer")));
        break;
    case WireCodec::TagULongLong:
        v = QVariant(qulonglong(readUnsigned("an unsigned 64-bit integer")));
        break;
    case WireCodec::TagDate: {
        // An invalid date travels as a tagged null and comes back as an invalid QDate, not as a
        // null variant. Time and date-time do the same below.
        if (m_reader.isNull()) {
            advance();
            return QVariant(QDate());
        }
        const qint64 days = readSigned("a date");
        ok = days >= kFirstWallDay && days <= kLastWallDay;
        // Day 0 is 1970-01-01. A day out of range is replaced by 0 merely to keep the conversion
        // within bounds; ok is false then and the function fails below.
        v = QVariant(QDate::fromJulianDay(wallclock::kUnixEpochJulianDay + (ok ? days : 0)));
        break;
    }
    case WireCodec::TagTime: {
        if (m_reader.isNull()) {
            advance();
            return QVariant(QTime());
        }
        const qint64 ms = readSigned("a time");
        ok = ms >= 0 && ms < kMsecsPerDay;
        v = QVariant(QTime::fromMSecsSinceStartOfDay(ok ? int(ms) : 0));
        break;
    }
    case WireCodec::TagWallDateTime: {
        if (m_reader.isNull()) {
            advance();
            return QVariant(QDateTime());
        }
        const qint64 wall = readSigned("a date-time");
        ok = wallInRange(wall);
        v = QVariant(wallclock::toDateTime(ok ? wall : 0));
        break;
    }
    default:
        fail(QStringLiteral("unknown tag %1").arg(tag));
    }
    if (!ok)
        fail(QStringLiteral("tagged value out of range for tag %1").arg(tag));
    return v;
}

// Reads an array whose items may each be of a different type. The reservation is bounded, because
// enterArray() has already compared the count with the bytes left.
QVariantList WireDecoder::readVariantList()
{
    const qint64 len = enterArray("a value array");
    QVariantList out;
    if (len > 0)
        out.reserve(len);
    while (m_reader.hasNext())
        out.append(readVariant());
    leave();
    return out;
}

FieldDefs WireDecoder::readFieldDefs()
{
    // A definition takes at least 8 bytes: the array, an empty name, a type name of
    // four letters or more, and four one-byte items.
    const qint64 len = enterArray("the field definitions", 8);
    FieldDefs defs;
    if (len > 0)
        defs.reserve(len);
    while (m_reader.hasNext()) {
        // The items are positional, so the order of the reads below is the wire order and must
        // match the encoder.
        enterArray("a field definition");
        FieldDef f;
        f.name = readText("a field name");
        const QString typeName = readText("a field type");
        f.type = fieldTypeFromName(typeName);
        // Unknown is both a real type name and the sign of a failed lookup. Comparing the name
        // tells the two apart, so only a name that is not known causes an error.
        if (f.type == FieldType::Unknown && typeName != fieldTypeName(FieldType::Unknown))
            fail(QStringLiteral("unknown field type '%1'").arg(typeName));
        f.size = readInt("a field size", 0, std::numeric_limits<int>::max());
        f.required = readBool("a field's required flag");
        f.providerFlags = ProviderFlags(readInt("provider flags", 0, 0xff));
        f.readOnly = readBool("a field's read-only flag");
        // Items after the sixth are passed over, so a definition can grow at its end without
        // breaking this reader.
        while (m_reader.hasNext())
            skip();
        leave();
        defs.append(std::move(f));
    }
    leave();
    return defs;
}

// Stores the current text item in a cell and leaves the reader on the next item. The caller must
// already have checked that the item is a valid text string.
void WireDecoder::readUtf8Into(RowStore& rows, int row, int col)
{
    const qsizetype size = m_reader.currentStringChunkSize();
    if (m_reader.isLengthKnown()) {
        // A definite string lies whole in the input after its header: hand those bytes to
        // the store without a copy, then step over them (one chunk, then its end).
        const qint64 start = m_reader.currentOffset();
        if (size < 0 || start >= m_bytes.size())
            fail(QStringLiteral("text longer than the bytes left"));
        // The reader's offset points at the string's initial byte, so the text starts after the
        // header. A 300-byte string written with a two-byte length has 3 header bytes, so its text
        // begins at start + 3.
        const qint64 at = start + headerBytes(quint8(m_bytes.at(start)));
        if (at + size > m_bytes.size())
            fail(QStringLiteral("text longer than the bytes left"));
        rows.setUtf8(row, col, m_bytes.constData() + at, size);
        if (m_reader.readStringChunk(nullptr, 0).status != QCborStreamReader::Ok
            || m_reader.readStringChunk(nullptr, 0).status != QCborStreamReader::EndOfString) {
            ensureValid("text");
            fail(QStringLiteral("bad text"));
        }
        return;
    }
    if (size < 0 || size > bytesLeft())
        fail(QStringLiteral("text longer than the bytes left"));
    // A string of indefinite length has its chunks scattered between headers, so it is gathered
    // first and stored in one call.
    m_chunk.clear();
    for (;;) {
        ensureValid("text");
        const qsizetype chunk = m_reader.currentStringChunkSize();
        if (chunk < 0 || chunk > bytesLeft())
            fail(QStringLiteral("text longer than the bytes left"));
        const qsizetype start = m_chunk.size();
        m_chunk.resize(start + chunk);
        const auto r = m_reader.readStringChunk(m_chunk.data() + start, chunk);
        if (r.status == QCborStreamReader::Error) {
            ensureValid("text");
            fail(QStringLiteral("bad text chunk"));
        }
        // Cuts the buffer to what was really read. Chunks of 3 and 2 bytes bring it to 3 and then
        // 5; the closing EndOfString adds 0 and it stays at 5.
        m_chunk.resize(start + qMax<qsizetype>(r.data, 0));
        if (r.status == QCborStreamReader::EndOfString)
            break;
    }
    rows.setUtf8(row, col, m_chunk.constData(), m_chunk.size());
}

void WireDecoder::readRowValue(RowStore& rows, int row, int col)
{
    ensureValid("a row value");
    if (m_reader.isNull() || m_reader.isUndefined()) {
        advance();
        return; // new rows start null
    }
    const FieldType type = rows.fields()[col].type;
    switch (rows.storage(col)) {
    case RowStore::Storage::Int: {
        if (type == FieldType::Boolean) {
            if (!m_reader.isBool())
                fail(QStringLiteral("value of boolean field '%1' is not a boolean").arg(rows.fields()[col].name));
            rows.setInt(row, col, m_reader.toBool() ? 1 : 0);
            advance();
            return;
        }
        if (!m_reader.isInteger())
            fail(QStringLiteral("value of integer field '%1' is not an integer").arg(rows.fields()[col].name));
        const qint64 v = readSigned("an integer value");
        // Smallint and Integer have their own ranges; other integer types may use all of qint64.
        // Change these limits together with those in DirectRows::value().
        const bool fits = type == FieldType::Smallint ? (v >= -32768 && v <= 32767)
                        : type == FieldType::Integer
                            ? (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
                            : true;
        if (!fits)
            fail(QStringLiteral("value %1 out of range for field '%2'").arg(v).arg(rows.fields()[col].name));
        rows.setInt(row, col, v);
        return;
    }
    case RowStore::Storage::Wall: {
        if (!m_reader.isInteger())
            fail(QStringLiteral("value of date/time field '%1' is not an integer").arg(rows.fields()[col].name));
        const qint64 v = readSigned("a date/time value");
        // A time must lie within one day, from 0 up to but not including kMsecsPerDay. Date and
        // DateTime share the wider range of wallInRange().
        if (type == FieldType::Time ? (v < 0 || v >= kMsecsPerDay) : !wallInRange(v))
            fail(QStringLiteral("%1 %2 out of range for field '%3'")
                     .arg(type == FieldType::Time ? QStringLiteral("time") : QStringLiteral("date"))
                     .arg(v)
                     .arg(rows.fields()[col].name));
        rows.setWallMsecs(row, col, v);
        return;
    }
    case RowStore::Storage::Double: {
        double d = 0;
        if (m_reader.isDouble())
            d = m_reader.toDouble();
        else if (m_reader.isFloat())
            d = double(m_reader.toFloat());
        else if (m_reader.isFloat16())
            d = double(float(m_reader.toFloat16()));
        else if (m_reader.isInteger()) {
            // readSigned() has already moved the reader, so this branch returns before the
            // advance() that the floating-point forms need.
            rows.setDouble(row, col, double(readSigned("a number")));
            return;
        } else
            fail(QStringLiteral("value of numeric field '%1' is not a number").arg(rows.fields()[col].name));
        rows.setDouble(row, col, d);
        advance();
        return;
    }
    case RowStore::Storage::Text:
        if (!m_reader.isString())
            fail(QStringLiteral("value of text field '%1' is not a text string").arg(rows.fields()[col].name));
        readUtf8Into(rows, row, col);
        return;
    case RowStore::Storage::Bytes:
        if (!m_reader.isByteArray())
            fail(QStringLiteral("value of blob field '%1' is not a byte string").arg(rows.fields()[col].name));
        rows.setBytes(row, col, readBytes("a blob value"));
        return;
    }
}

// Appends the rows of one array to the store, whose fields must already be set since they decide
// how each value is read. Row numbers in the errors count from the start of the store, not of this
// batch.
void WireDecoder::readRows(RowStore& rows)
{
    const int cols = rows.columnCount();
    // A row takes its array header and at least one byte per value.
    const qint64 len = enterArray("the rows", 1 + qint64(cols));
    if (len > std::numeric_limits<int>::max())
        fail(QStringLiteral("too many rows"));
    // Later batches of a streamed answer grow the store as it grows, not by exact steps.
    if (len > 0 && rows.rowCount() == 0)
        rows.reserve(int(len));
    while (m_reader.hasNext()) {
        // Needed besides the check on len: the array may have an indefinite length, and the store
        // may already hold rows from earlier batches.
        if (rows.rowCount() == std::numeric_limits<int>::max())
            fail(QStringLiteral("too many rows"));
        const qint64 n = enterArray("a row");
        // n is -1 for a row of indefinite length, whose values are counted as they come: too few
        // fail in the loop below, too many in leave().
        if (n >= 0 && n != cols)
            fail(QStringLiteral("row %1 has %2 values for %3 fields").arg(rows.rowCount()).arg(n).arg(cols));
        const int r = rows.appendRow();
        // A definite row holds exactly cols items (a short input shows as truncation).
        for (int c = 0; c < cols; ++c) {
            if (n < 0 && !m_reader.hasNext())
                fail(QStringLiteral("row %1 has fewer values than the %2 fields").arg(r).arg(cols));
            readRowValue(rows, r, c);
        }
        leave();
    }
    leave();
}

// Reads a packet from its map; a key that is absent leaves its member at the default. The levels
// are the map, the array of rows and each row, so a packet needs a depth of at least 3.
DataPacket WireDecoder::readPacket()
{
    // Counted on entry, so a packet that fails later on is included.
    WireCodec::countPacketDecoded();
    DataPacket packet;
    enterMap("a data packet");
    bool haveFields = false;
    unsigned seen = 0;
    while (m_reader.hasNext()) {
        const qint64 key = readSigned("a data packet key");
        if (key >= 0 && key < 32) {
            // One bit per key marks what has been read: keys 0 and 2 give seen = 1 and then 5. A
            // second key 0 would replace the store and lose its rows, and a second key 2 would
            // append more, so repeats are refused. Keys outside 0 to 31 are not tracked, because
            // they are merely skipped.
            if (seen & (1u << key))
                fail(QStringLiteral("data packet key %1 repeated").arg(key));
            seen |= 1u << key;
        }
        switch (key) {
        case 0:
            packet.rows = RowStore(readFieldDefs());
            haveFields = true;
            break;
        case 1:
            packet.truncated = readBool("the truncated flag");
            break;
        case 2:
            // Row values can be decoded only once the column types are known, so the order of
            // these two keys matters although they sit in a map.
            if (!haveFields)
                fail(QStringLiteral("data packet rows come before its field definitions"));
            readRows(packet.rows);
            break;
        case 3:
            packet.continuation = readVariantList();
            break;
        default:
            skip();
        }
    }
    leave();
    return packet;
}

// Reads the changes to be applied, with the same rules on repeated keys and on fields before rows
// as readPacket(). Unlike packet rows, the values here are variants that carry their own type on
// the wire.
Delta WireDecoder::readDelta()
{
    Delta delta;
    enterMap("a delta");
    bool haveFields = false;
    unsigned seen = 0;
    while (m_reader.hasNext()) {
        const qint64 key = readSigned("a delta key");
        if (key >= 0 && key < 32) {
            if (seen & (1u << key))
                fail(QStringLiteral("delta key %1 repeated").arg(key));
            seen |= 1u << key;
        }
        switch (key) {
        case 0:
            delta.fields = readFieldDefs();
            haveFields = true;
            break;
        case 1: {
            if (!haveFields)
                fail(QStringLiteral("delta rows come before its field definitions"));
            // A row takes at least its array header, a kind and two empty arrays.
            const qint64 len = enterArray("the delta rows", 4);
            if (len > 0)
                delta.rows.reserve(len);
            while (m_reader.hasNext()) {
                enterArray("a delta row");
                DeltaRow row;
                // The range 0 to 2 is checked before the cast, so another number cannot become an
                // UpdateKind. If that enumeration grows, this limit has to grow with it.
                row.kind = UpdateKind(readInt("a change kind", 0, 2));
                row.oldValues = readVariantList();
                row.newValues = readVariantList();
                while (m_reader.hasNext())
                    skip();
                leave();
                delta.rows.append(std::move(row));
            }
            leave();
            break;
        }
        default:
            skip();
        }
    }
    leave();
    return delta;
}

// Reads the outcome of an apply request. Absent keys leave the defaults of ApplyResult, and the
// items of each row are read by position, in the order given in WireCodec.h.
ApplyResult WireDecoder::readApplyResult()
{
    ApplyResult result;
    enterMap("an apply result");
    while (m_reader.hasNext()) {
        const qint64 key = readSigned("an apply result key");
        switch (key) {
        case 0:
            result.errorCount = readInt("the error count", 0, std::numeric_limits<int>::max());
            break;
        case 1:
            result.rolledBack = readBool("the rolled back flag");
            break;
        case 2: {
            // At least the array header and six one-byte items.
            const qint64 len = enterArray("the applied rows", 7);
            if (len > 0)
                result.rows.reserve(len);
            while (m_reader.hasNext()) {
                enterArray("an applied row");
                AppliedRow row;
                // -1 is accepted besides the ordinary indexes, and the upper bound is that of int.
                // The index is not compared with a delta, which this reader does not have.
                row.deltaIndex = readInt("a delta index", -1, std::numeric_limits<int>::max());
                row.applied = readBool("the applied flag");
                row.storedValues = readVariantList();
                row.errorMessage = readText("an error message");
                row.errorCode = readInt("an error code", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                row.currentValues = readVariantList();
                while (m_reader.hasNext())
                    skip();
                leave();
                result.rows.append(std::move(row));
            }
            leave();
            break;
        }
        default:
            skip();
        }
    }
    leave();
    return result;
}

// Reads a list of named, typed parameters in the order sent.
ParamValues WireDecoder::readParams()
{
    // At least the array header, an empty name, a type name and a value.
    const qint64 len = enterArray("the parameters", 8);
    ParamValues params;
    if (len > 0)
        params.reserve(len);
    while (m_reader.hasNext()) {
        enterArray("a parameter");
        ParamValue p;
        p.name = readText("a parameter name");
        const QString typeName = readText("a parameter type");
        p.type = fieldTypeFromName(typeName);
        if (p.type == FieldType::Unknown && typeName != fieldTypeName(FieldType::Unknown))
            fail(QStringLiteral("unknown parameter type '%1'").arg(typeName));
        // The value keeps the type given by its own wire form; it is not converted to the type
        // named before it.
        p.value = readVariant();
        while (m_reader.hasNext())
            skip();
        leave();
        params.append(std::move(p));
    }
    leave();
    return params;
}

// Reads a request for data, whose keys may come in any order. A key left out, such as the
// continuation of a first request, keeps the default of DataRequest.
DataRequest WireDecoder::readDataRequest()
{
    DataRequest request;
    enterMap("a data request");
    while (m_reader.hasNext()) {
        const qint64 key = readSigned("a data request key");
        switch (key) {
        case 0:
            request.provider = readText("a provider name");
            break;
        case 1:
            request.commandText = readText("a command text");
            break;
        case 2:
            request.params = readParams();
            break;
        case 3:
            // -1 is the lowest value accepted; anything below it is an error and is not adjusted.
            request.maxRows = readInt("the maximum rows", -1, std::numeric_limits<int>::max());
            break;
        case 4:
            request.metadataOnly = readBool("the metadata-only flag");
            break;
        case 5:
            request.continuation = readVariantList();
            break;
        default:
            skip();
        }
    }
    leave();
    return request;
}

// Reads a request to apply a delta. The nesting is the deepest of the fixed records here: the
// request map, the delta map, its rows, one row and a value list make 5 levels, so a smaller
// maxDepth would refuse any request that carries a changed row.
ApplyRequest WireDecoder::readApplyRequest()
{
    ApplyRequest request;
    enterMap("an apply request");
    while (m_reader.hasNext()) {
        const qint64 key = readSigned("an apply request key");
        switch (key) {
        case 0:
            request.provider = readText("a provider name");
            break;
        case 1:
            request.commandText = readText("a command text");
            break;
        case 2:
            request.delta = readDelta();
            break;
        case 3:
            request.maxErrors = readInt("the maximum errors", -1, std::numeric_limits<int>::max());
            break;
        default:
            skip();
        }
    }
    leave();
    return request;
}

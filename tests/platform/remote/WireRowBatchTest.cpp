// A part of rows read straight from its bytes gives what the checked reader gives: the same
// rows, values and nulls for every form a peer may write, and the same error for every
// batch it refuses, rows already in the store or not.
#include "VariantCompare.h"

#include "platform/core/Exception.h"
#include "platform/core/WallClock.h"
#include "platform/remote/CborWriter.h"
#include "platform/remote/WireDecoder.h"
#include "platform/remote/WireEncoder.h"

#include <QCborStreamWriter>
#include <gtest/gtest.h>
#include <functional>
#include <limits>

namespace {

// Column order is a contract: typical() switches on these positions, and checked() and direct()
// seed column 2 as an integer. Adding or moving a field means changing typical(), kCols and the
// column numbers in cases() with it.
const FieldDefs kFields{{QStringLiteral("B"), FieldType::Boolean},      {QStringLiteral("S"), FieldType::Smallint},
                        {QStringLiteral("I"), FieldType::Integer},      {QStringLiteral("L"), FieldType::Largeint},
                        {QStringLiteral("F"), FieldType::Float},        {QStringLiteral("C"), FieldType::Currency},
                        {QStringLiteral("D"), FieldType::Date},         {QStringLiteral("T"), FieldType::Time},
                        {QStringLiteral("DT"), FieldType::DateTime},    {QStringLiteral("TX"), FieldType::String, 40},
                        {QStringLiteral("FC"), FieldType::FixedChar, 1}, {QStringLiteral("M"), FieldType::Memo},
                        {QStringLiteral("BL"), FieldType::Blob}};

// The head of a CBOR item in its shortest form.
QByteArray head(int major, quint64 arg)
{
    QByteArray out;
    // The major type takes the top three bits of the first byte and the length or its size code
    // the low five, so major 4 (array) gives 0x80 and major 5 (map) gives 0xa0.
    const char m = char(major << 5);
    // Arguments below 24 fit in the first byte itself: head(4, 13) is the single byte 0x8d.
    if (arg < 24) {
        out += char(m | char(arg));
        return out;
    }
    // Larger arguments follow in 1, 2, 4 or 8 bytes, announced by the codes 24 to 27. head(4, 30)
    // gives 98 1e, and head(4, 1000000) gives 9a 00 0f 42 40.
    int bytes = arg <= 0xff ? 1 : arg <= 0xffff ? 2 : arg <= 0xffffffffu ? 4 : 8;
    out += char(m | char(bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27));
    // CBOR puts the most significant byte first, hence the loop from the highest shift down.
    for (int i = bytes - 1; i >= 0; --i)
        out += char((arg >> (8 * i)) & 0xff);
    return out;
}

// The C++ type of the argument picks the CBOR type through the overloads of append(): a QString
// becomes text, a QByteArray a byte string, a bool a simple value. The refused cases with a wrong
// type depend on this, so a cast at a call is part of the test data.
template <typename T>
QByteArray item(const T& v)
{
    QByteArray out;
    QCborStreamWriter(&out).append(v);
    return out;
}

// The value our encoder writes for the column in a row.
QByteArray typical(int row, int col)
{
    // Odd and even rows mostly take opposite ends of a column's range, so a batch of a few rows
    // covers both limits. The default branch serves column 12, the blob.
    switch (col) {
    case 0:
        return item(row % 2 == 0);
    case 1:
        return item(qint64(row % 3 == 0 ? -32768 : 32767));
    case 2:
        return item(qint64(row % 2 ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint32>::max()));
    case 3:
        return item(row % 2 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
    case 4:
        // Row 0 gives negative zero here, and later rows give fractions with no exact binary form.
        return item(-1234.5678 * row);
    case 5:
        return item(0.25);
    case 6:
        return item(wallclock::fromDateTime(row % 2 ? QDate(-9999, 1, 1) : QDate(9999, 12, 31), QTime(0, 0)));
    case 7:
        return item(qint64(row % 2 ? 0 : wallclock::kMsecsPerDay - 1));
    case 8:
        // In Central European time the clocks jumped from 2:00 to 3:00 on this day, so 2:30 did
        // not exist there. A wall-clock value must come through unchanged, which a detour through
        // local time could break.
        return item(wallclock::fromDateTime(QDate(2021, 3, 28), QTime(2, 30)) + row);
    case 9:
        // The text mixes UTF-8 sequences of one, two, three and four bytes; the emoji also takes
        // two UTF-16 units, so byte, unit and character counts all differ.
        return item(QStringLiteral("Técnicas %1 😀 \u6771").arg(row));
    case 10:
        return item(row % 2 ? QStringLiteral("S") : QStringLiteral("\u00f1"));
    case 11:
        // This writes a text item of length zero, not a CBOR null; nulls come from the replaced
        // values in cases() and from encoderRows().
        return item(QString());
    default:
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end.
        return item(QByteArray("\x00\x01\xfe", 3));
    }
}

// Must equal the number of entries in kFields: batch() claims this many values in the head of a
// row.
constexpr int kCols = 13;

// Rows of typical values, the value of one column in the last row replaced by other bytes
// (nothing replaced when column < 0).
QByteArray batch(int rows, int column = -1, const QByteArray& other = {})
{
    // The bytes are an outer array of rows, each an array of kCols values. With no rows the result
    // is the lone byte 0x80 and a replacement is never placed.
    QByteArray out = head(4, quint64(rows));
    for (int r = 0; r < rows; ++r) {
        out += head(4, kCols);
        // The replacement goes in as raw bytes, so it may be malformed. Since it sits in the last
        // row, a batch of two or more makes the reader take good rows before it meets the odd
        // value.
        for (int c = 0; c < kCols; ++c)
            out += (r == rows - 1 && c == column) ? other : typical(r, c);
    }
    return out;
}

// An empty error means the batch was accepted. After a refusal the rows are not compared, so what
// a reader leaves in the store then is outside this test.
struct Outcome {
    RowStore rows;
    QString error;
};

// The reference side: reads the batch through a decoder object and then calls finish(). Both calls
// sit in the try, so an error from either counts as the refusal.
Outcome checked(const QByteArray& bytes, int rowsBefore)
{
    Outcome o{RowStore(kFields), {}};
    // Seeded rows have just column 2 set. They show whether new rows are added after the old ones
    // without disturbing them.
    for (int i = 0; i < rowsBefore; ++i)
        o.rows.setInt(o.rows.appendRow(), 2, i);
    try {
        WireDecoder dec(bytes);
        dec.readRowBatch(o.rows);
        dec.finish();
    } catch (const Exception& e) {
        o.error = e.message();
    }
    return o;
}

// The side under test, one static call that takes the whole message. Its seeding must stay the
// same as in checked(), because expectSameOutcome() compares the seeded rows too.
Outcome direct(const QByteArray& bytes, int rowsBefore)
{
    Outcome o{RowStore(kFields), {}};
    for (int i = 0; i < rowsBefore; ++i)
        o.rows.setInt(o.rows.appendRow(), 2, i);
    try {
        WireDecoder::decodeRowBatch(bytes, o.rows);
    } catch (const Exception& e) {
        o.error = e.message();
    }
    return o;
}

// The ASSERT macros return from this helper alone, so after a failure the caller goes on with its
// next case.
void expectSameOutcome(const Outcome& expected, const Outcome& actual)
{
    ASSERT_EQ(expected.error.toStdString(), actual.error.toStdString());
    if (!expected.error.isEmpty())
        return;
    // The counts must agree before the loops run, since they index both stores by the expected
    // count.
    ASSERT_EQ(expected.rows.rowCount(), actual.rows.rowCount());
    for (int r = 0; r < expected.rows.rowCount(); ++r)
        for (int c = 0; c < expected.rows.columnCount(); ++c) {
            ASSERT_EQ(expected.rows.isNull(r, c), actual.rows.isNull(r, c)) << "row " << r << " col " << c;
            // Wall-clock columns are compared by their stored milliseconds, without a conversion
            // to a variant. Nulls take the other branch, so no milliseconds are read from a null
            // cell.
            if (expected.rows.storage(c) == RowStore::Storage::Wall && !expected.rows.isNull(r, c))
                EXPECT_EQ(expected.rows.wallMsecsAt(r, c), actual.rows.wallMsecsAt(r, c)) << "row " << r << " col " << c;
            else
                EXPECT_EQ(variantDifference(expected.rows.value(r, c), actual.rows.value(r, c)).toStdString(), "")
                    << "row " << r << " col " << c;
        }
}

} // namespace

namespace {

enum class Expect { Accepted, Refused };

struct BatchCase {
    const char* name;
    QByteArray bytes;
    Expect expect;
};

// The column wraps round, so rowOf(14) claims 14 values and ends with a second boolean, while
// rowOf(12) lacks the blob. Head and content agree in both; just the count differs from the
// fields.
QByteArray rowOf(int values)
{
    QByteArray out = head(4, quint64(values));
    for (int c = 0; c < values; ++c)
        out += typical(0, c % kCols);
    return out;
}

// Rows of typical values, some null, as WireEncoder writes them.
QByteArray encoderRows()
{
    RowStore s(kFields);
    WireDecoder dec(batch(40));
    dec.readRowBatch(s);
    // The nulls run diagonally: row 2 loses columns 2, 7 and 12, row 3 columns 3 and 8. Over five
    // rows each column is null once, next to neighbours that hold values.
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = r % 5; c < kCols; c += 5)
            s.setNull(r, c);
    QByteArray out;
    WireEncoder(&out).writeRows(s, 0, s.rowCount());
    return out;
}

// Each case states its verdict for the checked reader; the direct one is then held to the same
// result. A new case needs the verdict as well as the bytes, otherwise two readers that err alike
// would pass.
std::vector<BatchCase> cases()
{
    const qint64 firstWall = wallclock::fromDateTime(QDate(-9999, 1, 1), QTime(0, 0));
    // Thirteen values fit a one-byte head, so mid(1) strips exactly the head, and 0x9f with a
    // closing 0xff turns the row into an array of indefinite length. With 24 columns or more that
    // cut would be wrong.
    const QByteArray oneRow = rowOf(kCols);
    // Raw items carry explicit lengths where they hold zero bytes, and a literal is split where a
    // hex escape would swallow the next letter, as before "and". The cut-short case drops the last
    // three bytes, which leaves the final blob with its head 0x43 and no content.
    return {
        {"rows as our encoder writes them", encoderRows(), Expect::Accepted},
        {"typical rows", batch(30), Expect::Accepted},
        {"no rows", batch(0), Expect::Accepted},
        {"null text", batch(3, 9, "\xf6"), Expect::Accepted},
        {"undefined boolean", batch(3, 0, "\xf7"), Expect::Accepted},
        {"null blob", batch(3, 12, "\xf6"), Expect::Accepted},
        {"integer in a float column", batch(2, 4, item(qint64(-7))), Expect::Accepted},
        {"single precision in a float column", batch(2, 4, QByteArray("\xfa\x3f\xc0\x00\x00", 5)), Expect::Accepted},
        {"half precision in a float column", batch(2, 5, QByteArray("\xf9\x3e\x00", 3)), Expect::Accepted},
        {"text length in more bytes than needed", batch(2, 9, QByteArray("\x79\x00\x03qzx", 6)), Expect::Accepted},
        {"integer in more bytes than needed", batch(2, 2, QByteArray("\x1a\x00\x00\x00\x05", 5)), Expect::Accepted},
        {"text in chunks", batch(2, 9, QByteArray("\x7f\x62\xc3\xb1\x63" "and\xff", 9)), Expect::Accepted},
        {"row of indefinite length", head(4, 1) + "\x9f" + oneRow.mid(1) + "\xff", Expect::Accepted},
        {"rows of indefinite length", "\x9f" + oneRow + oneRow + "\xff", Expect::Accepted},
        {"empty text in a one-letter column", batch(2, 10, item(QString(""))), Expect::Accepted},
        {"one letter past Latin-1", batch(2, 10, item(QStringLiteral("\u6771"))), Expect::Accepted},
        {"smallint past its range", batch(2, 1, item(qint64(32768))), Expect::Refused},
        {"integer past its range", batch(2, 2, item(qint64(1) << 31)), Expect::Refused},
        {"unsigned past 64 bits", batch(2, 3, QByteArray("\x1b\xff\xff\xff\xff\xff\xff\xff\xff", 9)), Expect::Refused},
        {"negative past 64 bits", batch(2, 3, QByteArray("\x3b\xff\xff\xff\xff\xff\xff\xff\xff", 9)), Expect::Refused},
        {"unsigned past 64 bits in a float column", batch(2, 4, QByteArray("\x1b\xff\xff\xff\xff\xff\xff\xff\xff", 9)), Expect::Refused},
        {"integer in a boolean column", batch(2, 0, item(qint64(1))), Expect::Refused},
        {"integer in a text column", batch(2, 9, item(qint64(1))), Expect::Refused},
        {"text in an integer column", batch(2, 2, item(QStringLiteral("1"))), Expect::Refused},
        {"text in a blob column", batch(2, 12, item(QStringLiteral("x"))), Expect::Refused},
        {"bytes in a text column", batch(2, 9, item(QByteArray("x"))), Expect::Refused},
        {"date before the calendar", batch(2, 6, item(firstWall - 1)), Expect::Refused},
        {"time of the next day", batch(2, 7, item(qint64(wallclock::kMsecsPerDay))), Expect::Refused},
        {"negative time", batch(2, 7, item(qint64(-1))), Expect::Refused},
        {"tagged integer", batch(2, 2, QByteArray("\xc1\x05", 2)), Expect::Refused},
        {"text that is not UTF-8 (replacement characters)", batch(2, 9, QByteArray("\x62\xc3\x28", 3)), Expect::Accepted},
        {"text longer than the bytes left", batch(1, 12, QByteArray("\x58\x64" "ab", 4)), Expect::Refused},
        {"row one value short", head(4, 1) + rowOf(kCols - 1), Expect::Refused},
        {"row one value long", head(4, 1) + rowOf(kCols + 1), Expect::Refused},
        {"a map for a row", head(4, 1) + head(5, 0), Expect::Refused},
        {"more rows claimed than the bytes hold", head(4, 1000000) + oneRow, Expect::Refused},
        {"a byte after the rows", batch(2) + QByteArray(1, '\0'), Expect::Refused},
        {"cut short", batch(2).chopped(3), Expect::Refused},
        {"not an array", item(QStringLiteral("rows")), Expect::Refused},
    };
}

TEST(WireRowBatch, ReadsAndRefusesWhatTheCheckedReaderDoes)
{
    for (const BatchCase& c : cases()) {
        // Zero and three rows beforehand cover a fresh store and one that already holds data.
        for (const int before : {0, 3}) {
            SCOPED_TRACE(std::string(c.name) + (before ? ", after rows" : ""));
            const Outcome expected = checked(c.bytes, before);
            // Checks the reference itself against the stated verdict before it serves as the
            // measure for the other reader.
            EXPECT_EQ(expected.error.isEmpty(), c.expect == Expect::Accepted) << expected.error.toStdString();
            expectSameOutcome(expected, direct(c.bytes, before));
        }
    }
}

TEST(WireRowBatch, LimitsHoldAsForTheCheckedReader)
{
    WireLimits shallow;
    // Rows nest inside the outer array, so the batch is two levels deep and one level is too few.
    shallow.maxDepth = 1;
    WireLimits small;
    // Five rows take well over 100 bytes: the first six columns alone need 36 bytes a row.
    small.maxMessageBytes = 100;
    for (const WireLimits& limits : {shallow, small}) {
        const QByteArray bytes = batch(5);
        QString expected;
        try {
            // The decoder is built inside the try, so a limit enforced by its constructor would
            // count as well as one met while reading.
            WireDecoder dec(bytes, limits);
            RowStore rows(kFields);
            dec.readRowBatch(rows);
            dec.finish();
        } catch (const Exception& e) {
            expected = e.message();
        }
        // Without this an empty message from a reader that accepted the bytes would become the
        // expected text.
        ASSERT_FALSE(expected.isEmpty());
        RowStore rows(kFields);
        try {
            WireDecoder::decodeRowBatch(bytes, rows, limits);
            ADD_FAILURE() << "accepted past the limit";
        } catch (const ERemoteError& e) {
            EXPECT_EQ(e.message().toStdString(), expected.toStdString());
        }
    }
}

} // namespace

/*
 * Exercises the typed row storage directly, without a dataset on top. Values go in through the
 * converting setValue or through typed setters such as setText, setUtf8 and setInt, and are read
 * back to check type, nullness and text. The later tests turn to storage: reuse of text space,
 * dropping rows, and copying or moving whole stores. Cells are addressed by row and column index,
 * and the append methods return the row index that later calls use.
 */
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/RowStore.h"

#include <gtest/gtest.h>

namespace {

// One column is enough for the conversion and text tests, which then address column 0 throughout.
FieldDefs oneColumn(FieldType t)
{
    FieldDef f;
    f.name = "C";
    f.type = t;
    return FieldDefs{f};
}

struct ConversionCase {
    const char* label;
    FieldType type;
    QVariant input;
    // The type of this value matters as well as its content, since the test compares both.
    QVariant expected; // invalid: EConvertError expected
};

class RowStoreConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(RowStoreConversion, StoresInTheColumnType)
{
    const ConversionCase& c = GetParam();
    RowStore s(oneColumn(c.type));
    const int r = s.appendRow();
    // The row is new, so "as it was" means null: a conversion that fails must do so before it
    // writes to the cell.
    if (!c.expected.isValid()) {
        EXPECT_THROW(s.setValue(r, 0, c.input), EConvertError);
        EXPECT_TRUE(s.isNull(r, 0)) << "a rejected value leaves the cell as it was";
        return;
    }
    s.setValue(r, 0, c.input);
    const QVariant got = s.value(r, 0);
    // QVariant compares numbers across types, so QVariant(3) equals QVariant(3.0). The type check
    // is what catches a value returned in the wrong type.
    EXPECT_EQ(got.typeId(), c.expected.typeId());
    EXPECT_EQ(got, c.expected);
}

// The range cases sit beyond the column's limit: 40000 against 32767 for Smallint, and 1 << 33,
// which is 8589934592, against 2147483647 for Integer. Text may have blanks around the number but
// no trailing letter, 2.6 rounds up to 3 instead of being cut to 2, and a decimal comma is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowStoreConversion,
    ::testing::Values(
        ConversionCase{"text_to_int", FieldType::Integer, QVariant(QStringLiteral(" 42 ")), QVariant(42)},
        ConversionCase{"double_rounds", FieldType::Integer, QVariant(2.6), QVariant(3)},
        ConversionCase{"int_out_of_smallint", FieldType::Smallint, QVariant(40000), QVariant()},
        ConversionCase{"int_out_of_integer", FieldType::Integer, QVariant(qlonglong(1) << 33), QVariant()},
        ConversionCase{"largeint_keeps_64_bits", FieldType::Largeint, QVariant(qlonglong(1) << 40),
                       QVariant(qlonglong(1) << 40)},
        ConversionCase{"bad_text_to_int", FieldType::Integer, QVariant(QStringLiteral("12a")), QVariant()},
        ConversionCase{"text_to_bool_S", FieldType::Boolean, QVariant(QStringLiteral("s")), QVariant(true)},
        ConversionCase{"bad_text_to_bool", FieldType::Boolean, QVariant(QStringLiteral("maybe")), QVariant()},
        ConversionCase{"iso_text_to_date", FieldType::Date, QVariant(QStringLiteral("2024-02-29")),
                       QVariant(QDate(2024, 2, 29))},
        ConversionCase{"datetime_to_date_drops_time", FieldType::Date, QVariant(QDateTime(QDate(2024, 3, 1), QTime(13, 5))),
                       QVariant(QDate(2024, 3, 1))},
        ConversionCase{"datetime_keeps_msecs", FieldType::DateTime,
                       QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))),
                       QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)))},
        ConversionCase{"date_before_1970", FieldType::Date, QVariant(QDate(1950, 6, 15)), QVariant(QDate(1950, 6, 15))},
        ConversionCase{"bad_text_to_date", FieldType::Date, QVariant(QStringLiteral("yesterday")), QVariant()},
        ConversionCase{"number_to_text", FieldType::String, QVariant(7), QVariant(QStringLiteral("7"))},
        ConversionCase{"bad_text_to_float", FieldType::Float, QVariant(QStringLiteral("1,5")), QVariant()}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RowStore, NullAndEmptyBothStoreNull)
{
    RowStore s(oneColumn(FieldType::String));
    const int r = s.appendRow();
    EXPECT_TRUE(var::isNull(s.value(r, 0))) << "new rows are null";
    // The cell gets a text before each of the two null writes, so that each has something to
    // clear.
    s.setValue(r, 0, QStringLiteral("x"));
    s.setValue(r, 0, QVariant());
    EXPECT_TRUE(var::isNull(s.value(r, 0)));
    s.setValue(r, 0, QStringLiteral("x"));
    s.setValue(r, 0, var::null());
    EXPECT_TRUE(s.isNull(r, 0));
    s.setText(r, 0, u"");
    EXPECT_FALSE(s.isNull(r, 0)) << "an empty text set directly is a value, not null";
    // QString() and QString("") compare equal, so this checks for empty content; the isNull check
    // before it is what tells a value from null.
    EXPECT_EQ(s.value(r, 0), QVariant(QString()));
}

TEST(RowStore, RepeatedEditsReuseTheTextPlace)
{
    RowStore s(oneColumn(FieldType::String));
    const int r = s.appendRow();
    s.setText(r, 0, u"a fairly long course name");
    // Measured after the longer text is in place, so each later text fits the space already taken.
    const qsizetype before = s.memoryUsage();
    // The bound is inclusive: i = 1000 is even, so the loop ends on the long text that is checked
    // below.
    for (int i = 0; i <= 1000; ++i)
        s.setText(r, 0, i % 2 ? u"short" : u"a fairly long course name");
    EXPECT_EQ(s.memoryUsage(), before);
    EXPECT_EQ(s.textAt(r, 0), QStringLiteral("a fairly long course name"));
    // A longer text after a null does not overwrite a neighbour's text.
    const int r2 = s.appendRow();
    s.setText(r2, 0, u"second");
    // Setting null first means the next text cannot count on the old place being big enough; it
    // needs a new one, clear of "second".
    s.setNull(r, 0);
    s.setText(r, 0, u"a text much longer than the original one");
    EXPECT_EQ(s.textAt(r2, 0), QStringLiteral("second"));
    EXPECT_EQ(s.textAt(r, 0), QStringLiteral("a text much longer than the original one"));
}

TEST(RowStore, Utf8InputDecodesAsciiAndMultibyteText)
{
    // The cases cover sequences of one to four bytes. The four-byte emoji becomes two UTF-16
    // units, so a decoder that writes one unit per character would fail on it.
    const struct {
        QByteArray utf8;
        QString expected;
    } cases[] = {
        {QByteArray("plain"), QStringLiteral("plain")},
        {QByteArray("Educaci\xc3\xb3n no formal"), QString::fromUtf8("Educación no formal")},
        {QByteArray("\xe2\x82\xac 10"), QString::fromUtf8("€ 10")},
        {QByteArray("emoji \xf0\x9f\x98\x80 end"), QString::fromUtf8("emoji 😀 end")},
        {QByteArray(""), QString()},
    };
    RowStore s(oneColumn(FieldType::String));
    for (const auto& c : cases) {
        const int r = s.appendRow();
        s.setUtf8(r, 0, c.utf8.constData(), c.utf8.size());
        // The empty input counts too: zero bytes store an empty text, not a null.
        EXPECT_FALSE(s.isNull(r, 0));
        EXPECT_EQ(s.textAt(r, 0), c.expected) << c.utf8.constData();
    }
    // Rows decoded earlier stay intact as the arena grows.
    EXPECT_EQ(s.textAt(1, 0), QString::fromUtf8("Educación no formal"));
}

TEST(RowStore, RowCopiesAndComparisons)
{
    FieldDefs defs = oneColumn(FieldType::Integer);
    FieldDef t;
    t.name = "T";
    t.type = FieldType::String;
    defs << t;
    RowStore a(defs), b(defs);
    const int ra = a.appendRow();
    a.setRowValues(ra, {QVariant(5), QVariant(QStringLiteral("five"))});
    // Copies across stores with equal columns, so the text has to be brought into the second
    // store; nulling it there must not reach the first.
    const int rb = b.appendRowFrom(a, ra);
    EXPECT_TRUE(b.sameValue(rb, 0, a, ra));
    EXPECT_TRUE(b.sameValue(rb, 1, a, ra));
    b.setNull(rb, 1);
    EXPECT_FALSE(b.sameValue(rb, 1, a, ra));
    // Copying back must carry the null over the existing "five" while the number 5 stays.
    a.assignRowFrom(ra, b, rb);
    EXPECT_TRUE(a.isNull(ra, 1));
    EXPECT_EQ(a.value(ra, 0), QVariant(5));
}

} // namespace

// Texts of one letter are read without a copy of their own; changing one read so changes
// neither the store nor another text of the same letter.
TEST(RowStore, OneLetterTextsReadAsTheirOwnValues)
{
    RowStore s(oneColumn(FieldType::FixedChar));
    // Two equal letters come first so that a change to one can be checked against the other. Then
    // follow a letter within Latin-1, one far outside it, and an empty text, which has no letter
    // at all.
    for (const QString& t : {QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("\u00f1"), QStringLiteral("\u6771"), QString("")}) {
        const int r = s.appendRow();
        s.setText(r, 0, t);
    }
    QString first = s.textAt(0, 0);
    const QVariant second = s.value(1, 0);
    // Appending and then writing through the index are two ways to modify the string; both must
    // work on a buffer of its own.
    first.append(u'x');
    first[0] = u'N';
    EXPECT_EQ(first, QStringLiteral("Nx"));
    EXPECT_EQ(s.textAt(0, 0), QStringLiteral("S"));
    EXPECT_EQ(second.toString(), QStringLiteral("S"));
    EXPECT_EQ(s.textAt(2, 0), QStringLiteral("\u00f1"));
    EXPECT_EQ(s.textAt(3, 0), QStringLiteral("\u6771"));
    EXPECT_EQ(s.textAt(4, 0), QString(""));
    const QString read = s.textAt(1, 0);
    EXPECT_EQ(read.utf16()[1], 0) << "terminated like any string";
    EXPECT_EQ(s.value(2, 0), QVariant(QStringLiteral("\u00f1")));
}

// Rows appended null in one step, then dropped again with the texts only they held.
TEST(RowStore, NullRowsAppendedAndTruncated)
{
    const FieldDefs defs{{QStringLiteral("N"), FieldType::Integer}, {QStringLiteral("T"), FieldType::String, 20},
                         {QStringLiteral("F"), FieldType::Float}, {QStringLiteral("B"), FieldType::Blob}};
    RowStore s(defs);
    const int kept = s.appendRow();
    s.setInt(kept, 0, 7);
    s.setText(kept, 1, u"kept text");
    const qsizetype before = s.memoryUsage();
    // With zero rows the call still returns the index the next row would get, here 1, and adds
    // nothing.
    EXPECT_EQ(s.appendNullRows(0), 1);
    const int first = s.appendNullRows(3);
    EXPECT_EQ(first, 1);
    ASSERT_EQ(s.rowCount(), 4);
    for (int r = first; r < 4; ++r)
        for (int c = 0; c < s.columnCount(); ++c)
            EXPECT_TRUE(s.isNull(r, c)) << r << "," << c;
    // This text belongs to row 2 and the bytes below to row 1, both past the cut, so truncation
    // has to drop text and blob content as well as the row count.
    s.setText(first + 1, 1, u"dropped text that is long");
    s.setBytes(first, 3, QByteArray("x"));
    s.truncate(1);
    EXPECT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.textAt(0, 1), QStringLiteral("kept text"));
    EXPECT_EQ(s.intAt(0, 0), 7);
    // The new row takes index 1 again, where the dropped blob was. It must start null and not
    // bring those bytes back.
    const int again = s.appendRow();
    s.setText(again, 1, u"next");
    EXPECT_EQ(s.textAt(0, 1), QStringLiteral("kept text"));
    EXPECT_EQ(s.textAt(again, 1), QStringLiteral("next"));
    EXPECT_TRUE(s.isNull(again, 3));
    s.truncate(5); // past the end: nothing changes
    EXPECT_EQ(s.rowCount(), 2);
    // The kept text was already in this measure, so falling below it would mean that truncation
    // released too much.
    EXPECT_GE(s.memoryUsage(), before);
}

// A copied store owns its values: changing or growing either leaves the other as it was.
TEST(RowStore, CopiesAreIndependentAndMovesCarryTheRows)
{
    const FieldDefs defs{{QStringLiteral("N"), FieldType::Integer}, {QStringLiteral("T"), FieldType::String, 20},
                         {QStringLiteral("F"), FieldType::Float}};
    RowStore original(defs);
    for (int i = 0; i < 5000; ++i) {
        const int r = original.appendRow();
        original.setInt(r, 0, i);
        original.setText(r, 1, QStringLiteral("text %1").arg(i));
        // Rows divisible by three keep a null in the third column: row 3 is null and row 4 holds
        // 2.0, as checked on the copy.
        if (i % 3)
            original.setDouble(r, 2, i * 0.5);
    }
    RowStore copy = original;
    // Longer than "text 10", so the copy needs a new place for it; writing into shared storage
    // would show in the original.
    copy.setText(10, 1, u"changed in the copy, and longer than before");
    copy.setInt(10, 0, -1);
    // Brings the copy to 10000 rows, so its storage has to grow while the original stays at 5000.
    for (int i = 0; i < 5000; ++i)
        copy.setText(copy.appendRow(), 1, u"grown");
    EXPECT_EQ(original.rowCount(), 5000);
    EXPECT_EQ(original.textAt(10, 1), QStringLiteral("text 10"));
    EXPECT_EQ(original.intAt(10, 0), 10);
    EXPECT_EQ(copy.textAt(4999, 1), QStringLiteral("text 4999"));
    EXPECT_TRUE(copy.isNull(3, 2));
    EXPECT_DOUBLE_EQ(copy.doubleAt(4, 2), 2.0);

    RowStore assigned(defs);
    // The target already holds a row, so the assignment must replace content and not add to it.
    assigned.appendRow();
    assigned = original;
    EXPECT_EQ(assigned.rowValues(4999), original.rowValues(4999));

    RowStore moved = std::move(copy);
    EXPECT_EQ(moved.rowCount(), 10000);
    EXPECT_EQ(moved.textAt(10, 1), QStringLiteral("changed in the copy, and longer than before"));
    // Moves into a store that still holds 5000 rows; the last row of the 10000 shows that the old
    // content was replaced.
    original = std::move(moved);
    EXPECT_EQ(original.textAt(9999, 1), QStringLiteral("grown"));
}

// Round trips of variants, data packets, deltas, apply results, parameters and requests.
#include "VariantCompare.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/core/WallClock.h"
#include "platform/remote/CborWriter.h"
#include "platform/remote/WireCodec.h"
#include "support/TimeZoneOverride.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

namespace {

struct VariantCase {
    const char* name;
    QVariant value;
    QVariant expected; // what comes back when it differs from value
};

// The test framework finds this by argument lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

// Puts a null and an empty variant side by side in the innermost list, so their difference is
// checked inside arrays too. The qlonglong 7 would fit an int and must still come back as a
// qlonglong.
QVariantList nestedArrays()
{
    QVariantList inner{1, QStringLiteral("x"), var::null(), QVariant()};
    QVariantList middle{inner, QVariantList{}, qlonglong(7)};
    return QVariantList{middle, QVariantList{middle}, 2.5};
}

// An empty third member means that the value itself is expected. It is filled for the null QString
// and the null QByteArray, which come back empty but not null, and for the string list, which
// comes back as a list of variants. Pairs such as the int 0 and the qlonglong 5 check that the
// type travels, not just the number.
const VariantCase kVariantCases[] = {
    {"empty", QVariant(), {}},
    {"null", var::null(), {}},
    {"false", QVariant(false), {}},
    {"true", QVariant(true), {}},
    {"int zero", QVariant(0), {}},
    {"int min", QVariant(std::numeric_limits<int>::min()), {}},
    {"int max", QVariant(std::numeric_limits<int>::max()), {}},
    {"small qlonglong stays qlonglong", QVariant(qlonglong(5)), {}},
    {"qlonglong min", QVariant(std::numeric_limits<qlonglong>::min()), {}},
    {"qlonglong max", QVariant(std::numeric_limits<qlonglong>::max()), {}},
    {"qulonglong max", QVariant(std::numeric_limits<qulonglong>::max()), {}},
    {"uint max", QVariant(std::numeric_limits<uint>::max()), {}},
    {"small uint stays uint", QVariant(uint(3)), {}},
    {"short min", QVariant::fromValue(short(-32768)), {}},
    {"ushort max", QVariant::fromValue(ushort(65535)), {}},
    {"signed char", QVariant::fromValue((signed char)(-128)), {}},
    {"uchar", QVariant::fromValue(uchar(255)), {}},
    {"char", QVariant::fromValue(char('A')), {}},
    {"long", QVariant::fromValue(long(-1234567890123L)), {}},
    {"unsigned long", QVariant::fromValue((unsigned long)(1234567890123UL)), {}},
    {"whole double stays double", QVariant(3.0), {}},
    {"double fraction", QVariant(0.1), {}},
    {"negative zero", QVariant(-0.0), {}},
    {"infinity", QVariant(std::numeric_limits<double>::infinity()), {}},
    {"nan", QVariant(std::numeric_limits<double>::quiet_NaN()), {}},
    {"double max", QVariant(std::numeric_limits<double>::max()), {}},
    {"float", QVariant(1.5f), {}},
    {"empty string", QVariant(QString()), QVariant(QString(""))},
    {"ascii string", QVariant(QStringLiteral("Curso de primeros auxilios")), {}},
    {"non-ascii string", QVariant(QStringLiteral("Señalización — 日本語 😀 ÑANDÚ")), {}},
    {"string with nul", QVariant(QString::fromUtf16(u"a\0b", 3)), {}},
    {"empty bytes", QVariant(QByteArray()), QVariant(QByteArray(""))},
    {"binary bytes", QVariant(QByteArray("\x00\xff\x80\n", 4)), {}},
    {"date epoch", QVariant(QDate(1970, 1, 1)), {}},
    {"date before epoch", QVariant(QDate(1969, 12, 31)), {}},
    {"date year one", QVariant(QDate(1, 1, 1)), {}},
    {"date year 9999", QVariant(QDate(9999, 12, 31)), {}},
    {"date leap day", QVariant(QDate(2024, 2, 29)), {}},
    {"invalid date", QVariant(QDate()), {}},
    {"time midnight", QVariant(QTime(0, 0)), {}},
    {"time last ms", QVariant(QTime(23, 59, 59, 999)), {}},
    {"invalid time", QVariant(QTime()), {}},
    {"datetime before epoch", QVariant(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999))), {}},
    {"datetime typical", QVariant(QDateTime(QDate(2023, 10, 15), QTime(8, 30, 0, 250))), {}},
    {"datetime far future", QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))), {}},
    {"datetime old", QVariant(QDateTime(QDate(1800, 1, 1), QTime(12, 0))), {}},
    {"invalid datetime", QVariant(QDateTime()), {}},
    {"empty array", QVariant(QVariantList()), {}},
    {"nested arrays", QVariant(nestedArrays()), {}},
    {"string list arrives as array", QVariant(QStringList{QStringLiteral("a"), QStringLiteral("ñ")}),
     QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("ñ")})},
    {"map", QVariant(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("ñ"), QVariantList{var::null(), QString("")}}}),
     {}},
};

class VariantRoundTrip : public ::testing::TestWithParam<VariantCase> {};

TEST_P(VariantRoundTrip, ComesBackWithItsTypeAndValue)
{
    const VariantCase& c = GetParam();
    const QByteArray bytes = WireCodec::encodeVariant(c.value);
    const QVariant back = WireCodec::decodeVariant(bytes);
    // For the "empty" case both members are invalid, so this choice gives an invalid variant,
    // which is the right expectation.
    const QVariant expected = c.expected.isValid() ? c.expected : c.value;
    EXPECT_EQ(variantDifference(expected, back).toStdString(), "");
    // Compared with the value sent and not with the expected one: even where QString() turns into
    // QString(""), the answers of var::isNull and var::isEmpty must not change on the way.
    EXPECT_EQ(var::isNull(back), var::isNull(c.value));
    EXPECT_EQ(var::isEmpty(back), var::isEmpty(c.value));
}

INSTANTIATE_TEST_SUITE_P(Kinds, VariantRoundTrip, ::testing::ValuesIn(kVariantCases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "int
                             // zero" becomes "int_zero". Two cases whose names differ only in
                             // punctuation would collide here.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(WireCodec, DateTimeTravelsAsWallClockWithoutZone)
{
    // The encoded form of a local date-time is its wall milliseconds, whatever the zone.
    const QDateTime dt(QDate(2021, 3, 28), QTime(2, 30));
    const QByteArray bytes = WireCodec::encodeVariant(dt);
    // Reads the raw items, not through decodeVariant, so an error made alike in encoder and
    // decoder cannot hide. next() steps from the tag to the integer it marks.
    QCborStreamReader r(bytes);
    ASSERT_TRUE(r.isTag());
    EXPECT_EQ(quint64(r.toTag()), WireCodec::TagWallDateTime);
    r.next();
    ASSERT_TRUE(r.isInteger());
    EXPECT_EQ(r.toInteger(), wallclock::fromDateTime(dt));
}

TEST(WireCodec, RefusesTypesItCannotCarry)
{
    EXPECT_THROW(WireCodec::encodeVariant(QUrl(QStringLiteral("http://x"))), ERemoteError);
    // The refusal must also reach values nested in a list, where the first item is one the codec
    // can carry.
    EXPECT_THROW(WireCodec::encodeVariant(QVariantList{1, QVariant::fromValue(QUrl())}), ERemoteError);
}

FieldDefs everyTypeFields()
{
    FieldDefs defs;
    const FieldType types[] = {FieldType::String,   FieldType::FixedChar, FieldType::Smallint, FieldType::Integer,
                               FieldType::Largeint, FieldType::Float,     FieldType::Currency, FieldType::Boolean,
                               FieldType::Date,     FieldType::Time,      FieldType::DateTime, FieldType::Memo,
                               FieldType::WideMemo, FieldType::Blob,      FieldType::Unknown};
    int i = 0;
    for (FieldType t : types) {
        FieldDef f;
        // The index keeps the names unique. It is incremented here, so the attributes below work
        // with a number that starts at 1.
        f.name = QStringLiteral("F_%1_%2").arg(fieldTypeName(t)).arg(i++);
        f.type = t;
        f.size = isTextType(t) ? 40 : 0;
        // The remainders by 2, 3 and 4 spread the attributes over the columns: the third has the
        // key flags only, the fourth is required and read-only, the twelfth has all of them. A
        // codec that mixed up two attributes would show it.
        f.required = (i % 2) == 0;
        f.providerFlags = i % 3 == 0 ? ProviderFlags(ProviderFlag::InKey) | ProviderFlag::InWhere | ProviderFlag::InUpdate
                                     : ProviderFlags(ProviderFlag::Hidden);
        f.readOnly = (i % 4) == 0;
        defs.append(f);
    }
    return defs;
}

// Fills one row with a value of each column's type; variant picks a set of edge values.
void fillRow(RowStore& s, int row, int variant)
{
    for (int c = 0; c < s.columnCount(); ++c) {
        const FieldType t = s.fields()[c].type;
        switch (t) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::Memo:
        case FieldType::WideMemo:
        case FieldType::Unknown:
            // The second set uses an empty text, which is a value and must not come back as a
            // null.
            s.setText(row, c, variant == 0 ? QStringLiteral("Técnicas de negociación 😀") : QString(""));
            break;
        case FieldType::Smallint:
            // The integer cases use both ends of the range of their column type, where a narrower
            // or unsigned transfer would change the number.
            s.setInt(row, c, variant == 0 ? -32768 : 32767);
            break;
        case FieldType::Integer:
            s.setInt(row, c, variant == 0 ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint32>::max());
            break;
        case FieldType::Largeint:
            s.setInt(row, c, variant == 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
            break;
        case FieldType::Float:
        case FieldType::Currency:
            s.setDouble(row, c, variant == 0 ? -1234.5678 : 0.0);
            break;
        case FieldType::Boolean:
            s.setInt(row, c, variant == 0 ? 1 : 0);
            break;
        case FieldType::Date:
            s.setWallMsecs(row, c, wallclock::fromDateTime(variant == 0 ? QDate(1899, 12, 30) : QDate(9999, 12, 31), QTime(0, 0)));
            break;
        case FieldType::Time:
            // A time is stored as milliseconds since midnight, so the two values are the first and
            // the last of a day.
            s.setWallMsecs(row, c, variant == 0 ? 0 : wallclock::kMsecsPerDay - 1);
            break;
        case FieldType::DateTime:
            // -1 is the millisecond before the epoch, a negative value that must not be taken for
            // a missing one.
            s.setWallMsecs(row, c, variant == 0 ? -1 : wallclock::fromDateTime(QDate(2021, 3, 28), QTime(2, 30)));
            break;
        case FieldType::Blob:
            // The explicit length is needed because the first byte is zero.
            s.setBytes(row, c, variant == 0 ? QByteArray("\x00\x01\xfe", 3) : QByteArray(""));
            break;
        }
    }
}

void expectSameStore(const RowStore& expected, const RowStore& actual)
{
    // Fields and row counts are asserted first, because the loops index both stores by the sizes
    // of the expected one. A failed assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(expected.fields(), actual.fields());
    ASSERT_EQ(expected.rowCount(), actual.rowCount());
    for (int r = 0; r < expected.rowCount(); ++r)
        for (int c = 0; c < expected.columnCount(); ++c) {
            ASSERT_EQ(expected.isNull(r, c), actual.isNull(r, c)) << "row " << r << " col " << c;
            // A null cell has no value to compare; that both sides agree on it was checked just
            // above.
            if (expected.isNull(r, c))
                continue;
            // Wall-clock columns are compared by their stored milliseconds, so the result does not
            // depend on turning them into QDateTime in the local zone.
            if (expected.storage(c) == RowStore::Storage::Wall)
                EXPECT_EQ(expected.wallMsecsAt(r, c), actual.wallMsecsAt(r, c)) << "row " << r << " col " << c;
            else
                EXPECT_EQ(variantDifference(expected.value(r, c), actual.value(r, c)).toStdString(), "")
                    << "row " << r << " col " << c;
        }
}

TEST(WireCodecPacket, EveryColumnTypeWithValuesEdgesAndNulls)
{
    DataPacket p;
    p.rows = RowStore(everyTypeFields());
    p.truncated = true;
    p.continuation = {2, 41, 123456789.0};
    fillRow(p.rows, p.rows.appendRow(), 0);
    fillRow(p.rows, p.rows.appendRow(), 1);
    p.rows.appendRow(); // every column null
    // Nulls interleaved with values in the same row.
    const int mixed = p.rows.appendRow();
    // The row is filled first and then loses its even columns, starting with 0. Each odd column
    // has to keep its own value although its neighbours are null.
    fillRow(p.rows, mixed, 0);
    for (int c = 0; c < p.rows.columnCount(); c += 2)
        p.rows.setNull(mixed, c);

    const DataPacket back = WireCodec::decodePacket(WireCodec::encodePacket(p));
    EXPECT_TRUE(back.truncated);
    EXPECT_EQ(back.continuation, p.continuation);
    expectSameStore(p.rows, back.rows);
    // An empty text is a value, not a null.
    EXPECT_FALSE(back.rows.isNull(1, 0));
    // Row 1 is the one filled with the second set of values, and column 0 is the String column.
    EXPECT_EQ(back.rows.textAt(1, 0), QString(""));
}

TEST(WireCodecPacket, EmptyPackets)
{
    // A default packet has no columns at all, unlike the second one below, which has columns but
    // no rows and must keep their full definitions.
    DataPacket none;
    const DataPacket backNone = WireCodec::decodePacket(WireCodec::encodePacket(none));
    EXPECT_EQ(backNone.rows.columnCount(), 0);
    EXPECT_EQ(backNone.rows.rowCount(), 0);
    EXPECT_FALSE(backNone.truncated);

    DataPacket noRows;
    noRows.rows = RowStore(everyTypeFields());
    const DataPacket backNoRows = WireCodec::decodePacket(WireCodec::encodePacket(noRows));
    EXPECT_EQ(backNoRows.fields(), noRows.fields());
    EXPECT_EQ(backNoRows.rows.rowCount(), 0);
}

TEST(WireCodecPacket, LongTextAndManyRows)
{
    FieldDefs defs{{QStringLiteral("ID"), FieldType::Integer}, {QStringLiteral("TEXT"), FieldType::Memo}};
    DataPacket p;
    p.rows = RowStore(defs);
    // Each of these characters takes two bytes in UTF-8, so the text is 140000 bytes long and its
    // length no longer fits in 16 bits. Confusing characters with bytes would also show here.
    // Every hundredth row holds it, 20 of the 2000.
    const QString longText = QString(70000, QChar(u'é'));
    for (int i = 0; i < 2000; ++i) {
        const int r = p.rows.appendRow();
        p.rows.setInt(r, 0, i);
        p.rows.setText(r, 1, i % 100 == 0 ? longText : QStringLiteral("row %1").arg(i));
    }
    expectSameStore(p.rows, WireCodec::decodePacket(WireCodec::encodePacket(p)).rows);
}

TEST(WireCodecPacket, AcceptsChunkedTextFromOtherEncoders)
{
    QByteArray bytes;
    {
        // Builds a packet by hand: a map with the field definitions under key 0 and the rows under
        // key 2. A definition is an array of six items that starts with the name, the type name
        // and the size.
        QCborStreamWriter w(&bytes);
        w.startMap(2);
        w.append(qint64(0));
        w.startArray(1);
        w.startArray(6);
        w.append(QLatin1StringView("NAME"));
        w.append(QLatin1StringView("string"));
        w.append(qint64(10));
        w.append(false);
        w.append(quint64(3));
        w.append(false);
        w.endArray();
        w.endArray();
        w.append(qint64(2));
        w.startArray(1);
        w.startArray(0);
        w.endArray();
        w.endArray();
        w.endMap();
    }
    // Replace the empty row [ ] by a row holding an indefinite-length text "ñ" + "and".
    const QByteArray emptyRow("\x81\x80", 2);
    // The rows are written last, so searching from the end finds the row and not the same two
    // bytes somewhere in the field definitions.
    const qsizetype at = bytes.lastIndexOf(emptyRow);
    ASSERT_GE(at, 0);
    // One row with one value: 0x7f opens a text of unknown length, 0x62 and 0x63 head pieces of
    // two and three bytes, and 0xff closes it, 11 bytes in all. The literal is split before "and"
    // because the letter a would otherwise be read as part of the hexadecimal escape.
    bytes.replace(at, emptyRow.size(), QByteArray("\x81\x81\x7f\x62\xc3\xb1\x63" "and\xff", 11));
    const DataPacket back = WireCodec::decodePacket(bytes);
    ASSERT_EQ(back.rows.rowCount(), 1);
    EXPECT_EQ(back.rows.textAt(0, 0), QStringLiteral("ñand"));
}

TEST(WireCodecDelta, ChangesKeepEmptyAsUnchangedAndNullAsCleared)
{
    Delta d;
    // The first four columns are String, FixedChar, Smallint and Integer, which is why each row
    // below has two texts followed by two numbers.
    d.fields = everyTypeFields().mid(0, 4);
    d.fields[2].providerFlags = ProviderFlags(ProviderFlag::InKey) | ProviderFlag::InWhere;
    // The new values of the modified row mean, in order: unchanged, cleared, unchanged, and
    // changed from 2 to 3. If the codec merged empty and null, the first column would be cleared
    // or the second left alone.
    d.rows.append({UpdateKind::Modify, {QStringLiteral("a"), QStringLiteral("b"), 1, 2},
                   {QVariant(), var::null(), QVariant(), 3}});
    d.rows.append({UpdateKind::Insert, {}, {QStringLiteral("n"), QStringLiteral("ñ"), 5, var::null()}});
    d.rows.append({UpdateKind::Delete, {QStringLiteral("x"), var::null(), 9, 10}, {}});

    const Delta back = WireCodec::decodeDelta(WireCodec::encodeDelta(d));
    EXPECT_EQ(back.fields, d.fields);
    ASSERT_EQ(back.rows.size(), d.rows.size());
    for (int i = 0; i < d.rows.size(); ++i) {
        EXPECT_EQ(back.rows[i].kind, d.rows[i].kind);
        // Compares item by item with the types. The empty old list of the insert and the empty new
        // list of the delete must stay empty and not be padded to the column count.
        EXPECT_EQ(variantListDifference(d.rows[i].oldValues, back.rows[i].oldValues).toStdString(), "") << i;
        EXPECT_EQ(variantListDifference(d.rows[i].newValues, back.rows[i].newValues).toStdString(), "") << i;
    }
    EXPECT_TRUE(var::isEmpty(back.rows[0].newValues[0]));
    EXPECT_TRUE(var::isNull(back.rows[0].newValues[1]));
}

TEST(WireCodecApplyResult, AppliedAndFailedRows)
{
    ApplyResult r;
    r.errorCount = 1;
    r.rolledBack = true;
    // The applied row carries values and no error. The failed one below carries a message, a
    // negative code and a list that contains a null, so between them the two rows fill each member
    // once.
    r.rows.append({0, true, {1, QStringLiteral("stored"), QDate(2024, 1, 2)}, {}, 0, {}});
    r.rows.append({1, false, {}, QStringLiteral("Violación de la llave primaria"), -2627, {2, var::null()}});

    const ApplyResult back = WireCodec::decodeApplyResult(WireCodec::encodeApplyResult(r));
    EXPECT_EQ(back.errorCount, 1);
    EXPECT_TRUE(back.rolledBack);
    ASSERT_EQ(back.rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.rows[i].deltaIndex, r.rows[i].deltaIndex);
        EXPECT_EQ(back.rows[i].applied, r.rows[i].applied);
        EXPECT_EQ(back.rows[i].errorMessage, r.rows[i].errorMessage);
        EXPECT_EQ(back.rows[i].errorCode, r.rows[i].errorCode);
        EXPECT_EQ(variantListDifference(r.rows[i].storedValues, back.rows[i].storedValues).toStdString(), "");
        EXPECT_EQ(variantListDifference(r.rows[i].currentValues, back.rows[i].currentValues).toStdString(), "");
    }
}

TEST(WireCodecRequests, ParamsDataRequestAndApplyRequest)
{
    const ParamValues params{{QStringLiteral("EMPRESA"), FieldType::Integer, 3},
                             {QStringLiteral("DESDE"), FieldType::DateTime, QDateTime(QDate(2020, 1, 1), QTime(0, 0))},
                             {QStringLiteral("NADA"), FieldType::Unknown, var::null()}};
    const ParamValues pb = WireCodec::decodeParams(WireCodec::encodeParams(params));
    ASSERT_EQ(pb.size(), params.size());
    for (int i = 0; i < params.size(); ++i) {
        EXPECT_EQ(pb[i].name, params[i].name);
        EXPECT_EQ(pb[i].type, params[i].type);
        // Checked with its type, so the null of the third parameter has to come back as a null
        // although its declared type is Unknown.
        EXPECT_EQ(variantDifference(params[i].value, pb[i].value).toStdString(), "");
    }

    DataRequest dr{QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE CODIGO_EMPRESA = :EMPRESA"),
                   params, 500, true, {1, 25, 123456789.0}};
    const DataRequest db = WireCodec::decodeDataRequest(WireCodec::encodeDataRequest(dr));
    EXPECT_EQ(db.provider, dr.provider);
    EXPECT_EQ(db.commandText, dr.commandText);
    EXPECT_EQ(db.params.size(), 3);
    EXPECT_EQ(db.maxRows, 500);
    EXPECT_TRUE(db.metadataOnly);
    EXPECT_EQ(db.continuation, dr.continuation);
    // A request without a continuation must decode to an empty one, not to a list of default
    // numbers that would look like a position to resume from.
    EXPECT_TRUE(WireCodec::decodeDataRequest(WireCodec::encodeDataRequest(DataRequest{})).continuation.isEmpty());

    ApplyRequest ar;
    ar.provider = QStringLiteral("DtsPBiZelcu");
    ar.commandText = QStringLiteral("SELECT * FROM BI_ZELCU");
    // Zero is set explicitly and checked below, because it is a meaningful limit that must not be
    // lost as if it were absent.
    ar.maxErrors = 0;
    ar.delta.fields = everyTypeFields().mid(0, 2);
    ar.delta.rows.append({UpdateKind::Insert, {}, {QStringLiteral("a"), QStringLiteral("b")}});
    const ApplyRequest ab = WireCodec::decodeApplyRequest(WireCodec::encodeApplyRequest(ar));
    EXPECT_EQ(ab.provider, ar.provider);
    EXPECT_EQ(ab.commandText, ar.commandText);
    EXPECT_EQ(ab.maxErrors, 0);
    EXPECT_EQ(ab.delta.fields, ar.delta.fields);
    ASSERT_EQ(ab.delta.rows.size(), 1);
    EXPECT_EQ(ab.delta.rows[0].kind, UpdateKind::Insert);
}

// A packet over the given fields with one row whose values the caller writes by hand.
QByteArray packetWithOneRow(const FieldDefs& defs, const std::function<void(QCborStreamWriter&)>& values)
{
    QByteArray bytes;
    QCborStreamWriter w(&bytes);
    w.startMap(2);
    w.append(qint64(0));
    w.startArray(quint64(defs.size()));
    // Writes each definition in the same six-item layout as the decoder expects. The three
    // attributes after the size are left at false and zero, since the tests that use this helper
    // look only at the values.
    for (const FieldDef& f : defs) {
        w.startArray(6);
        w.append(f.name);
        w.append(fieldTypeName(f.type));
        w.append(qint64(f.size));
        w.append(false);
        w.append(qint64(0));
        w.append(false);
        w.endArray();
    }
    w.endArray();
    w.append(qint64(2));
    w.startArray(1);
    // The row announces as many items as there are fields, so the callback must append exactly
    // that number. One more or one less would break the arrays closed after it.
    w.startArray(quint64(defs.size()));
    values(w);
    w.endArray();
    w.endArray();
    w.endMap();
    return bytes;
}

// CBOR lets a length take more bytes than it needs; the text starts after the header as
// written, whatever its size.
TEST(WireCodecHostile, TextLengthWrittenInMoreBytesThanNeeded)
{
    const FieldDefs defs{{QStringLiteral("NOM_CURS"), FieldType::String, 20}, {QStringLiteral("HOR_CURS"), FieldType::Integer}};
    // The starting point has the text with its shortest header. The integer after it is there to
    // show that the reader stands at the right byte once the text has been read.
    const QByteArray shortest = packetWithOneRow(defs, [](QCborStreamWriter& w) {
        w.append(QLatin1StringView("qzx"));
        w.append(qint64(5));
    });
    const QByteArray text("\x63qzx", 4);
    // The sequence must occur exactly once, because replace() below changes each occurrence and
    // would otherwise damage another part of the packet.
    ASSERT_EQ(shortest.count(text), 1);
    const struct {
        const char* name;
        QByteArray header;
    } cases[] = {
        {"one byte", QByteArray("\x63", 1)},
        {"two bytes", QByteArray("\x78\x03", 2)},
        {"three bytes", QByteArray("\x79\x00\x03", 3)},
        {"five bytes", QByteArray("\x7a\x00\x00\x00\x03", 5)},
        {"nine bytes", QByteArray("\x7b\x00\x00\x00\x00\x00\x00\x00\x03", 9)},
    };
    for (const auto& c : cases) {
        QByteArray bytes = shortest;
        // Swaps the one-byte header for the longer form of the same length 3, such as 0x78 0x03,
        // and leaves the other bytes as they are.
        bytes.replace(text, c.header + QByteArray("qzx"));
        const DataPacket back = WireCodec::decodePacket(bytes);
        ASSERT_EQ(back.rows.rowCount(), 1) << c.name;
        EXPECT_EQ(back.rows.textAt(0, 0), QStringLiteral("qzx")) << c.name;
        // A reader that assumed the shortest header would start the text too early and meet the
        // wrong byte here.
        EXPECT_EQ(back.rows.intAt(0, 1), 5) << c.name;
    }
}

// Date and date-time values of a row are wall milliseconds of the years -9999..9999; any
// other integer is refused before it reaches the wall-clock arithmetic.
TEST(WireCodecHostile, RowDatesOutsideTheCalendarAreRefused)
{
    // Used to cut the last accepted millisecond down to midnight for the last date: last is
    // positive, so subtracting its remainder by one day gives 00:00 of 9999-12-31.
    constexpr qint64 day = wallclock::kMsecsPerDay;
    // The two limits are themselves accepted. The refused cases next to them lie one millisecond
    // outside, which pins the bounds exactly.
    const qint64 first = wallclock::fromDateTime(QDate(-9999, 1, 1), QTime(0, 0));
    const qint64 last = wallclock::fromDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    const struct {
        const char* name;
        FieldType type;
        qint64 wall;
        bool accepted;
    } cases[] = {
        {"date at the epoch", FieldType::Date, 0, true},
        {"first date", FieldType::Date, first, true},
        {"last date", FieldType::Date, last - last % day, true},
        {"date before the first", FieldType::Date, first - 1, false},
        {"date after the last", FieldType::Date, last + 1, false},
        {"smallest integer as a date", FieldType::Date, std::numeric_limits<qint64>::min(), false},
        {"largest integer as a date", FieldType::Date, std::numeric_limits<qint64>::max(), false},
        {"first date-time", FieldType::DateTime, first, true},
        {"last date-time", FieldType::DateTime, last, true},
        {"date-time before the first", FieldType::DateTime, first - 1, false},
        {"date-time after the last", FieldType::DateTime, last + 1, false},
        {"smallest integer as a date-time", FieldType::DateTime, std::numeric_limits<qint64>::min(), false},
        {"largest integer as a date-time", FieldType::DateTime, std::numeric_limits<qint64>::max(), false},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = packetWithOneRow({{QStringLiteral("FEC_INIC"), c.type}},
                                                  [&](QCborStreamWriter& w) { w.append(c.wall); });
        if (c.accepted) {
            const DataPacket back = WireCodec::decodePacket(bytes);
            EXPECT_EQ(back.rows.wallMsecsAt(0, 0), c.wall) << c.name;
            EXPECT_TRUE(back.rows.value(0, 0).isValid()) << c.name;
            continue;
        }
        try {
            // A try block is used in place of EXPECT_THROW because the message is checked as well:
            // it has to name the field, which tells this refusal from any other decoding error.
            WireCodec::decodePacket(bytes);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ERemoteError& e) {
            EXPECT_NE(e.message().indexOf(QLatin1String("out of range for field 'FEC_INIC'")), -1)
                << c.name << ": " << e.message().toStdString();
        }
    }
}

// A stored wall-clock time in the hour the local clock skips when daylight saving begins
// (Santiago de Chile went from 2024-09-08 00:00 to 01:00) comes back valid, as written.
TEST(WireCodecHostile, WallClockTimeTheLocalClockSkipsComesBackAsWritten)
{
    // Has to be in force before the first QDateTime is built, as the local zone decides which
    // times exist.
    const TimeZoneOverride santiago("America/Santiago");
    // Checks the premise. In a zone without this gap the rest would pass without proving anything,
    // so the test stops here.
    ASSERT_FALSE(QDateTime(QDate(2024, 9, 8), QTime(0, 30)).isValid()) << "the zone has no gap there";
    const qint64 wall = wallclock::fromDateTime(QDate(2024, 9, 8), QTime(0, 30));
    QByteArray bytes;
    {
        QCborStreamWriter w(&bytes);
        // The value is written item by item, because a local QDateTime cannot represent this time
        // and so could not be handed to the encoder.
        w.append(QCborTag(WireCodec::TagWallDateTime));
        w.append(wall);
    }
    const QDateTime back = WireCodec::decodeVariant(bytes).toDateTime();
    // Local time alone would give an invalid result, so the decoder has to return the skipped
    // reading in some other form that still shows the same date and time.
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.date(), QDate(2024, 9, 8));
    EXPECT_EQ(back.time(), QTime(0, 30));
    EXPECT_EQ(back.toString(QStringLiteral("dd/MM/yyyy hh:mm")), QStringLiteral("08/09/2024 00:30"));
    // Written back, it is the same wall-clock value.
    EXPECT_EQ(WireCodec::encodeVariant(back), bytes);

    // The hour before and after the gap keep their local form.
    for (const QTime t : {QTime(23, 30), QTime(1, 30)}) {
        // The gap begins at midnight, so 23:30 belongs to the day before, 7 September, and 01:30
        // to the 8th.
        const QDate d = t.hour() == 23 ? QDate(2024, 9, 7) : QDate(2024, 9, 8);
        const QDateTime dt = WireCodec::decodeVariant(WireCodec::encodeVariant(QDateTime(d, t))).toDateTime();
        // Shows that the special form is confined to the skipped reading. Ordinary times must stay
        // local, or comparisons with local values elsewhere would change meaning.
        EXPECT_EQ(dt.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(dt, QDateTime(d, t));
    }
}

} // namespace

TEST(WireCodecPacket, NumbersComeBackExactWhicheverFormTheyTakeOnTheWire)
{
    // Mixes whole numbers, which could be written as integers, with fractions, infinity and sizes
    // no 64-bit integer holds, such as 1e20. -0.0 is the trap among the whole ones, since an
    // integer zero has no sign.
    const double values[] = {0.0, -0.0, 3.0, -150000.0, 1.5, 0.1, -1234.5678, 1e300, -1e-300, 9007199254740992.0,
                             9007199254740993.0 * 4, 1e20, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min(), double(std::numeric_limits<float>::max())};
    DataPacket p;
    p.rows = RowStore({{QStringLiteral("N"), FieldType::Float}});
    for (double v : values)
        p.rows.setDouble(p.rows.appendRow(), 0, v);
    // Added last, at the index equal to the size of the array, because NaN is unequal to itself
    // and cannot go through the comparison loop.
    p.rows.setDouble(p.rows.appendRow(), 0, std::nan(""));
    const DataPacket back = WireCodec::decodePacket(WireCodec::encodePacket(p));
    ASSERT_EQ(back.rows.rowCount(), p.rows.rowCount());
    for (int r = 0; r < int(std::size(values)); ++r) {
        EXPECT_EQ(back.rows.doubleAt(r, 0), values[r]) << "row " << r;
        // The comparison above treats 0.0 and -0.0 as equal, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(back.rows.doubleAt(r, 0)), std::signbit(values[r])) << "row " << r;
    }
    EXPECT_TRUE(std::isnan(back.rows.doubleAt(int(std::size(values)), 0)));
}

// The encoder writes its items itself: byte for byte what Qt's CBOR writer writes, so any
// CBOR reader reads them.
TEST(CborWriter, WritesTheBytesOfQtsStreamWriter)
{
    // A run of 300 ASCII characters is followed by characters of two bytes each: 70301 characters
    // become 300 + 2 + 140000 = 140302 bytes. The header must count the bytes, and the switch
    // comes well inside the text.
    const QString longText = QString(300, QChar(u'a')) + QStringLiteral("ñ") + QString(70000, QChar(u'é'));
    const QStringList texts = {QString(), QStringLiteral("a"), QStringLiteral("Técnicas de negociación 😀"),
                               QString(23, QChar(u'x')), QString(24, QChar(u'x')), QString(255, QChar(u'x')),
                               QString(256, QChar(u'x')), QStringLiteral("€ 中文"), longText};
    // Values on both sides of each step where the CBOR header grows: 23 fits in the first byte,
    // while 24, 256, 65536 and 4294967296 need 1, 2, 4 and 8 more. A negative n is stored as -1 -
    // n, so the same steps fall at -24 and -25, -256 and -257, and so on.
    const qint64 ints[] = {0, 1, 23, 24, 255, 256, 65535, 65536, 4294967295LL, 4294967296LL,
                           std::numeric_limits<qint64>::max(), -1, -24, -25, -256, -257, -65536, -65537,
                           -4294967296LL, -4294967297LL, std::numeric_limits<qint64>::min()};
    // Generic over the writer, so both classes receive the same calls in the same order.
    // CborWriter has to offer each overload used here under the same name as Qt's class.
    auto write = [&](auto& w) {
        w.startArray(quint64(texts.size() + std::size(ints) + 9));
        for (const QString& t : texts)
            w.append(QStringView(t));
        for (qint64 i : ints)
            w.append(i);
        w.append(std::numeric_limits<quint64>::max());
        w.append(QCborTag(100));
        w.append(QCborTag(60011));
        w.append(true);
        w.appendNull();
        w.appendUndefined();
        w.append(1.5f);
        w.append(-0.1);
        w.append(QByteArray("\x00\xff", 2));
        w.endArray();
        w.startMap(1);
        w.append(qint64(7));
        // Without a length the array takes the indefinite form, and endArray() has to write the
        // closing break byte. For containers opened with a length no such byte is written.
        w.startArray();
        w.append(false);
        w.endArray();
        w.endMap();
        w.startMap();
        w.endMap();
    };
    QByteArray ours;
    QByteArray qts;
    {
        // Each writer lives in its own scope and is destroyed before the buffers are compared.
        CborWriter w(&ours);
        write(w);
    }
    {
        QCborStreamWriter w(&qts);
        write(w);
    }
    // Compared as hexadecimal text, so a failure shows the differing bytes in readable form.
    EXPECT_EQ(ours.toHex().toStdString(), qts.toHex().toStdString());
}

// Envelopes: round trips of requests and responses, and refusal of malformed input.
#include "VariantCompare.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/remote/WireMessages.h"

#include <QCborStreamWriter>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds three rows that cover integer, text with a non-ASCII letter, and date-time cells, one of
// them null. Row 2 holds 3, "Curso 2 ñ" and 2 * 86400000 + 3600000 = 176400000 ms.
// ResponsesRoundTrip checks the row count, that text and the null by position, so a change here
// must be matched there.
DataPacket smallPacket()
{
    DataPacket p;
    p.rows = RowStore(FieldDefs{{QStringLiteral("CODIGO"), FieldType::Integer},
                                {QStringLiteral("NOMBRE"), FieldType::String, 60},
                                {QStringLiteral("FECHA"), FieldType::DateTime}});
    for (int i = 0; i < 3; ++i) {
        const int r = p.rows.appendRow();
        p.rows.setInt(r, 0, i + 1);
        p.rows.setText(r, 1, QStringLiteral("Curso %1 ñ").arg(i));
        // Row 1 gets no date. The cell has to read as null without being set, because
        // ResponsesRoundTrip expects isNull(1, 2) after decoding.
        if (i != 1)
            p.rows.setWallMsecs(r, 2, qint64(i) * 86400000 + 3600000);
    }
    return p;
}

// The arguments mix text, an integer, a null and a nested list, so one call takes several value
// kinds through the encoder, and the list also exercises recursion.
WireRequest sampleCall()
{
    return WireRequest::makeCall(QStringLiteral("token-ñ"), QStringLiteral("ProgramLogin"),
                                 {QStringLiteral("KBiZelcu"), 7, var::null(), QVariantList{1, QStringLiteral("a")}});
}

// maxRows is left untouched on purpose of the round trip: the decoded request must still show the
// default of -1.
WireRequest sampleGetData()
{
    DataRequest dr;
    dr.provider = QStringLiteral("DtsPBiZelcu");
    dr.commandText = QStringLiteral("SELECT * FROM BI_ZELCU");
    dr.params = {{QStringLiteral("E"), FieldType::Integer, 1}};
    return WireRequest::makeGetData(QStringLiteral("t"), dr);
}

// The empty session token and the unset requestId are part of the sample. RequestsRoundTrip
// expects both to come back empty, and then sets an id on a copy.
WireRequest sampleApply()
{
    ApplyRequest ar;
    ar.provider = QStringLiteral("DtsPBiZelcu");
    ar.delta.fields = {{QStringLiteral("CODIGO"), FieldType::Integer}};
    // One deleted row, with the value 5 for the single field CODIGO and nothing in the last list.
    ar.delta.rows.append({UpdateKind::Delete, {5}, {}});
    ar.maxErrors = 3;
    return WireRequest::makeApply(QString(), ar);
}

// ok is not set here, yet the round trip expects it to be true, so a fresh WireResponse has to
// count as a success. The out arguments include an empty list as well as scalars.
WireResponse sampleCallResponse()
{
    WireResponse rs;
    rs.kind = WireKind::Call;
    rs.newSessionToken = QStringLiteral("new-token");
    rs.result = QVariantList{0, QStringLiteral("ok")};
    rs.outArgs = {QStringLiteral("KBiZelcu"), 8, QStringLiteral("out"), QVariantList{}};
    return rs;
}

// No session token is set, which lets the round trip check that an absent token decodes as empty.
WireResponse samplePacketResponse()
{
    WireResponse rs;
    rs.kind = WireKind::GetData;
    rs.packet = smallPacket();
    return rs;
}

TEST(WireMessages, RequestsRoundTrip)
{
    const WireRequest call = decodeRequest(encodeRequest(sampleCall()));
    EXPECT_EQ(call.kind, WireKind::Call);
    EXPECT_EQ(call.sessionToken, QStringLiteral("token-ñ"));
    EXPECT_EQ(call.method, QStringLiteral("ProgramLogin"));
    // An empty difference text means equality. Comparing the text instead of a bool makes a
    // failure print what differs.
    EXPECT_EQ(variantListDifference(sampleCall().args, call.args).toStdString(), "");

    const WireRequest get = decodeRequest(encodeRequest(sampleGetData()));
    EXPECT_EQ(get.kind, WireKind::GetData);
    EXPECT_EQ(get.dataRequest.provider, QStringLiteral("DtsPBiZelcu"));
    EXPECT_EQ(get.dataRequest.commandText, QStringLiteral("SELECT * FROM BI_ZELCU"));
    ASSERT_EQ(get.dataRequest.params.size(), 1);
    EXPECT_EQ(get.dataRequest.maxRows, -1);

    const WireRequest apply = decodeRequest(encodeRequest(sampleApply()));
    EXPECT_EQ(apply.kind, WireKind::Apply);
    EXPECT_TRUE(apply.sessionToken.isEmpty());
    EXPECT_EQ(apply.applyRequest.maxErrors, 3);
    // ASSERT ends the test here if the list is empty or too long, so rows[0] below is not read out
    // of bounds.
    ASSERT_EQ(apply.applyRequest.delta.rows.size(), 1);
    EXPECT_EQ(apply.applyRequest.delta.rows[0].kind, UpdateKind::Delete);
    EXPECT_TRUE(apply.requestId.isEmpty());

    // Ids are tested on a copy of the apply sample: a 36-character id must survive, and one that
    // is a single character over kMaxRequestIdLength must be refused.
    WireRequest identified = sampleApply();
    identified.requestId = QStringLiteral("0b7e7c1a-3f7d-4c55-9e0e-2a1b5c6d7e8f");
    EXPECT_EQ(decodeRequest(encodeRequest(identified)).requestId, identified.requestId);
    identified.requestId = QString(WireRequest::kMaxRequestIdLength + 1, u'a');
    // Encoding and decoding both sit inside the assertion, so a throw from either one satisfies
    // it.
    EXPECT_THROW(decodeRequest(encodeRequest(identified)), ERemoteError);
}

TEST(WireMessages, ResponsesRoundTrip)
{
    const WireResponse call = decodeResponse(encodeResponse(sampleCallResponse()));
    EXPECT_TRUE(call.ok);
    EXPECT_EQ(call.kind, WireKind::Call);
    EXPECT_EQ(call.newSessionToken, QStringLiteral("new-token"));
    // The sample is built afresh for the comparison, so the expected value cannot have been
    // altered by the encoding above.
    EXPECT_EQ(variantDifference(sampleCallResponse().result, call.result).toStdString(), "");
    EXPECT_EQ(variantListDifference(sampleCallResponse().outArgs, call.outArgs).toStdString(), "");

    const WireResponse data = decodeResponse(encodeResponse(samplePacketResponse()));
    EXPECT_EQ(data.kind, WireKind::GetData);
    EXPECT_TRUE(data.newSessionToken.isEmpty());
    // The exact row count is asserted first because the cell reads below use rows 1 and 2.
    ASSERT_EQ(data.packet.rows.rowCount(), 3);
    EXPECT_EQ(data.packet.fields(), smallPacket().fields());
    EXPECT_EQ(data.packet.rows.textAt(2, 1), QStringLiteral("Curso 2 ñ"));
    // A null must stay distinct from a zero date after the trip.
    EXPECT_TRUE(data.packet.rows.isNull(1, 2));

    WireResponse applied;
    applied.kind = WireKind::Apply;
    // Positional initialisation: the second value is the applied flag checked below, so reordering
    // the members of the row type would change what this test sends.
    applied.applyResult.rows.append({0, true, {5}, {}, 0, {}});
    const WireResponse ap = decodeResponse(encodeResponse(applied));
    EXPECT_EQ(ap.kind, WireKind::Apply);
    ASSERT_EQ(ap.applyResult.rows.size(), 1);
    EXPECT_TRUE(ap.applyResult.rows[0].applied);

    // This overload takes the class name and the message from the exception itself and the kind
    // from the caller. A failed response must still carry the kind of the request it answers.
    const WireResponse err = decodeResponse(encodeResponse(
        WireResponse::failure(EDatabaseError(QStringLiteral("La tabla no existe")), WireKind::GetData)));
    EXPECT_FALSE(err.ok);
    EXPECT_EQ(err.kind, WireKind::GetData);
    EXPECT_EQ(err.errorClass, QStringLiteral("EDatabaseError"));
    EXPECT_EQ(err.errorMessage, QStringLiteral("La tabla no existe"));
}

// The class of an error travels as text, and throwResponseError picks the C++ type from it. Names
// it knows map to themselves; "EWhatever" and an empty name fall back to ERemoteError, with the
// message kept in every case.
TEST(WireMessages, ResponseErrorsRaiseTheNamedClass)
{
    struct Case {
        const char* cls;
        const char* expectedClass;
    };
    const Case cases[] = {
        {"EDatabaseError", "EDatabaseError"}, {"EAccessDenied", "EAccessDenied"}, {"EConvertError", "EConvertError"},
        {"ERemoteError", "ERemoteError"},     {"EWhatever", "ERemoteError"},      {"", "ERemoteError"},
    };
    for (const Case& c : cases) {
        const WireResponse rs = WireResponse::failure(QString::fromLatin1(c.cls), QStringLiteral("mensaje ñ"));
        try {
            throwResponseError(rs);
            // Reached if throwResponseError returns normally. ADD_FAILURE is non-fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.cls << ": nothing thrown";
        } catch (const Exception& e) {
            // The catch is by base reference, so className() has to report the class that was
            // thrown. The streamed name tells which case failed.
            EXPECT_STREQ(e.className(), c.expectedClass) << c.cls;
            EXPECT_EQ(e.message(), QStringLiteral("mensaje ñ")) << c.cls;
        }
    }
}

// Every proper prefix of a valid message is refused, never read as a shorter message.
TEST(WireMessagesMalformed, TruncatedAtEveryByte)
{
    // Lengths run from 0 to size - 1, so empty input is covered and the complete message is not.
    // Each sample is decoded once per byte of its length, which is a reason to keep the samples
    // small.
    const QByteArray requests[] = {encodeRequest(sampleCall()), encodeRequest(sampleGetData()), encodeRequest(sampleApply())};
    for (const QByteArray& full : requests)
        for (qsizetype n = 0; n < full.size(); ++n)
            EXPECT_THROW(decodeRequest(full.left(n)), ERemoteError) << "request prefix " << n << " of " << full.size();
    const QByteArray responses[] = {encodeResponse(sampleCallResponse()), encodeResponse(samplePacketResponse())};
    for (const QByteArray& full : responses)
        for (qsizetype n = 0; n < full.size(); ++n)
            EXPECT_THROW(decodeResponse(full.left(n)), ERemoteError) << "response prefix " << n << " of " << full.size();
}

using Build = std::function<void(QCborStreamWriter&)>;

// Runs f against a writer that appends to out and returns the bytes. Nothing checks that
// containers are closed. Maps and arrays started with a count write no end marker in CBOR, so a
// case may stop inside a map and have raw bytes added after it.
QByteArray build(const Build& f)
{
    QByteArray out;
    QCborStreamWriter w(&out);
    f(w);
    return out;
}

// The head of a response: version, kind and ok, inside a map of n entries.
void responseHead(QCborStreamWriter& w, quint64 entries, qint64 kind = 1)
{
    // entries counts the three pairs written here plus those the caller adds: 3 for a bare head, 4
    // for one more key, 5 for two. The caller also has to call endMap.
    w.startMap(entries);
    // Appends alternate key and value: key 0 carries 1, key 1 carries kind, key 2 carries true.
    w.append(qint64(0));
    w.append(qint64(1));
    w.append(qint64(1));
    w.append(kind);
    w.append(qint64(2));
    w.append(true);
}

// Writes depth one-element arrays around a zero, so depth 2 gives [[0]]. A level costs a single
// byte, so deep nesting stays tiny and has to be caught by counting levels, not by message size.
void nestArrays(QCborStreamWriter& w, int depth)
{
    for (int i = 0; i < depth; ++i)
        w.startArray(1);
    w.append(qint64(0));
    for (int i = 0; i < depth; ++i)
        w.endArray();
}

// A packet with one Smallint and one String field; rows written by the caller.
void packetWithRows(QCborStreamWriter& w, const Build& rows)
{
    // Kind 2 is a data response, and the fourth entry is key 8, the packet. Inside the packet, key
    // 0 holds the field definitions and key 2 the rows.
    responseHead(w, 4, 2);
    w.append(qint64(8));
    w.startMap(2);
    w.append(qint64(0));
    w.startArray(2);
    // The same text fills the first two of the six items. The second is the type name, as the
    // "hologram" case below shows by having it refused.
    for (const char* t : {"smallint", "string"}) {
        w.startArray(6);
        w.append(QLatin1StringView(t));
        w.append(QLatin1StringView(t));
        w.append(qint64(0));
        w.append(false);
        w.append(qint64(3));
        w.append(false);
        w.endArray();
    }
    w.endArray();
    // Rows must follow the definitions, since the decoder refuses rows whose fields it has not yet
    // read.
    w.append(qint64(2));
    // The callback supplies the one value of key 2: an array of rows, where a valid row is an
    // integer followed by a text.
    rows(w);
    // Closes the packet map, then the message map begun in responseHead.
    w.endMap();
    w.endMap();
}

// One malformed input with the error it must cause. The name also becomes part of the test name,
// so names must stay distinct once spaces and punctuation have turned into underscores.
struct MalformedCase {
    const char* name;
    QByteArray bytes;
    const char* messagePart; // a piece of the error text that must appear
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MalformedCase. Without it a failing case would be printed as raw object bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

// Most cases start from a valid head and add a single defect, so the message shows which check
// refused the input. The cases with false lengths join hand-written bytes to a head left open: the
// gigabyte string announces 0x40000000 = 1073741824 bytes and supplies three. Such lengths must be
// held against the remaining bytes before anything is allocated.
std::vector<MalformedCase> malformedResponses()
{
    return {
        {"empty input", QByteArray(), "empty"},
        {"not a map", build([](auto& w) { w.append(qint64(5)); }), "not a map"},
        {"garbage byte", QByteArray("\xff", 1), "Malformed"},
        {"wrong version", build([](auto& w) {
             w.startMap(3);
             w.append(qint64(0));
             w.append(qint64(99));
             w.append(qint64(1));
             w.append(qint64(1));
             w.append(qint64(2));
             w.append(true);
             w.endMap();
         }),
         "version 99"},
        {"no version", build([](auto& w) {
             // Kind and ok are valid and the entry count is right, which leaves the absent key 0
             // as the sole reason to refuse.
             w.startMap(2);
             w.append(qint64(1));
             w.append(qint64(1));
             w.append(qint64(2));
             w.append(true);
             w.endMap();
         }),
         "no protocol version"},
        {"unknown kind", build([](auto& w) { responseHead(w, 3, 9); w.endMap(); }), "kind"},
        {"kind as text", build([](auto& w) {
             w.startMap(2);
             w.append(qint64(0));
             w.append(qint64(1));
             w.append(qint64(1));
             w.append(QLatin1StringView("call"));
             w.endMap();
         }),
         "not an integer"},
        {"key as text", build([](auto& w) {
             // Keys are integers on the wire; a readable name in their place is refused, not
             // looked up.
             w.startMap(1);
             w.append(QLatin1StringView("version"));
             w.append(qint64(1));
             w.endMap();
         }),
         "not an integer"},
        {"token as integer", build([](auto& w) {
             responseHead(w, 4);
             w.append(qint64(5));
             w.append(qint64(1));
             w.endMap();
         }),
         "not a text string"},
        {"out args not an array", build([](auto& w) {
             responseHead(w, 4);
             w.append(qint64(7));
             w.append(QLatin1StringView("x"));
             w.endMap();
         }),
         "not an array"},
        {"repeated key", build([](auto& w) {
             // The map announces four entries and has four, so it is the second key 2 that is
             // refused and not the count. Repeating the same value does not excuse it.
             responseHead(w, 4);
             w.append(qint64(2));
             w.append(true);
             w.endMap();
         }),
         "repeated"},
        {"trailing data", build([](auto& w) {
             // The message is complete after endMap; the extra zero shows that decoding must end
             // exactly at the last byte.
             responseHead(w, 3);
             w.endMap();
             w.append(qint64(0));
         }),
         "after the message"},
        {"map claims more entries than bytes", QByteArray("\xbb\x00\x00\x00\x01\x00\x00\x00\x00\x00", 10), "claims"},
        {"array claims billions of items", build([](auto& w) { responseHead(w, 4); w.append(qint64(7)); })
                                               + QByteArray("\x9b\x00\x00\x00\x0f\xff\xff\xff\xff\x01", 10),
         "claims"},
        {"string claims a gigabyte", build([](auto& w) { responseHead(w, 4); w.append(qint64(4)); })
                                         + QByteArray("\x7a\x40\x00\x00\x00" "abc", 8),
         "longer than the bytes left"},
        {"bytes claim a gigabyte", build([](auto& w) { responseHead(w, 4); w.append(qint64(6)); })
                                       + QByteArray("\x5a\x40\x00\x00\x00" "abc", 8),
         "longer than the bytes left"},
        {"invalid utf-8 text", build([](auto& w) { responseHead(w, 4); w.append(qint64(4)); })
                                   + QByteArray("\x62\xff\xfe", 3) + QByteArray(),
         "Malformed"},
        {"depth bomb in result", build([](auto& w) {
             responseHead(w, 4);
             w.append(qint64(6));
             nestArrays(w, 100);
             w.endMap();
         }),
         "nesting deeper than 32"},
        {"depth bomb in skipped key", build([](auto& w) {
             // Key 40 is unknown and its value is discarded, but the skipping code must count
             // levels just as the reading code does.
             responseHead(w, 4);
             w.append(qint64(40));
             nestArrays(w, 100);
             w.endMap();
         }),
         "nesting deeper than 32"},
        {"depth bomb of maps", build([](auto& w) {
             responseHead(w, 4);
             w.append(qint64(6));
             // Every new map is the value of key "k" in the one before it, giving 50 levels
             // against the limit of 32. This covers maps where nestArrays covers arrays.
             for (int i = 0; i < 50; ++i) {
                 w.startMap(1);
                 w.append(QLatin1StringView("k"));
             }
             w.append(qint64(0));
             for (int i = 0; i < 50; ++i)
                 w.endMap();
             w.endMap();
         }),
         "nesting deeper than 32"},
        {"unknown tag", build([](auto& w) {
             // The 1 after the tag would be a valid result by itself. In a value that is kept, an
             // unknown tag is refused instead of being dropped, unlike in a skipped key.
             responseHead(w, 4);
             w.append(qint64(6));
             w.append(QCborTag(12345));
             w.append(qint64(1));
             w.endMap();
         }),
         "unknown tag"},
        {"tag on wrong type", build([](auto& w) {
             responseHead(w, 4);
             w.append(qint64(6));
             w.append(QCborTag(100));
             w.append(QLatin1StringView("2020-01-01"));
             w.endMap();
         }),
         "not an integer"},
        {"time out of range", build([](auto& w) {
             responseHead(w, 4);
             w.append(qint64(6));
             w.append(QCborTag(60010));
             // A day has 86400000 ms, so the last valid time is 86399999 and this is the first
             // value past it.
             w.append(qint64(86400000));
             w.endMap();
         }),
         "out of range"},
        {"short out of range", build([](auto& w) {
             responseHead(w, 4);
             w.append(qint64(6));
             w.append(QCborTag(60003));
             // 40000 exceeds 32767, the largest signed 16-bit value.
             w.append(qint64(40000));
             w.endMap();
         }),
         "out of range"},
        {"unknown simple value", build([](auto& w) {
             responseHead(w, 4);
             w.append(qint64(6));
             w.append(QCborSimpleType(99));
             w.endMap();
         }),
         "simple value"},
        {"rows before fields", build([](auto& w) {
             // The row array is empty, yet it is still refused: the order of the keys counts, not
             // whether a row needed its fields.
             responseHead(w, 4, 2);
             w.append(qint64(8));
             w.startMap(1);
             w.append(qint64(2));
             w.startArray(0);
             w.endArray();
             w.endMap();
             w.endMap();
         }),
         "before its field definitions"},
        {"unknown field type", build([](auto& w) {
             responseHead(w, 4, 2);
             w.append(qint64(8));
             w.startMap(1);
             w.append(qint64(0));
             w.startArray(1);
             w.startArray(6);
             w.append(QLatin1StringView("F"));
             w.append(QLatin1StringView("hologram"));
             w.append(qint64(0));
             w.append(false);
             w.append(qint64(0));
             w.append(false);
             w.endArray();
             w.endArray();
             w.endMap();
             w.endMap();
         }),
         "unknown field type"},
        {"row with too few values", build([](auto& w) {
             // The row is well-formed CBOR; it fails because its length of 1 differs from the two
             // declared fields.
             packetWithRows(w, [](auto& w) {
                 w.startArray(1);
                 w.startArray(1);
                 w.append(qint64(1));
                 w.endArray();
                 w.endArray();
             });
         }),
         "1 values for 2 fields"},
        {"row with too many values", build([](auto& w) {
             packetWithRows(w, [](auto& w) {
                 w.startArray(1);
                 w.startArray(3);
                 w.append(qint64(1));
                 w.append(QLatin1StringView("a"));
                 w.append(QLatin1StringView("b"));
                 w.endArray();
                 w.endArray();
             });
         }),
         "3 values for 2 fields"},
        {"text in an integer column", build([](auto& w) {
             // The text "1" looks like a number, but column values are not converted, so the type
             // of the item decides.
             packetWithRows(w, [](auto& w) {
                 w.startArray(1);
                 w.startArray(2);
                 w.append(QLatin1StringView("1"));
                 w.append(QLatin1StringView("a"));
                 w.endArray();
                 w.endArray();
             });
         }),
         "is not an integer"},
        {"integer in a text column", build([](auto& w) {
             packetWithRows(w, [](auto& w) {
                 w.startArray(1);
                 w.startArray(2);
                 w.append(qint64(1));
                 w.append(qint64(2));
                 w.endArray();
                 w.endArray();
             });
         }),
         "is not a text string"},
        {"smallint out of range", build([](auto& w) {
             packetWithRows(w, [](auto& w) {
                 w.startArray(1);
                 w.startArray(2);
                 // 70000 is a valid CBOR integer but too large for a Smallint. Cut to 16 bits it
                 // would silently become 70000 - 65536 = 4464.
                 w.append(qint64(70000));
                 w.append(QLatin1StringView("a"));
                 w.endArray();
                 w.endArray();
             });
         }),
         "out of range"},
        {"rows claim more than the bytes hold", build([](auto& w) {
             packetWithRows(w, [](auto& w) {
                 // A million rows are announced and one follows. A row needs at least one byte, so
                 // the count can be refused by comparing it with the bytes left. The outer array
                 // is left open because its other rows are never written.
                 w.startArray(1000000);
                 w.startArray(2);
                 w.append(qint64(1));
                 w.append(QLatin1StringView("a"));
                 w.endArray();
             });
         }),
         "claims"},
    };
}

// Empty fixture that gives TEST_P its parameter type; the cases come from the instantiation below.
class MalformedResponse : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedResponse, IsRefusedWithAClearMessage)
{
    const MalformedCase& c = GetParam();
    try {
        decodeResponse(c.bytes);
        // FAIL returns from the test at once. An exception of another type is not caught below,
        // and GoogleTest reports it as a failure too.
        FAIL() << "accepted";
    } catch (const ERemoteError& e) {
        // indexOf gives -1 when the expected piece is absent, so being refused for the wrong
        // reason also fails.
        EXPECT_NE(e.message().indexOf(QString::fromUtf8(c.messagePart)), -1) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedResponse, ::testing::ValuesIn(malformedResponses()),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names: "not a map" becomes "not_a_map". The cast matters because
                             // isalnum is undefined for negative char values.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// These requests are well-formed and have a version, kind and token, so the decoder can refuse
// them only by checking that the payload belonging to the kind was present.
TEST(WireMessagesMalformed, RequestsMissingTheirPayload)
{
    struct Case {
        const char* name;
        qint64 kind;
        const char* messagePart;
    };
    const Case cases[] = {{"call without method", 1, "no method"},
                          {"get data without request", 2, "data request is missing"},
                          {"apply without request", 3, "apply request is missing"}};
    for (const Case& c : cases) {
        const QByteArray bytes = build([&](auto& w) {
            w.startMap(3);
            w.append(qint64(0));
            w.append(qint64(1));
            w.append(qint64(1));
            w.append(c.kind);
            // In a request key 2 is the session token, while in a response the same key is the ok
            // flag; the two key sets must not be mixed.
            w.append(qint64(2));
            w.append(QLatin1StringView("tok"));
            w.endMap();
        });
        try {
            decodeRequest(bytes);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ERemoteError& e) {
            EXPECT_NE(e.message().indexOf(QLatin1String(c.messagePart)), -1) << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(WireMessagesMalformed, LimitsAreConfigurable)
{
    const QByteArray bytes = encodeRequest(sampleCall());
    WireLimits small;
    // The size limit is inclusive: one byte less than the message refuses it, exactly its size
    // accepts it.
    small.maxMessageBytes = bytes.size() - 1;
    EXPECT_THROW(decodeRequest(bytes, small), ERemoteError);
    small.maxMessageBytes = bytes.size();
    EXPECT_NO_THROW(decodeRequest(bytes, small));

    // Arguments nested ten deep pass the default depth but not a depth of five.
    QVariant nested = 1;
    // Each pass wraps the previous value in a one-element list, so the integer 1 ends up inside
    // ten lists.
    for (int i = 0; i < 10; ++i)
        nested = QVariantList{nested};
    const QByteArray deep = encodeRequest(WireRequest::makeCall({}, QStringLiteral("M"), {nested}));
    EXPECT_NO_THROW(decodeRequest(deep));
    WireLimits shallow;
    shallow.maxDepth = 5;
    EXPECT_THROW(decodeRequest(deep, shallow), ERemoteError);
}

TEST(WireMessages, UnknownKeysAreSkipped)
{
    // A newer peer may add keys; an older one reads past them.
    const QByteArray bytes = build([](auto& w) {
        // Five entries: the three of the head, the unknown key 33 and the result. The result comes
        // last so that skipping too little or too much would break its reading.
        responseHead(w, 5);
        w.append(qint64(33));
        w.startMap(1);
        w.append(QLatin1StringView("future"));
        w.startArray(2);
        w.append(QByteArray("abc"));
        // Tag 999 is unknown as well, but inside a skipped value it must be passed over, not
        // refused.
        w.append(QCborTag(999));
        w.append(qint64(1));
        w.endArray();
        w.endMap();
        w.append(qint64(6));
        w.append(QLatin1StringView("result"));
        w.endMap();
    });
    const WireResponse rs = decodeResponse(bytes);
    EXPECT_EQ(rs.result, QVariant(QStringLiteral("result")));
}

// Tags may be chained; a chain longer than nesting may be deep is refused at once, in an
// unknown key of a request that has not yet been held against its session.
TEST(WireMessagesMalformed, ChainedTagsAreBoundedLikeNesting)
{
    // Builds a valid call to "M" whose unknown key 40 holds the integer 7 behind the given number
    // of tags. The tags all precede one value, so no container is opened and a count of open
    // containers alone would miss them.
    auto call = [](int tags) {
        return build([&](auto& w) {
            w.startMap(4);
            w.append(qint64(0));
            w.append(qint64(1));
            w.append(qint64(1));
            w.append(qint64(1));
            w.append(qint64(3));
            w.append(QLatin1StringView("M"));
            w.append(qint64(40));
            for (int i = 0; i < tags; ++i)
                w.append(QCborTag(999));
            w.append(qint64(7));
            w.endMap();
        });
    };
    const WireLimits limits;
    EXPECT_EQ(decodeRequest(call(3)).method, QStringLiteral("M"));
    // The limit is inclusive: a chain of exactly maxDepth tags passes, and the loop below starts
    // at one more.
    EXPECT_EQ(decodeRequest(call(limits.maxDepth)).method, QStringLiteral("M"));
    // Two million tags take 3 bytes each, about 6 MB. Skipping them by one recursive call per tag
    // could exhaust the stack, so the chain has to be cut off at the limit; the expected text
    // shows that the chain, not the message size, was refused.
    for (const int tags : {limits.maxDepth + 1, 2000000}) {
        try {
            decodeRequest(call(tags));
            ADD_FAILURE() << tags << " chained tags accepted";
        } catch (const ERemoteError& e) {
            EXPECT_NE(e.message().indexOf(QLatin1String("tags chained deeper")), -1) << e.message().toStdString();
        }
    }
}

} // namespace

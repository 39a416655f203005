// Parsing of request heads: what is accepted, what each refusal answers, and the fields
// read from accepted heads.
#include "appserver/http/HttpRequestParser.h"

#include <gtest/gtest.h>

namespace {

// Small enough that a short case can pass it: "GET /" followed by kMaxHeaderBytes + 8 bytes makes
// 1037 bytes without a line end, which is refused with 431 rather than waited on.
constexpr int kMaxHeaderBytes = 1024;
// One Host line plus kMaxHeaderCount X lines makes nine fields, one more than the bound, while the
// whole head stays far below the byte limit, so that case tests the count alone.
constexpr int kMaxHeaderCount = 8;

HttpRequestParser::Result parse(HttpRequestParser& p, const QByteArray& bytes)
{
    return p.parse(bytes);
}

// The name also becomes the suffix of the generated test name, so two cases must still differ
// after their punctuation has been replaced by underscores.
struct RefusedCase {
    const char* name;
    QByteArray bytes;
    int status;
};

class RefusedHeadTest : public ::testing::TestWithParam<RefusedCase> {};

// Each case gets a fresh parser and a single call, so the refusal must follow from these bytes
// alone. NeedMore fails the ASSERT, which comes first because the status is read only for a
// refused head.
TEST_P(RefusedHeadTest, AnswersTheFittingStatus)
{
    HttpRequestParser p(kMaxHeaderBytes, kMaxHeaderCount);
    ASSERT_EQ(parse(p, GetParam().bytes), HttpRequestParser::Result::Error) << GetParam().name;
    EXPECT_EQ(p.errorStatus(), GetParam().status) << GetParam().name << ": " << p.errorReason().constData();
}

// A valid Host line keeps a 1.1 case from failing for lack of one, which would also give 400 and
// hide the defect under test. As a QByteArray it lets + join it to string literals.
const QByteArray kHost = "Host: h\r\n";

INSTANTIATE_TEST_SUITE_P(
    Heads, RefusedHeadTest,
    ::testing::Values(
        RefusedCase{"no spaces", "GARBAGE\r\n\r\n", 400},
        RefusedCase{"no version", "GET /\r\n\r\n", 400},
        RefusedCase{"extra field", "GET / HTTP/1.1 x\r\n" + kHost + "\r\n", 400},
        RefusedCase{"two spaces", "GET  / HTTP/1.1\r\n" + kHost + "\r\n", 400},
        RefusedCase{"relative target", "GET rpc HTTP/1.1\r\n" + kHost + "\r\n", 400},
        RefusedCase{"control byte in target", "GET /a\x01 HTTP/1.1\r\n" + kHost + "\r\n", 400},
        RefusedCase{"lower-case protocol", "GET / http/1.1\r\n" + kHost + "\r\n", 400},
        RefusedCase{"method with a slash", "GE/T / HTTP/1.1\r\n" + kHost + "\r\n", 400},
        RefusedCase{"version 2", "GET / HTTP/2.0\r\n" + kHost + "\r\n", 505},
        RefusedCase{"version 0.9", "GET / HTTP/0.9\r\n\r\n", 505},
        // Refused as soon as the request line ends, long before a head's end.
        RefusedCase{"garbage without end", "\x16\x03\x01 binary junk\r\n", 400},
        RefusedCase{"bare LF after request line", "GET / HTTP/1.1\n" + kHost + "\n", 400},
        RefusedCase{"bare LF in headers", "GET / HTTP/1.1\r\nHost: h\nX: y\r\n\r\n", 400},
        RefusedCase{"bare LF before the end", "GET / HTTP/1.1\r\nHost: h\nX", 400},
        RefusedCase{"folded header", "GET / HTTP/1.1\r\n" + kHost + "X: a\r\n b\r\n\r\n", 400},
        RefusedCase{"no colon", "GET / HTTP/1.1\r\n" + kHost + "Broken\r\n\r\n", 400},
        RefusedCase{"space before colon", "GET / HTTP/1.1\r\n" + kHost + "X : y\r\n\r\n", 400},
        RefusedCase{"empty header name", "GET / HTTP/1.1\r\n" + kHost + ": y\r\n\r\n", 400},
        RefusedCase{"control byte in value", "GET / HTTP/1.1\r\n" + kHost + "X: a\x7f\r\n\r\n", 400},
        RefusedCase{"CR in value", "GET / HTTP/1.1\r\n" + kHost + "X: a\rb\r\n\r\n", 400},
        RefusedCase{"no Host in 1.1", "GET / HTTP/1.1\r\n\r\n", 400},
        RefusedCase{"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        RefusedCase{"length not a number", "POST / HTTP/1.1\r\n" + kHost + "Content-Length: 1x\r\n\r\n", 400},
        RefusedCase{"negative length", "POST / HTTP/1.1\r\n" + kHost + "Content-Length: -1\r\n\r\n", 400},
        RefusedCase{"empty length", "POST / HTTP/1.1\r\n" + kHost + "Content-Length:\r\n\r\n", 400},
        RefusedCase{"two lengths",
                    "POST / HTTP/1.1\r\n" + kHost + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
        RefusedCase{"length list that disagrees", "POST / HTTP/1.1\r\n" + kHost + "Content-Length: 5, 6\r\n\r\n", 400},
        RefusedCase{"length beside a transfer coding",
                    "POST / HTTP/1.1\r\n" + kHost + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        RefusedCase{"unknown expectation", "POST / HTTP/1.1\r\n" + kHost + "Expect: magic\r\n\r\n", 417},
        RefusedCase{"too many headers",
                    "GET / HTTP/1.1\r\n" + kHost + QByteArray("X: 1\r\n").repeated(kMaxHeaderCount) + "\r\n", 431},
        RefusedCase{"head over the limit without end",
                    "GET / HTTP/1.1\r\n" + kHost + "X: " + QByteArray(kMaxHeaderBytes, 'a'), 431},
        RefusedCase{"request line over the limit", "GET /" + QByteArray(kMaxHeaderBytes + 8, 'a'), 431}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here and requires distinct
        // names: "version 0.9" becomes "version_0_9".
        std::string n = info.param.name;
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (char& c : n)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

TEST(HttpRequestParserTest, WaitsForTheWholeHeadWhateverTheSplit)
{
    const QByteArray full = "POST /rpc?trace=1 HTTP/1.1\r\nHost: h\r\nContent-Type: Application/CBOR; x=1\r\n"
                            "Content-Length: 4\r\n\r\nbody";
    // The head does not contain the text "body", so its first occurrence marks the end of the
    // head, at 95 bytes.
    const qsizetype headLen = full.indexOf("body");
    // Runs from the empty input, which must also ask for more, to cut 94, where only the final LF
    // is missing. A new parser for each prefix keeps the result independent of earlier cuts.
    for (qsizetype cut = 0; cut < headLen; ++cut) {
        HttpRequestParser p(kMaxHeaderBytes, kMaxHeaderCount);
        EXPECT_EQ(p.parse(full.left(cut)), HttpRequestParser::Result::NeedMore) << "cut at " << cut;
    }
    HttpRequestParser p(kMaxHeaderBytes, kMaxHeaderCount);
    ASSERT_EQ(p.parse(full), HttpRequestParser::Result::Complete);
    // Counts up to and including the blank line but not the four body bytes, even though they were
    // passed in, so a caller can find the body at this offset.
    EXPECT_EQ(p.headBytes(), headLen);
    const HttpRequestHead& h = p.head();
    EXPECT_EQ(h.method, "POST");
    EXPECT_EQ(h.target, "/rpc?trace=1");
    EXPECT_EQ(h.path, "/rpc");
    EXPECT_EQ(h.contentLength, 4);
    // The media type is lower-cased and stripped of its parameters, whereas header() below finds
    // the field whatever its case and returns the value as it was sent.
    EXPECT_EQ(h.mediaType, "application/cbor");
    EXPECT_TRUE(h.keepAlive);
    EXPECT_EQ(h.header("content-type"), "Application/CBOR; x=1");
}

TEST(HttpRequestParserTest, SkipsBlankLinesBeforeARequest)
{
    HttpRequestParser p(kMaxHeaderBytes, kMaxHeaderCount);
    const QByteArray bytes = "\r\n\r\nGET /health HTTP/1.1\r\nHost: h\r\n\r\n";
    ASSERT_EQ(p.parse(bytes), HttpRequestParser::Result::Complete);
    // The two skipped blank lines count as part of the head. Without their four bytes a caller
    // would remove too little from its buffer.
    EXPECT_EQ(p.headBytes(), bytes.size());
    EXPECT_EQ(p.head().path, "/health");
}

struct KeepAliveCase {
    // Continues the request line after "GET / " and ends with the CRLF of its last line. The test
    // adds the front and the closing blank line.
    QByteArray versionAndHeaders;
    bool keepAlive;
};

TEST(HttpRequestParserTest, KeepAliveFollowsVersionAndConnectionHeader)
{
    // Version 1.1 stays open unless told to close, and 1.0 closes unless told to stay open. The
    // header is a list compared without regard to case, and close wins over keep-alive beside it.
    const KeepAliveCase cases[] = {
        {"HTTP/1.1\r\nHost: h\r\n", true},
        {"HTTP/1.1\r\nHost: h\r\nConnection: close\r\n", false},
        {"HTTP/1.1\r\nHost: h\r\nConnection: Upgrade, CLOSE\r\n", false},
        {"HTTP/1.0\r\n", false},
        {"HTTP/1.0\r\nConnection: keep-alive\r\n", true},
        {"HTTP/1.0\r\nConnection: keep-alive, close\r\n", false},
    };
    for (const auto& c : cases) {
        HttpRequestParser p(kMaxHeaderBytes, kMaxHeaderCount);
        ASSERT_EQ(p.parse("GET / " + c.versionAndHeaders + "\r\n"), HttpRequestParser::Result::Complete)
            << c.versionAndHeaders.constData();
        EXPECT_EQ(p.head().keepAlive, c.keepAlive) << c.versionAndHeaders.constData();
    }
}

TEST(HttpRequestParserTest, ReadsLengthsExpectationsAndTransferCodings)
{
    // One parser takes three heads in turn without a reset, so nothing may carry over: the last
    // one must report no length although the one before it left the largest value.
    HttpRequestParser p(kMaxHeaderBytes, kMaxHeaderCount);
    ASSERT_EQ(p.parse("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 7, 7\r\nExpect: 100-Continue\r\n\r\n"),
              HttpRequestParser::Result::Complete);
    // A list of equal lengths counts as one, so "7, 7" gives 7, while "5, 6" is among the refused
    // heads.
    EXPECT_EQ(p.head().contentLength, 7);
    EXPECT_TRUE(p.head().expectContinue);

    // A length too long for 64 bits is kept as the largest value, to be refused as too large.
    ASSERT_EQ(p.parse("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999999\r\n\r\n"),
              HttpRequestParser::Result::Complete);
    EXPECT_EQ(p.head().contentLength, std::numeric_limits<qint64>::max());

    ASSERT_EQ(p.parse("POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"),
              HttpRequestParser::Result::Complete);
    EXPECT_TRUE(p.head().hasTransferEncoding);
    // -1 stands for no stated length, as distinct from a length of 0. The parser accepts the
    // transfer coding and only reports it; it is the server that answers 501 to it.
    EXPECT_EQ(p.head().contentLength, -1);
}

} // namespace

// The multipart reader that takes an answer as it arrives: whatever the slices it comes in,
// it finds the parts the whole-body parser finds, and it refuses what that parser refuses.
#include "docservice/MimeMultipart.h"
#include "docservice/MimeStreamReader.h"

#include <gtest/gtest.h>

namespace {

// What a sliced read delivered: headers[i] and contents[i] belong to the same part, and error is
// the reader's own text, kept even when ok is true.
struct Read {
    QList<QList<QPair<QByteArray, QByteArray>>> headers;
    QList<QByteArray> contents;
    bool ok = false;
    QString error;
};

// Feeds the body in pieces of the given size and gathers what the callbacks report, checking on
// the way that parts never nest and that content arrives only inside a part. The slice must be
// positive, or the loop would not advance over a body that has bytes.
Read readInSlices(const QByteArray& body, const QByteArray& boundary, qsizetype slice)
{
    Read out;
    MimeStreamReader reader(boundary);
    bool open = false;
    reader.onPartBegins = [&](const MimePart& p) {
        EXPECT_FALSE(open) << "a part began inside another";
        open = true;
        // Both lists grow together here, so the data handler can append to the last entry and a
        // part without content still has one.
        out.headers << p.headers;
        out.contents << QByteArray();
    };
    reader.onPartData = [&](QByteArrayView s) {
        EXPECT_TRUE(open) << "content outside a part";
        EXPECT_FALSE(s.isEmpty());
        out.contents.last().append(s);
        return true;
    };
    reader.onPartEnds = [&] { open = false; };
    out.ok = true;
    // The last piece is cut to what remains: 10 bytes in slices of 3 go in as 3, 3, 3 and 1. A
    // refused feed ends the loop.
    for (qsizetype at = 0; at < body.size() && out.ok; at += slice)
        out.ok = reader.feed(QByteArrayView(body.constData() + at, qMin(slice, body.size() - at)));
    // finish() is asked only after every feed was accepted, so the error read next is that of the
    // first refusal.
    out.ok = out.ok && reader.finish();
    out.error = reader.error();
    // A part may stay open when the reading was refused; only a successful one must have closed
    // it.
    EXPECT_FALSE(out.ok && open) << "a part was left open";
    return out;
}

} // namespace

TEST(MimeStreamReader, FindsTheSamePartsWhateverTheSlices)
{
    // Content that looks like the start of a delimiter, a part without headers, transport
    // padding after a delimiter, a preamble and an epilogue.
    const QByteArray file("\r\n--\r\n-\r\n--b0\x00\xff tail", 20);
    // The file part holds "\r\n--b0", the first six bytes of the delimiter "\r\n--b0b1", and then
    // a NUL where the delimiter has a "b". The reader has to give those held bytes back as
    // content.
    const QByteArray body = "preamble\r\n--b0b1\r\nContent-ID: <r@1>\r\nContent-Type: application/xop+xml\r\n\r\n<x/>"
                            "\r\n--b0b1 \t\r\nContent-ID: <f@1>\r\n\r\n"
        + file + "\r\n--b0b1\r\n\r\nno headers\r\n--b0b1--\r\nepilogue --b0b1";
    QString error;
    const QList<MimePart> whole = MimeMultipart::parse(body, "b0b1", &error);
    ASSERT_EQ(whole.size(), 3) << qPrintable(error);
    // Slices of one byte cut every delimiter and header apart, while body.size() hands everything
    // over in a single feed.
    for (qsizetype slice : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5), qsizetype(7), qsizetype(64), body.size()}) {
        SCOPED_TRACE(slice);
        const Read r = readInSlices(body, "b0b1", slice);
        ASSERT_TRUE(r.ok) << qPrintable(r.error);
        ASSERT_EQ(r.contents.size(), whole.size());
        for (int i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(r.headers[i], whole[i].headers);
            // The whole-body parser gives positions in the body rather than copies, so its content
            // is cut out here for the comparison.
            EXPECT_EQ(r.contents[i], body.mid(whole[i].offset, whole[i].length));
        }
        // Compared with the source bytes as well, so that two parsers sharing one mistake would
        // not pass.
        EXPECT_EQ(r.contents[1], file);
    }
}

TEST(MimeStreamReader, RefusesWhatTheWholeBodyParserRefuses)
{
    struct Bad {
        const char* name;
        QByteArray boundary;
        QByteArray body;
        // A fragment looked for inside the reader's message, not the full text.
        const char* error;
    };
    const Bad cases[] = {
        {"no boundary", "", "--\r\n\r\nx\r\n----\r\n", "no usable boundary"},
        {"boundary absent", "b", "just text", "does not contain its boundary"},
        {"no parts", "b", "--b--\r\n", "has no parts"},
        {"garbage after the delimiter", "b", "--bX\r\n\r\nx\r\n--b--", "not followed by a line break"},
        {"header without colon", "b", "--b\r\nContent-ID <r>\r\n\r\nx\r\n--b--", "malformed header"},
        {"headers never end", "b", "--b\r\nContent-ID: <r>\r\n", "no end of headers"},
        {"no closing delimiter", "b", "--b\r\n\r\ncontent that stops", "ends before its closing boundary"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        QString whole;
        EXPECT_TRUE(MimeMultipart::parse(b.body, b.boundary, &whole).isEmpty());
        for (qsizetype slice : {qsizetype(1), b.body.size()}) {
            const Read r = readInSlices(b.body, b.boundary, slice);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.error.contains(QLatin1String(b.error))) << qPrintable(r.error);
        }
    }
}

TEST(MimeStreamReader, AHandlerThatRefusesStopsTheReadingWithItsReason)
{
    MimeStreamReader reader("b");
    int slices = 0;
    // The first call counts to 1 and accepts; the second counts to 2 and refuses.
    reader.onPartData = [&](QByteArrayView) { return ++slices < 2; };
    reader.handlerError = [] { return QStringLiteral("disk full"); };
    EXPECT_TRUE(reader.feed("--b\r\n\r\nfirst slice "));
    EXPECT_FALSE(reader.feed("second slice "));
    // Once refused, the reader stays refused: even a proper closing delimiter is not accepted, and
    // the handler is not called again, so the count stays at 2.
    EXPECT_FALSE(reader.feed("third slice\r\n--b--\r\n"));
    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(reader.error(), QStringLiteral("disk full"));
    EXPECT_EQ(slices, 2);
}

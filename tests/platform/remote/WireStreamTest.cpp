// A data packet's answer in parts: whole whatever pieces its bytes come in, refused past
// the byte bound with the server's error, and never taken for whole when it stops early.
#include "platform/core/Exception.h"
#include "platform/core/WallClock.h"
#include "platform/remote/WireStream.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Fills the parts of an answer that lie outside the rows too: token, truncated flag and
// continuation. A name is left unset in row 0 and every seventh row after it, so nulls are spread
// over the stream.
WireResponse bigAnswer(int rows)
{
    WireResponse rs;
    rs.kind = WireKind::GetData;
    rs.newSessionToken = QStringLiteral("renewed");
    rs.packet.rows = RowStore({{QStringLiteral("ID"), FieldType::Integer},
                               {QStringLiteral("NAME"), FieldType::String, 80},
                               {QStringLiteral("AMOUNT"), FieldType::Float},
                               {QStringLiteral("WHEN"), FieldType::DateTime}});
    RowStore& s = rs.packet.rows;
    for (int i = 0; i < rows; ++i) {
        const int r = s.appendRow();
        s.setInt(r, 0, i);
        if (i % 7 != 0)
            s.setText(r, 1, QStringLiteral("Técnicas %1 😀").arg(i));
        s.setDouble(r, 2, i * 0.1);
        s.setWallMsecs(r, 3, wallclock::fromDateTime(QDate(2024, 1, 1), QTime(0, 0)) + qint64(i) * 1000);
    }
    rs.packet.truncated = true;
    // For 100000 rows this is {1, 99999}, a value that depends on the row count.
    rs.packet.continuation = {1, rows - 1};
    return rs;
}

// Keeps the encoder's parts apart rather than joining them, so tests can count them or drop the
// last. The callback answers true to each part, and a bound of -1 lets the large answers through
// whole.
QList<QByteArray> partsOf(const WireResponse& rs, qint64 maxBytes)
{
    QList<QByteArray> parts;
    WireStreamEncoder::encode(rs, maxBytes, QStringLiteral("too large"), [&](QByteArray part) {
        parts << std::move(part);
        return true;
    });
    return parts;
}

TEST(WireStream, ComesBackWholeInAnyPieces)
{
    const WireResponse sent = bigAnswer(100000);
    const QList<QByteArray> parts = partsOf(sent, -1);
    // With one or two parts the cuts below would prove little about rows that span parts.
    ASSERT_GT(parts.size(), 4) << "rows in several parts";
    const QByteArray all = parts.join();
    // One byte at a time splits every head, length and multi-byte character; seven drifts across
    // the boundaries; the last size feeds everything in one call.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(65536), all.size()}) {
        SCOPED_TRACE(piece);
        WireStreamDecoder dec;
        for (qsizetype at = 0; at < all.size(); at += piece)
            dec.feed(all.constData() + at, qMin(piece, all.size() - at));
        const WireResponse back = dec.finish();
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.kind, WireKind::GetData);
        EXPECT_EQ(back.newSessionToken, sent.newSessionToken);
        EXPECT_TRUE(back.packet.truncated);
        EXPECT_EQ(back.packet.continuation, sent.packet.continuation);
        ASSERT_EQ(back.packet.rows.fields(), sent.packet.rows.fields());
        ASSERT_EQ(back.packet.rows.rowCount(), sent.packet.rows.rowCount());
        // Comparing 100000 rows for each size would be slow, so this samples. 997 is not a
        // multiple of 7, so the sample has rows with and without a name; it ends at 99700, hence
        // the separate check of the last row.
        for (int r = 0; r < sent.packet.rows.rowCount(); r += 997)
            EXPECT_EQ(back.packet.rows.rowValues(r), sent.packet.rows.rowValues(r)) << "row " << r;
        EXPECT_EQ(back.packet.rows.rowValues(99999), sent.packet.rows.rowValues(99999));
        // The decoder counts the encoder's parts, not the pieces fed to it.
        EXPECT_EQ(dec.parts(), parts.size());
    }
}

TEST(WireStream, PastTheByteBoundEndsWithTheServersRefusal)
{
    const QList<QByteArray> parts = partsOf(bigAnswer(40000), 1024 * 1024);
    qint64 size = 0;
    for (const QByteArray& p : parts)
        size += p.size();
    // The 4096 bytes leave room for what closes the stream after the bound is hit, the refusal
    // included.
    EXPECT_LE(size, 1024 * 1024 + 4096) << "the parts stop at the bound";
    WireStreamDecoder dec;
    for (const QByteArray& p : parts)
        dec.feed(p);
    // The refusal is itself a complete answer, so finish() returns it with ok false instead of
    // throwing; throwResponseError() then turns it into the database error.
    const WireResponse back = dec.finish();
    ASSERT_FALSE(back.ok);
    try {
        throwResponseError(back);
        ADD_FAILURE() << "no error raised";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("too large"));
    }
}

TEST(WireStream, AnAnswerThatStopsEarlyOrIsBrokenIsRefused)
{
    const QList<QByteArray> parts = partsOf(bigAnswer(40000), -1);
    {
        WireStreamDecoder dec;
        // Feeds all but the last part. Everything fed is well formed, so finish() is the one that
        // has to notice the missing end.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            dec.feed(parts[i]);
        EXPECT_THROW(dec.finish(), ERemoteError) << "without its end";
    }
    {
        WireStreamDecoder dec;
        for (const QByteArray& p : parts)
            dec.feed(p);
        // This feed stands outside the expectation and must not throw: three bytes may be the
        // start of a part, and just finish() can tell that no more will come.
        dec.feed(parts.last().left(3));
        EXPECT_THROW(dec.finish(), ERemoteError) << "half a part after the end";
    }
    // An integer, a byte string of indefinite length and one that claims 2^64 - 1 bytes. feed()
    // must refuse them at once, before it waits for or reserves the claimed size.
    for (const QByteArray& broken : {QByteArray("\x01", 1), QByteArray("\x5f", 1), QByteArray("\x5b\xff\xff\xff\xff\xff\xff\xff\xff", 9)}) {
        WireStreamDecoder dec;
        EXPECT_THROW(dec.feed(broken), ERemoteError) << broken.toHex().toStdString();
    }
    WireLimits small;
    small.maxMessageBytes = 100000;
    WireStreamDecoder bounded(small);
    // The answer is far larger than the limit, and the error must come from a feed() along the
    // way, not from finish().
    EXPECT_THROW(
        {
            for (const QByteArray& p : parts)
                bounded.feed(p);
        },
        ERemoteError)
        << "more than the client takes";
}

} // namespace

/*
 * Cuts a data packet's answer into byte-string parts on the server and puts it together again on
 * the client. The encoder expects head(), then rows() as often as needed, then one end() or
 * fail(); they all go through sendPart(), which counts bytes in m_sent and sets m_stopped once the
 * receiver is gone. The decoder collects raw bytes in m_pending and hands each complete part to
 * decodePart(), which builds m_response until the end part sets m_ended. Only then does finish()
 * give the response out.
 */
#include "platform/remote/WireStream.h"

#include "platform/core/Exception.h"
#include "platform/remote/CborWriter.h"
#include "platform/remote/WireDecoder.h"
#include "platform/remote/WireEncoder.h"


namespace {

// These numbers are the map keys on the wire, so both ends must agree on them. A good end uses the
// first two, a failed one the last two.
enum EndKey : qint64 { EndTruncated = 0, EndContinuation = 1, EndErrorClass = 2, EndErrorMessage = 3 };

// A part as sent: its item wrapped in a byte string.
QByteArray wrapped(const QByteArray& item)
{
    QByteArray out;
    out.reserve(item.size() + 9);
    CborWriter(&out).append(item);
    return out;
}

[[noreturn]] void malformed(const QString& detail)
{
    throw ERemoteError(QStringLiteral("Malformed streamed answer: %1").arg(detail));
}

} // namespace

WireStreamEncoder::WireStreamEncoder(qint64 maxBytes, QString tooLarge, std::function<bool(QByteArray)> send)
    : m_maxBytes(maxBytes), m_tooLarge(std::move(tooLarge)), m_send(std::move(send))
{
}

bool WireStreamEncoder::sendPart(const QByteArray& item)
{
    if (m_stopped)
        return false;
    QByteArray part = wrapped(item);
    m_sent += part.size();
    if (!m_send(std::move(part)))
        m_stopped = true;
    return !m_stopped;
}

bool WireStreamEncoder::head(const WireResponse& rs)
{
    WireResponse head;
    head.kind = rs.kind;
    head.newSessionToken = rs.newSessionToken;
    head.packet.rows = RowStore(rs.packet.fields());
    // A first guess at eight bytes per value, as no row has been measured yet: ten columns give
    // 1048576 / 80 = 13107 rows, while one column would give 131072 and is capped at 50000.
    const int cols = qMax(1, head.packet.rows.columnCount());
    m_batchRows = qMax(1, int(qMin<qint64>(50000, wirestream::kPartBytes / (cols * 8))));
    return sendPart(encodeResponse(head));
}

bool WireStreamEncoder::rows(const RowStore& rows, int from, int to)
{
    while (from < to && !m_stopped) {
        // The sum is made in 64 bits so that it cannot overflow an int. The step adapts: if 1000
        // rows encoded to 2 MiB, the next part takes 500.
        const int upTo = int(qMin<qint64>(to, qint64(from) + m_batchRows));
        QByteArray item;
        item.reserve(wirestream::kPartBytes + wirestream::kPartBytes / 4);
        WireEncoder(&item).writeRows(rows, from, upTo);
        // Checked before sending, so a batch that would pass the bound is dropped whole and the
        // error end goes out in its place. fail() also sets m_stopped, so later calls send
        // nothing.
        if (m_maxBytes >= 0 && m_sent + item.size() > m_maxBytes) {
            fail(QStringLiteral("EDatabaseError"), m_tooLarge);
            m_refused = true;
            return false;
        }
        // The part's size per row sets the rows of the parts after it.
        m_batchRows = qMax(1, int(qint64(upTo - from) * wirestream::kPartBytes / qMax<qsizetype>(1, item.size())));
        if (!sendPart(item))
            return false;
        from = upTo;
    }
    return !m_stopped;
}

bool WireStreamEncoder::end(bool truncated, const QVariantList& continuation)
{
    QByteArray item;
    WireEncoder enc(&item);
    const bool more = !continuation.isEmpty();
    enc.writer().startMap(more ? 2 : 1);
    enc.writer().append(qint64(EndTruncated));
    enc.writer().append(truncated);
    if (more) {
        enc.writer().append(qint64(EndContinuation));
        enc.writeVariantList(continuation);
    }
    enc.writer().endMap();
    // The result is kept because m_stopped is set next, which stops later calls from adding parts
    // after the end.
    const bool sent = sendPart(item);
    m_stopped = true;
    return sent;
}

bool WireStreamEncoder::fail(const QString& errorClass, const QString& message)
{
    QByteArray item;
    WireEncoder enc(&item);
    enc.writer().startMap(2);
    enc.writer().append(qint64(EndErrorClass));
    enc.writeText(errorClass);
    enc.writer().append(qint64(EndErrorMessage));
    enc.writeText(message);
    enc.writer().endMap();
    const bool sent = sendPart(item);
    m_stopped = true;
    return sent;
}

bool WireStreamEncoder::encode(const WireResponse& rs, qint64 maxBytes, const QString& tooLarge,
                               const std::function<bool(QByteArray)>& send)
{
    WireStreamEncoder enc(maxBytes, tooLarge, send);
    return enc.head(rs) && enc.rows(rs.packet.rows, 0, rs.packet.rows.rowCount())
        && enc.end(rs.packet.truncated, rs.packet.continuation);
}

void WireStreamDecoder::feed(const char* data, qsizetype size)
{
    m_total += size;
    if (m_total > m_limits.maxMessageBytes)
        throw ERemoteError(QStringLiteral("The streamed answer exceeds the limit of %1 bytes").arg(m_limits.maxMessageBytes));
    m_pending.append(data, size);
    qsizetype at = 0;
    while (at < m_pending.size()) {
        const auto* p = reinterpret_cast<const uchar*>(m_pending.constData() + at);
        const qsizetype left = m_pending.size() - at;
        // The top three bits must be major type 2, a byte string. In the low five, 0 to 23 are the
        // length itself, 24 to 27 announce 1, 2, 4 or 8 length bytes, and higher values are
        // reserved or mean an indefinite length. Bytes 59 01 00 give info 25, headBytes 3 and len
        // 256.
        if ((p[0] >> 5) != 2 || (p[0] & 0x1f) > 27)
            malformed(QStringLiteral("a part is not a definite byte string"));
        const int info = p[0] & 0x1f;
        const int headBytes = info < 24 ? 1 : 1 + (1 << (info - 24));
        if (left < headBytes)
            break;
        quint64 len = info < 24 ? quint64(info) : 0;
        for (int i = 1; i < headBytes; ++i)
            len = (len << 8) | p[i];
        if (len > quint64(m_limits.maxMessageBytes))
            malformed(QStringLiteral("a part claims %1 bytes").arg(len));
        if (quint64(left - headBytes) < len)
            break;
        if (m_ended)
            malformed(QStringLiteral("parts after the end"));
        // The part is a view into m_pending, not a copy, so the buffer must stay untouched until
        // the loop is over; consumed parts are removed together afterwards.
        decodePart(QByteArray::fromRawData(m_pending.constData() + at + headBytes, qsizetype(len)));
        at += headBytes + qsizetype(len);
    }
    m_pending.remove(0, at);
}

void WireStreamDecoder::decodePart(const QByteArray& part)
{
    if (part.isEmpty())
        malformed(QStringLiteral("an empty part"));
    ++m_parts;
    if (!m_haveHead) {
        m_response = decodeResponse(part, m_limits);
        m_haveHead = true;
        if (!m_response.ok || m_response.kind != WireKind::GetData)
            malformed(QStringLiteral("only a data packet's answer comes in parts"));
        return;
    }
    if (quint8(part.at(0)) >> 5 == 4) {
        WireDecoder::decodeRowBatch(part, m_response.packet.rows, m_limits);
        return;
    }
    WireDecoder dec(part, m_limits);
    dec.enterMap("the end of the answer");
    QString errorClass;
    QString errorMessage;
    bool failed = false;
    while (dec.hasNext()) {
        switch (dec.readInteger("a key of the end")) {
        case EndTruncated:
            m_response.packet.truncated = dec.readBool("the truncated flag");
            break;
        case EndContinuation:
            m_response.packet.continuation = dec.readVariantList();
            break;
        case EndErrorClass:
            errorClass = dec.readText("the error class");
            failed = true;
            break;
        case EndErrorMessage:
            errorMessage = dec.readText("the error message");
            failed = true;
            break;
        default:
            dec.skip();
        }
    }
    dec.leave();
    dec.finish();
    // The failed response replaces the whole one, so rows already decoded are dropped with it.
    // Either error key alone is enough to fail the answer.
    if (failed) {
        m_response = WireResponse::failure(errorClass.isEmpty() ? QStringLiteral("ERemoteError") : errorClass, errorMessage,
                                           WireKind::GetData);
    }
    m_ended = true;
}

WireResponse WireStreamDecoder::finish()
{
    // Leftover bytes count as a cut-off too, even after the end part. The response is moved out,
    // so finish() is good for one call.
    if (!m_ended || !m_pending.isEmpty())
        malformed(QStringLiteral("it ended before its last part"));
    return std::move(m_response);
}

#pragma once
// A data packet's answer in parts, so the server sends rows as it encodes them and the
// client decodes them as they arrive. Offered by a client that accepts kStreamMediaType; the
// server answers anything else (and any failure known before the first part) in one piece.
//
// The body is a CBOR sequence of byte strings, each holding one complete CBOR item:
//   1. the response as encodeResponse() writes it, its packet with the fields and no rows;
//   2. any number of row batches, each an array of rows in the packet's row form;
//   3. the end: map { 0: truncated (bool), [1: continuation] } or, when the answer fails
//      after parts of it were sent (its size past max_answer_bytes, the statement failing
//      while its rows are read), map { 2: error class, 3: error message }, raised by the
//      client as if the whole answer had failed.
// A body that stops before its end is a lost answer, never a shorter packet.
//
// Server side, as the rows are read:
//     WireStreamEncoder enc(maxAnswerBytes, refusal, [&](QByteArray part) { return send(part); });
//     enc.head(fieldsOnly);  enc.rows(batch, 0, batch.rowCount());  ...  enc.end(truncated, continuation);
// Client side:
//     WireStreamDecoder dec(limits);
//     dec.feed(bytes);                 // as they come, in any pieces
//     WireResponse rs = dec.finish();  // throws ERemoteError when the end did not come
#include "platform/remote/WireLimits.h"
#include "platform/remote/WireMessages.h"

#include <QByteArray>
#include <functional>

namespace wirestream {
inline constexpr char kStreamMediaType[] = "application/cbor-seq";
// Encoded bytes of rows per part.
inline constexpr qsizetype kPartBytes = 1024 * 1024;
} // namespace wirestream

class WireStreamEncoder {
public:
    // Parts go to send, which returns false when the receiver is gone; from then on every
    // call returns false and sends nothing. When the parts would pass maxBytes (< 0: no
    // bound) the answer ends instead with an EDatabaseError with the text tooLarge.
    WireStreamEncoder(qint64 maxBytes, QString tooLarge, std::function<bool(QByteArray)> send);

    // The first part: an ok GetData response whose packet has the fields and no rows.
    bool head(const WireResponse& response);
    // Rows [from, to) of a store in the head's fields, in parts of about kPartBytes.
    bool rows(const RowStore& rows, int from, int to);
    // The last part of an answer whose rows all went.
    bool end(bool truncated, const QVariantList& continuation);
    // The last part of an answer that failed after its head: the client raises the error.
    bool fail(const QString& errorClass, const QString& message);

    // No more parts go: the answer ended, was refused as too large, or its receiver left.
    bool stopped() const { return m_stopped; }
    bool refusedAsTooLarge() const { return m_refused; }

    // A whole ok GetData response in parts. Returns false when it stopped early or ended
    // with the refusal.
    static bool encode(const WireResponse& response, qint64 maxBytes, const QString& tooLarge,
                       const std::function<bool(QByteArray)>& send);

private:
    bool sendPart(const QByteArray& item);

    qint64 m_maxBytes;
    QString m_tooLarge;
    std::function<bool(QByteArray)> m_send;
    qint64 m_sent = 0;
    int m_batchRows = 0; // rows per part, judged by the first part's bytes per row
    bool m_stopped = false;
    bool m_refused = false;
};

class WireStreamDecoder {
public:
    explicit WireStreamDecoder(const WireLimits& limits = {}) : m_limits(limits) {}

    void feed(const char* data, qsizetype size);
    void feed(const QByteArray& bytes) { feed(bytes.constData(), bytes.size()); }
    // The response once its end was read; an error end comes back as a failed response.
    WireResponse finish();

    // Parts decoded so far.
    int parts() const { return m_parts; }

private:
    void decodePart(const QByteArray& part);

    WireLimits m_limits;
    QByteArray m_pending; // bytes of a part not complete yet
    qint64 m_total = 0;
    int m_parts = 0;
    bool m_haveHead = false;
    bool m_ended = false;
    WireResponse m_response;
};

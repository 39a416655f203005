#pragma once
// A data packet's answer in parts, so the server sends rows as it encodes them and the
// client decodes them as they arrive. Offered by a client that accepts kStreamMediaType; the
// server answers anything else (and any failure known before the first part) in one piece.
//
// The body is a CBOR sequence of byte strings, each holding one complete CBOR item:
//   1. the response as encodeResponse() writes it, its packet with the fields and no rows;
//   2. any number of row batches, each an array of rows in the packet's row form;
//   3. the end: map { 0: truncated (bool), [1: continuation] } or, when the answer fails
//      after parts of it were sent (its size past max_answer_bytes), map { 2: error
//      class, 3: error message }, raised by the client as if the whole answer had failed.
// A body that stops before its end is a lost answer, never a shorter packet.
//
// Server side:
//     WireStreamEncoder::encode(rs, maxAnswerBytes, refusal, [&](QByteArray part) { return send(part); });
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
    // Sends an ok GetData response in parts; send returns false when the receiver is gone,
    // which stops the encoding. When the parts would pass maxBytes (< 0: no bound) the end
    // is an EDatabaseError with the text tooLarge. Returns false when it stopped early or
    // ended with that refusal.
    static bool encode(const WireResponse& response, qint64 maxBytes, const QString& tooLarge,
                       const std::function<bool(QByteArray)>& send);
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

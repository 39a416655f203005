// libFuzzer entry for the wire decoder: any input either decodes or is refused with
// ERemoteError; nothing else may escape, crash or allocate without bound. What decodes
// must encode again and decode to the same bytes.
#include "platform/core/Exception.h"
#include "platform/remote/WireCodec.h"
#include "platform/remote/WireMessages.h"

#include <cstdint>
#include <cstdlib>

namespace {
WireLimits fuzzLimits()
{
    WireLimits limits;
    limits.maxMessageBytes = 1 << 20;
    return limits;
}

template <typename Decode, typename Encode>
void roundTrip(const QByteArray& bytes, Decode decode, Encode encode)
{
    const WireLimits limits = fuzzLimits();
    QByteArray again;
    try {
        again = encode(decode(bytes, limits));
    } catch (const ERemoteError&) {
        return;
    }
    // The second encoding is canonical: decoding and encoding it again changes nothing.
    const QByteArray third = encode(decode(again, limits));
    if (third != again)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip(bytes, decodeRequest, encodeRequest);
    roundTrip(bytes, decodeResponse, encodeResponse);
    roundTrip(bytes, WireCodec::decodeVariant, WireCodec::encodeVariant);
    roundTrip(bytes, WireCodec::decodePacket, WireCodec::encodePacket);
    return 0;
}

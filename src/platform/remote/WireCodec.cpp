/*
 * Encodes and decodes whole values of the wire types in memory, as matching pairs of functions
 * over WireEncoder and WireDecoder. Each function only names the encoder or decoder member to run;
 * encodeWith() and decodeWith() do the rest. Limits apply to decoding only. The process-wide
 * packet counters are separate: encodePacket() and decodePacket() do not raise them directly, that
 * takes a call to countPacketEncoded() or countPacketDecoded().
 */
#include "platform/remote/WireCodec.h"

#include "platform/remote/WireDecoder.h"
#include "platform/remote/WireEncoder.h"

#include <atomic>

namespace {
std::atomic<quint64> g_packetsEncoded{0};
std::atomic<quint64> g_packetsDecoded{0};

template <typename T, typename Write>
QByteArray encodeWith(const T& value, Write write)
{
    QByteArray out;
    WireEncoder enc(&out);
    (enc.*write)(value);
    return out;
}

template <typename Read>
auto decodeWith(const QByteArray& bytes, const WireLimits& limits, Read read)
{
    WireDecoder dec(bytes, limits);
    auto value = (dec.*read)();
    // Runs before the value is handed out, so if it throws, the caller gets no value at all.
    dec.finish();
    return value;
}
} // namespace

WireCodec::PacketCounts WireCodec::packetCounts()
{
    // Two separate loads, not one snapshot: with both counts at 5, a packet encoded and decoded
    // between the loads gives 5 and 6.
    return {g_packetsEncoded.load(std::memory_order_relaxed), g_packetsDecoded.load(std::memory_order_relaxed)};
}
// Relaxed order is enough, since the increment itself is atomic and no other data is published
// through the counter.
void WireCodec::countPacketEncoded() { g_packetsEncoded.fetch_add(1, std::memory_order_relaxed); }
void WireCodec::countPacketDecoded() { g_packetsDecoded.fetch_add(1, std::memory_order_relaxed); }

QByteArray WireCodec::encodeVariant(const QVariant& value)
{
    // The cast spells out the exact signature, so the template argument can be deduced even where
    // the member name is overloaded.
    return encodeWith(value, static_cast<void (WireEncoder::*)(const QVariant&)>(&WireEncoder::writeVariant));
}
QVariant WireCodec::decodeVariant(const QByteArray& bytes, const WireLimits& limits)
{
    return decodeWith(bytes, limits, static_cast<QVariant (WireDecoder::*)()>(&WireDecoder::readVariant));
}

QByteArray WireCodec::encodePacket(const DataPacket& packet) { return encodeWith(packet, &WireEncoder::writePacket); }
DataPacket WireCodec::decodePacket(const QByteArray& bytes, const WireLimits& limits)
{
    return decodeWith(bytes, limits, &WireDecoder::readPacket);
}

QByteArray WireCodec::encodeDelta(const Delta& delta) { return encodeWith(delta, &WireEncoder::writeDelta); }
Delta WireCodec::decodeDelta(const QByteArray& bytes, const WireLimits& limits)
{
    return decodeWith(bytes, limits, &WireDecoder::readDelta);
}

QByteArray WireCodec::encodeApplyResult(const ApplyResult& result)
{
    return encodeWith(result, &WireEncoder::writeApplyResult);
}
ApplyResult WireCodec::decodeApplyResult(const QByteArray& bytes, const WireLimits& limits)
{
    return decodeWith(bytes, limits, &WireDecoder::readApplyResult);
}

QByteArray WireCodec::encodeParams(const ParamValues& params) { return encodeWith(params, &WireEncoder::writeParams); }
ParamValues WireCodec::decodeParams(const QByteArray& bytes, const WireLimits& limits)
{
    return decodeWith(bytes, limits, &WireDecoder::readParams);
}

QByteArray WireCodec::encodeDataRequest(const DataRequest& request)
{
    return encodeWith(request, &WireEncoder::writeDataRequest);
}
DataRequest WireCodec::decodeDataRequest(const QByteArray& bytes, const WireLimits& limits)
{
    return decodeWith(bytes, limits, &WireDecoder::readDataRequest);
}

// Covers the bare request only; the session token and the identity that RemoteAppServer adds for a
// repeated send travel in the WireRequest around it.
QByteArray WireCodec::encodeApplyRequest(const ApplyRequest& request)
{
    return encodeWith(request, &WireEncoder::writeApplyRequest);
}
ApplyRequest WireCodec::decodeApplyRequest(const QByteArray& bytes, const WireLimits& limits)
{
    return decodeWith(bytes, limits, &WireDecoder::readApplyRequest);
}

#pragma once
// The CBOR form of everything the client and the application server exchange, and
// one-call helpers to encode and decode single values (the envelopes are in
// WireMessages.h; the streaming parts in WireEncoder.h and WireDecoder.h).
//
// Variants
//   empty (invalid QVariant)   undefined
//   null (var::null())         null
//   bool                       false / true
//   int                        integer, untagged
//   uint, qint8..quint64, long tag Tag* below + integer (so each kind comes back as itself)
//   double / float             float64 / float32
//   QString / QByteArray       text string (UTF-8) / byte string
//   QDate                      tag 100 (days since 1970-01-01) + integer; invalid date: + null
//   QTime                      tag TagTime + milliseconds since midnight; invalid: + null
//   QDateTime                  tag TagWallDateTime + wall milliseconds (WallClock.h, no time
//                              zone applied); invalid: + null
//   QVariantList, QStringList  array (QStringList comes back as a QVariantList)
//   QVariantMap                map with text keys
// Any other type is refused with ERemoteError when encoding.
//
// Records are arrays or maps keyed by small integers; decoders skip keys they do not
// know, so a newer peer may add keys.
//
// Data packet: map { 0: field definitions, 1: truncated (bool), 2: rows, [3: continuation
// (array of key values)] }, fields before rows.
//   field definition: [name, type name (fieldTypeName), size, required, provider flags, read-only]
//   rows: array of rows, each an array with one value per field: null, or by the field's
//   storage: integer (integers; Date, Time and DateTime as wall milliseconds), bool
//   (Boolean), float64 (Float, Currency), text string, byte string (Blob).
// Delta: map { 0: field definitions, 1: rows }, row: [kind, old values, new values].
// ApplyResult: map { 0: error count, 1: rolled back, 2: rows },
//   row: [delta index, applied, stored values, error message, error code, current values].
// ParamValue: [name, type name, value].
// DataRequest: map { 0: provider, 1: command text, 2: params, 3: max rows, 4: metadata only,
//   [5: continuation of the previous packet] }.
// ApplyRequest: map { 0: provider, 1: command text, 2: delta, 3: max errors }.
#include "platform/db/DataPacket.h"
#include "platform/db/IDataProvider.h"
#include "platform/remote/WireLimits.h"

#include <QByteArray>
#include <QVariant>

class WireCodec {
public:
    // Tags of this protocol. Besides 100 they are private: only our own peers read them.
    static constexpr quint64 TagDate = 100; // RFC 8943 days since the epoch
    static constexpr quint64 TagChar = 60000;
    static constexpr quint64 TagSChar = 60001;
    static constexpr quint64 TagUChar = 60002;
    static constexpr quint64 TagShort = 60003;
    static constexpr quint64 TagUShort = 60004;
    static constexpr quint64 TagUInt = 60005;
    static constexpr quint64 TagLong = 60006;
    static constexpr quint64 TagULong = 60007;
    static constexpr quint64 TagLongLong = 60008;
    static constexpr quint64 TagULongLong = 60009;
    static constexpr quint64 TagTime = 60010;
    static constexpr quint64 TagWallDateTime = 60011;

    // Data packets encoded and decoded in this process so far, for diagnostics and for the
    // tests that show a path does without the wire form.
    struct PacketCounts {
        quint64 encoded = 0;
        quint64 decoded = 0;
    };
    static PacketCounts packetCounts();
    static void countPacketEncoded();
    static void countPacketDecoded();

    static QByteArray encodeVariant(const QVariant& value);
    static QVariant decodeVariant(const QByteArray& bytes, const WireLimits& limits = {});

    static QByteArray encodePacket(const DataPacket& packet);
    static DataPacket decodePacket(const QByteArray& bytes, const WireLimits& limits = {});

    static QByteArray encodeDelta(const Delta& delta);
    static Delta decodeDelta(const QByteArray& bytes, const WireLimits& limits = {});

    static QByteArray encodeApplyResult(const ApplyResult& result);
    static ApplyResult decodeApplyResult(const QByteArray& bytes, const WireLimits& limits = {});

    static QByteArray encodeParams(const ParamValues& params);
    static ParamValues decodeParams(const QByteArray& bytes, const WireLimits& limits = {});

    static QByteArray encodeDataRequest(const DataRequest& request);
    static DataRequest decodeDataRequest(const QByteArray& bytes, const WireLimits& limits = {});

    static QByteArray encodeApplyRequest(const ApplyRequest& request);
    static ApplyRequest decodeApplyRequest(const QByteArray& bytes, const WireLimits& limits = {});
};

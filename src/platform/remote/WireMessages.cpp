/*
 * Builds, encodes and decodes the request and response envelopes exchanged with the application
 * server, and turns a failed response back into an exception. Encoding writes the common keys
 * first, then the payload that the message kind selects, through a WireEncoder. Decoding reads key
 * and value pairs in whatever order they arrive, records the keys in a KeySet, and checks for
 * required ones only after the map is closed and trailing data is ruled out. Version, kind and key
 * checks fail through WireDecoder::fail(), so a malformed message throws and no half-filled record
 * is returned.
 */
#include "platform/remote/WireMessages.h"

#include "platform/remote/WireDecoder.h"
#include "platform/remote/WireEncoder.h"

#include <QCoreApplication>

// Request:  map { 0: version, 1: kind, 2: session token,
//                 3: method, 4: arguments (Call) | 5: data request (GetData)
//                 | 6: apply request, 7: request identity (Apply; optional) }
// Response: map { 0: version, 1: kind, 2: ok, 3: error class, 4: error message, 5: new session token,
//                 6: result, 7: arguments after the call (Call) | 8: data packet (GetData)
//                 | 9: apply result (Apply) }
// Error responses carry no payload. Keys a decoder does not know are skipped.
namespace {
constexpr qint64 kVersion = 1;

// The enumerators are the integer keys on the wire, so inserting or reordering one changes the
// format; new keys belong at the end.
enum RequestKey : qint64 { RqVersion = 0, RqKind, RqToken, RqMethod, RqArgs, RqDataRequest, RqApplyRequest, RqRequestId };
enum ResponseKey : qint64 {
    RsVersion = 0,
    RsKind,
    RsOk,
    RsErrorClass,
    RsErrorMessage,
    RsNewToken,
    RsResult,
    RsOutArgs,
    RsPacket,
    RsApplyResult
};

WireKind readKind(WireDecoder& dec)
{
    // The range is checked before the cast, so a number outside Call to Apply never becomes a
    // WireKind. A new kind numbered beyond Apply needs this bound moved.
    return WireKind(dec.readInt("the message kind", int(WireKind::Call), int(WireKind::Apply)));
}

void readVersion(WireDecoder& dec)
{
    const qint64 v = dec.readInteger("the protocol version");
    // Only an exact match passes; lower versions are refused as well as higher ones.
    if (v != kVersion)
        dec.fail(QStringLiteral("protocol version %1 is not supported").arg(v));
}

// Keys seen so far, so that a repeated key is refused rather than silently overwriting.
class KeySet {
public:
    void add(WireDecoder& dec, qint64 key)
    {
        // Shifting a 64-bit value by a negative count or by 64 or more is undefined, so such keys
        // are not tracked. Neither envelope uses them, and the decoders skip their values.
        if (key < 0 || key >= 64)
            return;
        // Key 3 uses bit 3, value 8: the first time the bit is clear and gets set, the second time
        // it is found and decoding fails.
        if (m_bits & (quint64(1) << key))
            dec.fail(QStringLiteral("key %1 repeated").arg(key));
        m_bits |= quint64(1) << key;
    }
    // The shift has no range check here, so key must lie in 0 to 63; the callers pass enumerators,
    // which do.
    bool has(qint64 key) const { return m_bits & (quint64(1) << key); }

private:
    quint64 m_bits = 0;
};
} // namespace

WireRequest WireRequest::makeCall(const QString& token, const QString& method, const QVariantList& args)
{
    WireRequest rq;
    rq.kind = WireKind::Call;
    rq.sessionToken = token;
    rq.method = method;
    rq.args = args;
    return rq;
}

WireRequest WireRequest::makeGetData(const QString& token, const DataRequest& request)
{
    WireRequest rq;
    rq.kind = WireKind::GetData;
    rq.sessionToken = token;
    rq.dataRequest = request;
    return rq;
}

// An empty requestId means no identity, and encodeRequest() then leaves the key out.
WireRequest WireRequest::makeApply(const QString& token, const ApplyRequest& request, const QString& requestId)
{
    WireRequest rq;
    rq.kind = WireKind::Apply;
    rq.sessionToken = token;
    rq.applyRequest = request;
    rq.requestId = requestId;
    return rq;
}

WireResponse WireResponse::failure(const Exception& e, WireKind kind)
{
    // The class name is sent as text and is what throwResponseError() later matches to choose the
    // exception type.
    return failure(QString::fromLatin1(e.className()), e.message(), kind);
}

WireResponse WireResponse::failure(const QString& errorClass, const QString& message, WireKind kind)
{
    WireResponse rs;
    // The kind is set on failures too, because decodeResponse() refuses a response without one.
    rs.kind = kind;
    rs.ok = false;
    rs.errorClass = errorClass;
    rs.errorMessage = message;
    return rs;
}

QByteArray encodeRequest(const WireRequest& rq)
{
    QByteArray out;
    WireEncoder enc(&out);
    CborWriter& w = enc.writer();
    // Decided once, for both the entry count and the write further down, so the two cannot
    // disagree.
    const bool requestId = rq.kind == WireKind::Apply && !rq.requestId.isEmpty();
    // Three entries are common to all kinds. Call adds method and arguments for 5, GetData adds
    // one for 4, and Apply adds one for 4 or two for 5 with an identity.
    w.startMap(rq.kind == WireKind::Call || requestId ? 5 : 4);
    w.append(qint64(RqVersion));
    w.append(kVersion);
    w.append(qint64(RqKind));
    w.append(qint64(rq.kind));
    w.append(qint64(RqToken));
    enc.writeText(rq.sessionToken);
    switch (rq.kind) {
    case WireKind::Call:
        w.append(qint64(RqMethod));
        enc.writeText(rq.method);
        w.append(qint64(RqArgs));
        enc.writeVariantList(rq.args);
        break;
    case WireKind::GetData:
        w.append(qint64(RqDataRequest));
        enc.writeDataRequest(rq.dataRequest);
        break;
    case WireKind::Apply:
        w.append(qint64(RqApplyRequest));
        enc.writeApplyRequest(rq.applyRequest);
        if (requestId) {
            w.append(qint64(RqRequestId));
            enc.writeText(rq.requestId);
        }
        break;
    }
    w.endMap();
    return out;
}

WireRequest decodeRequest(const QByteArray& bytes, const WireLimits& limits)
{
    WireDecoder dec(bytes, limits);
    WireRequest rq;
    KeySet seen;
    dec.enterMap("the request");
    while (dec.hasNext()) {
        const qint64 key = dec.readInteger("a request key");
        // Recorded before the value is read, so a repeated key fails before its second value can
        // replace the first.
        seen.add(dec, key);
        switch (key) {
        case RqVersion:
            readVersion(dec);
            break;
        case RqKind:
            rq.kind = readKind(dec);
            break;
        case RqToken:
            rq.sessionToken = dec.readText("the session token");
            break;
        case RqMethod:
            rq.method = dec.readText("the method name");
            break;
        case RqArgs:
            rq.args = dec.readVariantList();
            break;
        case RqDataRequest:
            rq.dataRequest = dec.readDataRequest();
            break;
        case RqApplyRequest:
            rq.applyRequest = dec.readApplyRequest();
            break;
        case RqRequestId:
            rq.requestId = dec.readText("the request identity");
            // The length is counted in UTF-16 units, as QString::size() does; an identity of
            // exactly the maximum length is accepted.
            if (rq.requestId.size() > WireRequest::kMaxRequestIdLength)
                dec.fail(QStringLiteral("the request identity is longer than %1 characters").arg(WireRequest::kMaxRequestIdLength));
            break;
        default:
            // The value has to be consumed even when the key is unknown, or the next pass would
            // take it for a key.
            dec.skip();
        }
    }
    dec.leave();
    dec.finish();
    // These checks wait until the whole map is read because keys may come in any order, and the
    // payload needed depends on the kind. A missing token or argument list is not refused; the
    // field keeps its default.
    if (!seen.has(RqVersion))
        dec.fail(QStringLiteral("the request has no protocol version"));
    if (!seen.has(RqKind))
        dec.fail(QStringLiteral("the request has no kind"));
    if (rq.kind == WireKind::Call && !seen.has(RqMethod))
        dec.fail(QStringLiteral("the call names no method"));
    if (rq.kind == WireKind::GetData && !seen.has(RqDataRequest))
        dec.fail(QStringLiteral("the data request is missing"));
    if (rq.kind == WireKind::Apply && !seen.has(RqApplyRequest))
        dec.fail(QStringLiteral("the apply request is missing"));
    return rq;
}

QByteArray encodeResponse(const WireResponse& rs)
{
    QByteArray out;
    WireEncoder enc(&out);
    CborWriter& w = enc.writer();
    const bool token = !rs.newSessionToken.isEmpty();
    // A failure carries class and message, a successful call carries result and out arguments, and
    // the other kinds carry one payload. A successful GetData with a new token therefore declares
    // 3 + 1 + 1 = 5 entries.
    const int payload = !rs.ok ? 2 : rs.kind == WireKind::Call ? 2 : 1;
    w.startMap(quint64(3 + (token ? 1 : 0) + payload));
    w.append(qint64(RsVersion));
    w.append(kVersion);
    w.append(qint64(RsKind));
    w.append(qint64(rs.kind));
    w.append(qint64(RsOk));
    w.append(rs.ok);
    // Written ahead of the ok test, so a new token can accompany a failure as well as a success.
    if (token) {
        w.append(qint64(RsNewToken));
        enc.writeText(rs.newSessionToken);
    }
    if (!rs.ok) {
        w.append(qint64(RsErrorClass));
        enc.writeText(rs.errorClass);
        w.append(qint64(RsErrorMessage));
        enc.writeText(rs.errorMessage);
    } else {
        switch (rs.kind) {
        case WireKind::Call:
            w.append(qint64(RsResult));
            // A call without a result still writes this key, with undefined as its value, which
            // keeps the declared count right.
            enc.writeVariant(rs.result);
            w.append(qint64(RsOutArgs));
            enc.writeVariantList(rs.outArgs);
            break;
        case WireKind::GetData:
            w.append(qint64(RsPacket));
            enc.writePacket(rs.packet);
            break;
        case WireKind::Apply:
            w.append(qint64(RsApplyResult));
            enc.writeApplyResult(rs.applyResult);
            break;
        }
    }
    w.endMap();
    return out;
}

WireResponse decodeResponse(const QByteArray& bytes, const WireLimits& limits)
{
    WireDecoder dec(bytes, limits);
    WireResponse rs;
    KeySet seen;
    dec.enterMap("the response");
    while (dec.hasNext()) {
        const qint64 key = dec.readInteger("a response key");
        seen.add(dec, key);
        switch (key) {
        case RsVersion:
            readVersion(dec);
            break;
        case RsKind:
            rs.kind = readKind(dec);
            break;
        case RsOk:
            rs.ok = dec.readBool("the ok flag");
            break;
        case RsErrorClass:
            rs.errorClass = dec.readText("the error class");
            break;
        case RsErrorMessage:
            rs.errorMessage = dec.readText("the error message");
            break;
        case RsNewToken:
            rs.newSessionToken = dec.readText("the session token");
            break;
        case RsResult:
            rs.result = dec.readVariant();
            break;
        case RsOutArgs:
            rs.outArgs = dec.readVariantList();
            break;
        case RsPacket:
            rs.packet = dec.readPacket();
            break;
        case RsApplyResult:
            rs.applyResult = dec.readApplyResult();
            break;
        default:
            dec.skip();
        }
    }
    dec.leave();
    dec.finish();
    if (!seen.has(RsVersion))
        dec.fail(QStringLiteral("the response has no protocol version"));
    // Kind and ok are required in the message itself, so a default in WireResponse is never taken
    // for what the server reported.
    if (!seen.has(RsKind) || !seen.has(RsOk))
        dec.fail(QStringLiteral("the response has no kind or status"));
    // A failure with a missing or empty class is given the general one, so callers find a class
    // name on every failed response.
    if (!rs.ok && rs.errorClass.isEmpty())
        rs.errorClass = QStringLiteral("ERemoteError");
    return rs;
}

// Always throws and does not look at rs.ok, so callers must test that first. Class names are
// compared exactly, and one not listed here arrives as ERemoteError with its message kept but its
// own class name lost.
void throwResponseError(const WireResponse& rs)
{
    const QString& cls = rs.errorClass;
    // An empty message is replaced by a translatable general text, so the exception always has
    // something to show.
    const QString msg = rs.errorMessage.isEmpty() ? QCoreApplication::translate("WireMessages", "The application server reported an error") : rs.errorMessage;
    if (cls == QLatin1String("EDatabaseError"))
        throw EDatabaseError(msg);
    if (cls == QLatin1String("EAccessDenied"))
        throw EAccessDenied(msg);
    if (cls == QLatin1String("EConvertError"))
        throw EConvertError(msg);
    throw ERemoteError(msg);
}

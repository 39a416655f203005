#pragma once
// The envelopes that travel between a client and the application server, one request
// and one response per round trip, as CBOR bodies (see WireCodec.h for the value forms).
//
// Client side:
//     WireRequest rq = WireRequest::makeCall(token, QStringLiteral("ProgramLogin"), args);
//     WireResponse rs = decodeResponse(transport.roundTrip(encodeRequest(rq)));
//
// Server side:
//     WireRequest rq = decodeRequest(body);          // throws ERemoteError when malformed
//     WireResponse rs;
//     try { ...; rs.result = ...; } catch (const Exception& e) { rs = WireResponse::failure(e); }
//     reply(encodeResponse(rs));
#include "platform/core/Exception.h"
#include "platform/db/DataPacket.h"
#include "platform/db/IDataProvider.h"
#include "platform/remote/WireLimits.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

enum class WireKind : quint8 {
    Call = 1,    // a remote method by name with variant arguments
    GetData = 2, // a provider's data packet
    Apply = 3,   // a delta to resolve
};

struct WireRequest {
    WireKind kind = WireKind::Call;
    // The token the server issued at login; empty before the first login.
    QString sessionToken;

    // Call
    QString method;
    QVariantList args;

    // GetData
    DataRequest dataRequest;

    // Apply
    ApplyRequest applyRequest;
    // Chosen by the client once per apply and sent again when the apply is repeated after
    // a lost answer: the server then answers what it answered the first time. Empty: the
    // server applies every time. At most kMaxRequestIdLength characters.
    QString requestId;
    static constexpr int kMaxRequestIdLength = 64;

    static WireRequest makeCall(const QString& token, const QString& method, const QVariantList& args);
    static WireRequest makeGetData(const QString& token, const DataRequest& request);
    static WireRequest makeApply(const QString& token, const ApplyRequest& request, const QString& requestId = {});
};

struct WireResponse {
    // The kind of the request answered; tells which payload is present.
    WireKind kind = WireKind::Call;

    bool ok = true;
    // When !ok: the exception class the server raised ("EDatabaseError", "EAccessDenied",
    // "ERemoteError", ...) and its message.
    QString errorClass;
    QString errorMessage;

    // A token the client must send from now on (after login, or a renewed one); empty
    // when the client keeps the one it has.
    QString newSessionToken;

    // Call: the method's result and every argument after the call (same count as sent;
    // by-reference outputs hold their new values).
    QVariant result;
    QVariantList outArgs;

    // GetData
    DataPacket packet;

    // Apply
    ApplyResult applyResult;

    // An error response carrying the exception's class name and message.
    static WireResponse failure(const Exception& e, WireKind kind = WireKind::Call);
    static WireResponse failure(const QString& errorClass, const QString& message, WireKind kind = WireKind::Call);
};

QByteArray encodeRequest(const WireRequest& request);
// Throws ERemoteError for malformed, truncated, oversized or too deeply nested input.
WireRequest decodeRequest(const QByteArray& bytes, const WireLimits& limits = {});

QByteArray encodeResponse(const WireResponse& response);
// Throws ERemoteError for malformed, truncated, oversized or too deeply nested input.
// An error response decodes normally (ok == false); raising it is the caller's choice.
WireResponse decodeResponse(const QByteArray& bytes, const WireLimits& limits = {});

// Raises the exception class a failed response names, with the server's message:
// EDatabaseError, EAccessDenied, EConvertError, or ERemoteError for any other class.
[[noreturn]] void throwResponseError(const WireResponse& response);

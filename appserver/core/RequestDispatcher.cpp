#include "appserver/core/RequestDispatcher.h"

#include "appserver/core/AnswerLimit.h"
#include "appserver/core/Logging.h"
#include "appserver/core/ServerCore.h"
#include "platform/remote/WireCodec.h"
#include "platform/remote/WireStream.h"

namespace {

// Runs a step of answering; any failure comes back as the failure response of the
// request's kind (as known when it fails), logged as the server logs a failed request.
template <typename Step>
WireResponse guarded(const WireKind& kind, const PeerInfo& peer, Step step)
{
    try {
        return step();
    } catch (const Exception& e) {
        if (dynamic_cast<const EAccessDenied*>(&e))
            qCInfo(lcAuth) << "refused a request from" << peer.address << ":" << e.message();
        else
            qCInfo(lcCore) << "request from" << peer.address << "failed:" << e.className() << e.message();
        return WireResponse::failure(QString::fromLatin1(e.className()), e.message(), kind);
    } catch (const std::bad_alloc&) {
        return WireResponse::failure(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"), kind);
    } catch (const std::exception& e) {
        qCWarning(lcCore) << "request from" << peer.address << "failed:" << e.what();
        return WireResponse::failure(QStringLiteral("Exception"), QString::fromLocal8Bit(e.what()), kind);
    } catch (...) {
        return WireResponse::failure(QStringLiteral("Exception"), QStringLiteral("Unexpected server error"), kind);
    }
}

} // namespace

RequestDispatcher::RequestDispatcher(std::shared_ptr<ServerCore> core) : m_core(std::move(core)) {}

WireResponse RequestDispatcher::respond(const QByteArray& body, const PeerInfo& peer) const
{
    WireKind kind = WireKind::Call;
    return guarded(kind, peer, [&] {
        const qint64 limit = m_core->database().config().maxRequestBytes;
        if (body.size() > limit)
            throw ERemoteError(QStringLiteral("The request of %1 bytes exceeds the limit of %2 bytes").arg(body.size()).arg(limit));
        WireLimits limits;
        limits.maxMessageBytes = limit;
        WireRequest rq = decodeRequest(body, limits);
        kind = rq.kind;
        WireResponse rs;
        rs.kind = rq.kind;
        switch (rq.kind) {
        case WireKind::Call: {
            CallOutcome out = m_core->call(rq.sessionToken, rq.method, rq.args, peer);
            rs.result = out.result;
            rs.outArgs = rq.args;
            rs.newSessionToken = out.newToken;
            break;
        }
        case WireKind::GetData:
            rs.packet = m_core->getData(rq.sessionToken, rq.dataRequest);
            break;
        case WireKind::Apply:
            rs.applyResult = m_core->applyUpdates(rq.sessionToken, rq.applyRequest, rq.requestId);
            break;
        }
        return rs;
    });
}

QByteArray RequestDispatcher::encodeAnswer(const WireResponse& rs, const PeerInfo& peer) const
{
    QByteArray answer;
    const WireResponse failed = guarded(rs.kind, peer, [&] {
        answer = encodeResponse(rs);
        const qint64 answerLimit = m_core->database().config().maxAnswerBytes;
        if (answerLimit >= 0 && answer.size() > answerLimit) {
            answer = QByteArray();
            answerlimit::refuse(answerLimit);
        }
        return WireResponse();
    });
    if (!failed.ok) {
        try {
            return encodeResponse(failed);
        } catch (...) {
            return QByteArray();
        }
    }
    return answer;
}

QByteArray RequestDispatcher::handle(const QByteArray& body, const PeerInfo& peer) const
{
    return encodeAnswer(respond(body, peer), peer);
}

RequestDispatcher::Answer RequestDispatcher::handleStreamed(const QByteArray& body, const PeerInfo& peer) const
{
    WireResponse rs = respond(body, peer);
    if (!rs.ok || rs.kind != WireKind::GetData)
        return {encodeAnswer(rs, peer), {}};
    auto packet = std::make_shared<WireResponse>(std::move(rs));
    const qint64 limit = m_core->database().config().maxAnswerBytes;
    return {{}, [packet, limit, address = peer.address](const std::function<bool(QByteArray)>& send) {
                const bool whole = WireStreamEncoder::encode(*packet, limit, answerlimit::tooLargeMessage(limit), send);
                if (!whole)
                    qCInfo(lcCore) << "the answer to" << address << "stopped before its end (too large, or the client left)";
            }};
}

WireResponse RequestDispatcher::handleInProcess(const QByteArray& body, const PeerInfo& peer, const WireLimits& clientLimits) const
{
    WireResponse rs = respond(body, peer);
    if (rs.ok && rs.kind == WireKind::GetData) {
        // The packet's rows are bounded while the core reads them (max_answer_bytes, the
        // row limit); without a wire form there is no encoded size to bound again.
        return guarded(rs.kind, peer, [&] {
            if (!rs.packet.continuation.isEmpty())
                rs.packet.continuation =
                    WireCodec::decodeVariant(WireCodec::encodeVariant(rs.packet.continuation), clientLimits).toList();
            return std::move(rs);
        });
    }
    return decodeResponse(encodeAnswer(rs, peer), clientLimits);
}

#include "appserver/core/RequestDispatcher.h"

#include "appserver/core/AnswerLimit.h"
#include "appserver/core/Logging.h"
#include "appserver/core/ServerCore.h"
#include "platform/remote/WireMessages.h"

RequestDispatcher::RequestDispatcher(std::shared_ptr<ServerCore> core) : m_core(std::move(core)) {}

QByteArray RequestDispatcher::handle(const QByteArray& body, const PeerInfo& peer) const
{
    WireKind kind = WireKind::Call;
    auto failure = [&](const QString& cls, const QString& message) {
        try {
            return encodeResponse(WireResponse::failure(cls, message, kind));
        } catch (...) {
            return QByteArray();
        }
    };
    try {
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
        QByteArray answer = encodeResponse(rs);
        const qint64 answerLimit = m_core->database().config().maxAnswerBytes;
        if (answerLimit >= 0 && answer.size() > answerLimit) {
            answer = QByteArray();
            answerlimit::refuse(answerLimit);
        }
        return answer;
    } catch (const Exception& e) {
        if (dynamic_cast<const EAccessDenied*>(&e))
            qCInfo(lcAuth) << "refused a request from" << peer.address << ":" << e.message();
        else
            qCInfo(lcCore) << "request from" << peer.address << "failed:" << e.className() << e.message();
        return failure(QString::fromLatin1(e.className()), e.message());
    } catch (const std::bad_alloc&) {
        return failure(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        qCWarning(lcCore) << "request from" << peer.address << "failed:" << e.what();
        return failure(QStringLiteral("Exception"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return failure(QStringLiteral("Exception"), QStringLiteral("Unexpected server error"));
    }
}

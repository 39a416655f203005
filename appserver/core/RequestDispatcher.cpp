#include "appserver/core/RequestDispatcher.h"

#include "appserver/core/AnswerLimit.h"
#include "appserver/core/Logging.h"
#include "appserver/core/PacketBuilder.h"
#include "appserver/core/ServerCore.h"
#include "platform/remote/WireCodec.h"
#include "platform/remote/WireStream.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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

WireRequest RequestDispatcher::decode(const QByteArray& body) const
{
    const qint64 limit = m_core->database().config().maxRequestBytes;
    if (body.size() > limit)
        throw ERemoteError(QStringLiteral("The request of %1 bytes exceeds the limit of %2 bytes").arg(body.size()).arg(limit));
    WireLimits limits;
    limits.maxMessageBytes = limit;
    return decodeRequest(body, limits);
}

WireResponse RequestDispatcher::run(const WireRequest& rq, const PeerInfo& peer) const
{
    WireResponse rs;
    rs.kind = rq.kind;
    switch (rq.kind) {
    case WireKind::Call: {
        QVariantList args = rq.args;
        CallOutcome out = m_core->call(rq.sessionToken, rq.method, args, peer);
        rs.result = out.result;
        rs.outArgs = std::move(args);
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
}

WireResponse RequestDispatcher::respond(const QByteArray& body, const PeerInfo& peer) const
{
    WireKind kind = WireKind::Call;
    return guarded(kind, peer, [&] {
        const WireRequest rq = decode(body);
        kind = rq.kind;
        return run(rq, peer);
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

namespace {

// The client left while its answer was sent: the statement stops.
[[noreturn]] void clientGone()
{
    throw EAbort(QStringLiteral("The client left before the end of its answer"));
}

// Sends the rows of a packet in parts as the packet builder reads them. The worker reads;
// a thread of the answer's own encodes the batches and sends them, so that reading and
// encoding overlap. At most kQueued batches read wait for it (the worker waits beyond).
class StreamedPacket : public PacketSink {
public:
    static constexpr size_t kQueued = 1;

    StreamedPacket(qint64 maxBytes, std::function<bool(QByteArray)> send)
        : m_encoder(maxBytes, answerlimit::tooLargeMessage(maxBytes), std::move(send)), m_maxBytes(maxBytes)
    {
    }
    ~StreamedPacket() override { finish(true); }

    void begin(const FieldDefs& fields) override
    {
        WireResponse head;
        head.kind = WireKind::GetData;
        head.packet.rows = RowStore(fields);
        m_begun = true;
        if (!m_encoder.head(head))
            clientGone();
        m_thread = std::thread([this] { encodeQueued(); });
    }

    void rows(RowStore&& batch) override
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_room.wait(hold, [this] { return m_queue.size() < kQueued || m_stopped; });
        if (m_stopped) {
            hold.unlock();
            // The refusal went as the answer's end; the statement stops with it.
            if (m_encoder.refusedAsTooLarge())
                answerlimit::refuse(m_maxBytes);
            clientGone();
        }
        m_queue.push_back(std::move(batch));
        m_ready.notify_one();
    }

    // Waits until the batches queued are sent (dropped, with discard); the encoder is then
    // the caller's again.
    void finish(bool discard)
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_closing = true;
            if (discard)
                m_queue.clear();
        }
        m_ready.notify_one();
        m_thread.join();
    }

    bool begun() const { return m_begun; }
    WireStreamEncoder& encoder() { return m_encoder; }

private:
    void encodeQueued()
    {
        for (;;) {
            RowStore batch;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_ready.wait(hold, [this] { return !m_queue.empty() || m_closing; });
                if (m_queue.empty())
                    return;
                batch = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_room.notify_one();
            if (!m_encoder.rows(batch, 0, batch.rowCount())) {
                std::lock_guard<std::mutex> hold(m_lock);
                m_stopped = true;
                m_queue.clear();
                m_room.notify_all();
                return;
            }
        }
    }

    WireStreamEncoder m_encoder;
    qint64 m_maxBytes = 0;
    bool m_begun = false;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_ready; // a batch queued, or the end
    std::condition_variable m_room;  // a batch taken, or the sending stopped
    std::deque<RowStore> m_queue;
    bool m_closing = false;
    bool m_stopped = false; // the encoder sends no more: the client left or the answer was refused
};

} // namespace

void RequestDispatcher::stream(const WireRequest& rq, const PeerInfo& peer, const StreamTarget& out) const
{
    const qint64 limit = m_core->database().config().maxAnswerBytes;
    StreamedPacket sink(limit, out.send);
    const WireResponse rs = guarded(rq.kind, peer, [&] {
        WireResponse r;
        r.kind = rq.kind;
        r.packet = m_core->getData(rq.sessionToken, rq.dataRequest, &sink);
        return r;
    });
    if (!sink.begun()) {
        out.whole(encodeAnswer(rs, peer));
        return;
    }
    sink.finish(!rs.ok);
    WireStreamEncoder& enc = sink.encoder();
    if (!enc.stopped()) {
        if (rs.ok)
            enc.end(rs.packet.truncated, rs.packet.continuation);
        else
            enc.fail(rs.errorClass, rs.errorMessage);
    }
    if (!rs.ok || enc.refusedAsTooLarge())
        qCInfo(lcCore) << "the answer to" << peer.address << "stopped before its end (failed, too large, or the client left)";
}

RequestDispatcher::Answer RequestDispatcher::handleStreamed(const QByteArray& body, const PeerInfo& peer) const
{
    WireKind kind = WireKind::Call;
    auto request = std::make_shared<WireRequest>();
    const WireResponse decoded = guarded(kind, peer, [&] {
        *request = decode(body);
        kind = request->kind;
        return WireResponse();
    });
    if (!decoded.ok)
        return {encodeAnswer(decoded, peer), {}};
    if (request->kind != WireKind::GetData)
        return {encodeAnswer(guarded(kind, peer, [&] { return run(*request, peer); }), peer), {}};
    return {{}, [this, request, peer](const StreamTarget& out) { stream(*request, peer, out); }};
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

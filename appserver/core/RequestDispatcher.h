#pragma once
// Turns a request body into a response body: decodes the envelope, runs it on the core,
// encodes the answer. Never throws: every failure becomes an error response naming the
// exception class and its message. Thread-safe (transports call it from worker threads).
#include "appserver/core/PeerInfo.h"
#include "platform/remote/WireLimits.h"
#include "platform/remote/WireMessages.h"

#include <QByteArray>
#include <functional>
#include <memory>

class ServerCore;

class RequestDispatcher {
public:
    explicit RequestDispatcher(std::shared_ptr<ServerCore> core);

    QByteArray handle(const QByteArray& request, const PeerInfo& peer) const;

    // The answer for a client that takes a data packet in parts (WireStream.h). A data
    // packet's answer comes as stream, run by the transport's worker: it reads the rows
    // and sends them in parts through send (false: the client is gone, which stops the
    // statement) as they are read, bounded by max_answer_bytes and ending with its refusal
    // past it, or with the error of a statement that fails after its first part. A failure
    // known before the first part goes whole through whole instead. Every other answer is
    // bytes as handle() encodes them.
    struct StreamTarget {
        std::function<bool(QByteArray)> send;
        std::function<void(QByteArray)> whole;
    };
    struct Answer {
        QByteArray bytes;
        std::function<void(const StreamTarget& out)> stream;
    };
    Answer handleStreamed(const QByteArray& request, const PeerInfo& peer) const;

    // The same for a client in this process (protocol LOCAL): a data packet is handed over
    // as the core built it, its rows moved rather than encoded and decoded; only its
    // continuation (a few key values) takes the wire form, so that it reads back as a
    // remote client reads it. Every other answer, failures included, is encoded and then
    // decoded within limits as the client would decode it. Throws ERemoteError only when
    // that decoding does.
    WireResponse handleInProcess(const QByteArray& request, const PeerInfo& peer, const WireLimits& clientLimits) const;

    ServerCore& core() const { return *m_core; }

private:
    // The request decoded and run; every failure becomes a failure response.
    WireResponse respond(const QByteArray& request, const PeerInfo& peer) const;
    // The request decoded within the request bound (throws as decodeRequest does).
    WireRequest decode(const QByteArray& request) const;
    // A decoded request run, without the failure handling.
    WireResponse run(const WireRequest& request, const PeerInfo& peer) const;
    // A data request run with its rows going out in parts as they are read.
    void stream(const WireRequest& request, const PeerInfo& peer, const StreamTarget& out) const;
    // The response's wire form within the answer limit; a failure to encode becomes an
    // encoded failure response.
    QByteArray encodeAnswer(const WireResponse& response, const PeerInfo& peer) const;

    std::shared_ptr<ServerCore> m_core;
};

#pragma once
// Turns a request body into a response body: decodes the envelope, runs it on the core,
// encodes the answer. Never throws: every failure becomes an error response naming the
// exception class and its message. Thread-safe (transports call it from worker threads).
#include "appserver/core/PeerInfo.h"

#include <QByteArray>
#include <memory>

class ServerCore;

class RequestDispatcher {
public:
    explicit RequestDispatcher(std::shared_ptr<ServerCore> core);

    QByteArray handle(const QByteArray& request, const PeerInfo& peer) const;

    ServerCore& core() const { return *m_core; }

private:
    std::shared_ptr<ServerCore> m_core;
};

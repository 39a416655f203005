#pragma once
// The in-process transport: hands the request bytes to a handler in this process (the
// server core linked in for the "LOCAL" protocol) and returns what it answers.
//
//     auto transport = std::make_shared<LocalTransport>(
//         [&core](const QByteArray& rq) { return core.handle(rq); });
//
// A response handler answers with the response itself instead of its bytes, so that a
// data packet reaches the client as the server built it (see
// RequestDispatcher::handleInProcess); roundTrip() then encodes that response.
#include "platform/remote/ITransport.h"

#include <functional>

class LocalTransport : public ITransport {
public:
    using Handler = std::function<QByteArray(const QByteArray& request)>;
    using ResponseHandler = std::function<WireResponse(const QByteArray& request, const WireLimits& limits)>;

    LocalTransport() = default;
    explicit LocalTransport(Handler handler) : m_handler(std::move(handler)) {}
    explicit LocalTransport(ResponseHandler handler) : m_responseHandler(std::move(handler)) {}

    void setHandler(Handler handler)
    {
        m_handler = std::move(handler);
        m_responseHandler = nullptr;
    }
    bool hasHandler() const { return bool(m_handler) || bool(m_responseHandler); }

    // Throw ERemoteError without a handler; exceptions of the handler pass through (other
    // standard exceptions become ERemoteError).
    QByteArray roundTrip(const QByteArray& request) override;
    WireResponse exchange(const QByteArray& request, const WireLimits& limits) override;

private:
    Handler m_handler;
    ResponseHandler m_responseHandler;
};

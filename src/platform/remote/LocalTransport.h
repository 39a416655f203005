#pragma once
// The in-process transport: hands the request bytes to a handler in this process (the
// server core linked in for the "LOCAL" protocol) and returns what it answers.
//
//     auto transport = std::make_shared<LocalTransport>(
//         [&core](const QByteArray& rq) { return core.handle(rq); });
#include "platform/remote/ITransport.h"

#include <functional>

class LocalTransport : public ITransport {
public:
    using Handler = std::function<QByteArray(const QByteArray& request)>;

    LocalTransport() = default;
    explicit LocalTransport(Handler handler) : m_handler(std::move(handler)) {}

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    bool hasHandler() const { return bool(m_handler); }

    // Throws ERemoteError without a handler; exceptions of the handler pass through
    // (other standard exceptions become ERemoteError).
    QByteArray roundTrip(const QByteArray& request) override;

private:
    Handler m_handler;
};

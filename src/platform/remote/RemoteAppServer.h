#pragma once
// The application server reached through a transport: every call, data request and
// delta travels as a WireRequest and comes back as a WireResponse. The session token the
// server issues (at login, or renewed later) is kept and sent with every later request.
// Failed responses are raised as the exception class the server named (EDatabaseError,
// EAccessDenied, EConvertError, otherwise ERemoteError) with the server's message.
// Every apply carries a new request identity; when its answer is lost (EConnectionLost:
// timeout, connection closed) it is sent once more with the same identity, and the server
// answers what it did the first time instead of applying the delta twice.
//
//     auto server = std::make_shared<RemoteAppServer>(std::make_shared<HttpTransport>(url));
//     QVariantList args{...};
//     server->call(QStringLiteral("ProgramLogin"), args);
#include "platform/remote/IAppServer.h"
#include "platform/remote/ITransport.h"
#include "platform/remote/WireLimits.h"
#include "platform/remote/WireMessages.h"

class RemoteAppServer : public IAppServer {
public:
    explicit RemoteAppServer(TransportPtr transport, const WireLimits& limits = {});

    QVariant call(const QString& method, QVariantList& args) override;
    DataPacket getData(const DataRequest& request) override;
    ApplyResult applyUpdates(const ApplyRequest& request) override;

    const QString& sessionToken() const { return m_token; }
    void setSessionToken(const QString& token) { m_token = token; }

    ITransport* transport() const { return m_transport.get(); }

private:
    WireResponse exchange(const WireRequest& request);

    TransportPtr m_transport;
    WireLimits m_limits;
    QString m_token;
};

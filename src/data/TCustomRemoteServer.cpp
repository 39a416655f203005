/*
 * Keeps the connection state in one pointer: the component is connected exactly while it holds an
 * application server. Datasets hold a forwarding provider instead of the server, so each request
 * asks for the current server and connects if there is none. That lets them keep the same provider
 * across reconnects.
 */
#include "data/TCustomRemoteServer.h"

#include "platform/core/Exception.h"

#include <QPointer>

namespace {

// Forwards the client datasets' requests to the connection's current server.
class ConnectionProvider : public IDataProvider {
public:
    explicit ConnectionProvider(TCustomRemoteServer* connection) : m_connection(connection) {}

    DataPacket getData(const DataRequest& request) override { return server().getData(request); }
    ApplyResult applyUpdates(const ApplyRequest& request) override { return server().applyUpdates(request); }

private:
    IAppServer& server()
    {
        if (!m_connection)
            throw EDatabaseError(QStringLiteral("Remote server is not assigned"));
        AppServerPtr s = m_connection->appServer();
        m_last = s; // keeps the server alive for the length of the request
        return *m_last;
    }

    QPointer<TCustomRemoteServer> m_connection;
    AppServerPtr m_last;
};

} // namespace

TCustomRemoteServer::TCustomRemoteServer(QObject* owner)
    : TComponent(owner), m_provider(std::make_shared<ConnectionProvider>(this))
{
}

TCustomRemoteServer::~TCustomRemoteServer() = default;

void TCustomRemoteServer::setConnected(bool on)
{
    doSetConnected(on);
}

void TCustomRemoteServer::doSetConnected(bool on)
{
    // Repeating the current state fires no events.
    if (on == connected())
        return;
    if (on) {
        if (BeforeConnect)
            BeforeConnect(this);
        AppServerPtr server = createAppServer();
        if (!server)
            throw EDatabaseError(QStringLiteral("The application server could not be created"));
        // Stored only after creation succeeds, so a failure leaves the component disconnected. It
        // is set before AfterConnect, whose handler can then use appServer() without connecting
        // again.
        m_appServer = std::move(server);
        if (AfterConnect)
            AfterConnect(this);
    } else {
        if (BeforeDisconnect)
            BeforeDisconnect(this);
        // Released after BeforeDisconnect, so that handler can still call the server.
        m_appServer.reset();
        if (AfterDisconnect)
            AfterDisconnect(this);
    }
}

AppServerPtr TCustomRemoteServer::appServer()
{
    if (!m_appServer)
        setConnected(true);
    return m_appServer;
}

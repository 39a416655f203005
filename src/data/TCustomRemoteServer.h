#pragma once
// A connection component to the application server: a component that client datasets
// name as their remote server. Connecting creates the server's automation interface
// (appServer()); datasets reach the server's providers through provider(), which connects
// on first use, as opening a dataset connects its connection.
//
//     auto* conn = new SDCOMConnection(form);
//     dataset->setRemoteServer(conn);      // SClientDataSet
//     conn->setConnected(true);
//     conn->appServer()->call(u"BuscarFechaServidor"_s, none);
#include "platform/core/TComponent.h"
#include "platform/remote/IAppServer.h"

#include <functional>

class TCustomRemoteServer : public TComponent {
    Q_OBJECT
public:
    using Event = std::function<void(TCustomRemoteServer*)>;

    explicit TCustomRemoteServer(QObject* owner = nullptr);
    ~TCustomRemoteServer() override;

    bool connected() const { return m_appServer != nullptr; }
    virtual void setConnected(bool on);
    void open() { setConnected(true); }
    void close() { setConnected(false); }

    // The server's automation interface; connects first when needed.
    AppServerPtr appServer();
    // The providers of the server for client datasets; stays valid while the component
    // lives, whatever the connection does (a call after the component is gone raises
    // EDatabaseError).
    DataProviderPtr provider() const { return m_provider; }

    // While the component is being set up from stored settings, property setters do not
    // disconnect; loaded() ends that state.
    bool loading() const { return m_loading; }
    void beginLoading() { m_loading = true; }
    virtual void loaded() { m_loading = false; }

    Event BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

protected:
    // Creates the automation interface of a new connection; throws when it cannot.
    virtual AppServerPtr createAppServer() = 0;
    // The platform's connect and disconnect (events included), without any wrapping.
    void doSetConnected(bool on);

private:
    AppServerPtr m_appServer;
    DataProviderPtr m_provider;
    bool m_loading = false;
};

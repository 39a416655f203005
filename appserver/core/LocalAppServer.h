#pragma once
// The application server of protocol "LOCAL": the server core linked into the program,
// on an SQLite file (created with the demo data on first use), reached through the same
// wire messages as a remote server; data packets are handed over without their wire form
// (RequestDispatcher::handleInProcess).
//
//     AppServerPtr server = LocalAppServer::create();   // $TARVEL_HOME/data/tarvel.db
//
// "Set_Appserver" with protocol "HTTP" or "HTTPS" and a host ("host" or "host:port",
// port 8211 by default) points every later call at that server instead, as the suite's
// local component forwards to the real server.
#include "appserver/core/ServerConfig.h"
#include "platform/remote/IAppServer.h"
#include "platform/remote/ITransport.h"

#include <memory>

class RemoteAppServer;
class ServerCore;

class LocalAppServer : public IAppServer {
public:
    // path empty: ServerConfig::defaultSqlitePath().
    static std::shared_ptr<LocalAppServer> create(const QString& path = {});
    static std::shared_ptr<LocalAppServer> create(const ServerConfig& config);

    QVariant call(const QString& method, QVariantList& args) override;
    DataPacket getData(const DataRequest& request) override;
    ApplyResult applyUpdates(const ApplyRequest& request) override;

    // The transport of a client in this process to a core: requests in their wire form,
    // data packets handed over as the core builds them.
    static TransportPtr inProcessTransport(std::shared_ptr<ServerCore> core);

    ServerCore& core() const { return *m_core; }
    // True once Set_Appserver pointed the calls at a remote server.
    bool isForwarding() const { return m_remote != nullptr; }

private:
    explicit LocalAppServer(const ServerConfig& config);
    IAppServer& target() const;

    std::shared_ptr<ServerCore> m_core;
    std::shared_ptr<RemoteAppServer> m_local;
    std::shared_ptr<RemoteAppServer> m_remote;
};

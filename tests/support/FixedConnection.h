#pragma once
// A connection component over a server interface the test already holds (a wire client
// logged in on a server core, the in-process server, a counting or failing server), for the
// datasets and windows that take a TCustomRemoteServer.
#include "data/TCustomRemoteServer.h"

#include <utility>

namespace testsupport {

class FixedConnection : public TCustomRemoteServer {
public:
    explicit FixedConnection(AppServerPtr server, QObject* owner = nullptr) : TCustomRemoteServer(owner), m_server(std::move(server)) {}

protected:
    AppServerPtr createAppServer() override { return m_server; }

private:
    AppServerPtr m_server;
};

} // namespace testsupport

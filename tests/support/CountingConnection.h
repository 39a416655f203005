#pragma once
// A connection with every server round trip counted (see CountingAppServer).
#include "support/CountingAppServer.h"
#include "data/SDCOMConnection.h"

#include <memory>

class CountingConnection : public SDCOMConnection {
public:
    using SDCOMConnection::SDCOMConnection;

    // Valid once connected.
    CountingAppServer& counter() const { return *m_counter; }

protected:
    AppServerPtr createAppServer() override
    {
        m_counter = std::make_shared<CountingAppServer>(SDCOMConnection::createAppServer());
        return m_counter;
    }

private:
    std::shared_ptr<CountingAppServer> m_counter;
};

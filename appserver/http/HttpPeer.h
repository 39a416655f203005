#pragma once
// Who sent a request: the remote address and port of the connection, and whether it
// came over TLS. Handlers use it for logs and per-address rules, never to find state.
#include <QHostAddress>

struct HttpPeer {
    QHostAddress address;
    quint16 port = 0;
    bool encrypted = false;
};

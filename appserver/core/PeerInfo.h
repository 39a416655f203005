#pragma once
// Who sent a request, as the transport saw it. Used for logging and for the workstation
// address the login records; never for access decisions.
#include <QString>

struct PeerInfo {
    QString address;  // IP address of the client ("127.0.0.1", "::1"); empty in-process
    quint16 port = 0;
    bool tls = false; // the request came over TLS
    QString transport = QStringLiteral("LOCAL"); // "LOCAL", "HTTP" or "HTTPS"
};

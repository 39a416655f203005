#pragma once
// Who wrote an audit row: the workstation's computer name and its IPv4 addresses.
#include <QString>
#include <QStringList>

class Workstation {
public:
    // COMPUTERNAME from the environment; Linux sets none, so the host name stands in.
    static QString computerName();
    // The IPv4 addresses the local host name resolves to, dotted, in resolver order,
    // each once.
    static QStringList ipv4Addresses();
};

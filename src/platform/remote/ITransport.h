#pragma once
// Carries one encoded request to the application server and brings back its encoded
// response. Implementations throw ERemoteError when the exchange fails (no connection,
// timeout, HTTP error); what the bytes mean is WireMessages' business.
#include <QByteArray>
#include <memory>

class ITransport {
public:
    virtual ~ITransport() = default;
    virtual QByteArray roundTrip(const QByteArray& request) = 0;
};

using TransportPtr = std::shared_ptr<ITransport>;

#pragma once
// Carries one encoded request to the application server and brings back its response.
// Implementations throw ERemoteError when the exchange fails (no connection, timeout, HTTP
// error); what the bytes mean is WireMessages' business.
//
// exchange() answers with the decoded response. Over a network that is the wire form
// decoded; a transport within one process may hand the response over as the server built
// it (a data packet's rows moved, not encoded and decoded again).
#include "platform/remote/WireLimits.h"
#include "platform/remote/WireMessages.h"

#include <QByteArray>
#include <memory>

class ITransport {
public:
    virtual ~ITransport() = default;
    virtual QByteArray roundTrip(const QByteArray& request) = 0;
    // The response to an encoded request; limits bound what is decoded.
    virtual WireResponse exchange(const QByteArray& request, const WireLimits& limits)
    {
        return decodeResponse(roundTrip(request), limits);
    }
};

using TransportPtr = std::shared_ptr<ITransport>;

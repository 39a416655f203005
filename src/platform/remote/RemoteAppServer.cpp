/*
 * Turns each operation into an encoded request and passes it to the transport. The private
 * exchange() handles every answer: it stores a new token, raises refusals and checks the kind, so
 * the public operations only pick out their part of the response. The token is read when a request
 * is built, so a renewed one goes out with the next request.
 */
#include "platform/remote/RemoteAppServer.h"

#include "platform/core/Exception.h"
#include "platform/remote/EConnectionLost.h"

#include <QCoreApplication>
#include <QUuid>

RemoteAppServer::RemoteAppServer(TransportPtr transport, const WireLimits& limits)
    : m_transport(std::move(transport)), m_limits(limits)
{
    if (!m_transport)
        throw ERemoteError(QCoreApplication::translate("RemoteAppServer", "The application server connection has no transport"));
}

WireResponse RemoteAppServer::exchange(const WireRequest& request)
{
    WireResponse rs = m_transport->exchange(encodeRequest(request), m_limits);
    // A token may come with a refusal too (a renewed one); keep it either way.
    if (!rs.newSessionToken.isEmpty())
        m_token = rs.newSessionToken;
    if (!rs.ok)
        throwResponseError(rs);
    if (rs.kind != request.kind)
        throw ERemoteError(QStringLiteral("The application server answered a different kind of request"));
    return rs;
}

QVariant RemoteAppServer::call(const QString& method, QVariantList& args)
{
    WireResponse rs = exchange(WireRequest::makeCall(m_token, method, args));
    // With three arguments sent, three returned replace them, none leaves args as they were, and
    // two raise the error.
    if (rs.outArgs.size() == args.size())
        args = std::move(rs.outArgs);
    else if (!rs.outArgs.isEmpty())
        throw ERemoteError(QStringLiteral("The application server returned %1 arguments of %2 for method %3")
                               .arg(rs.outArgs.size())
                               .arg(args.size())
                               .arg(method));
    return rs.result;
}

DataPacket RemoteAppServer::getData(const DataRequest& request)
{
    return std::move(exchange(WireRequest::makeGetData(m_token, request)).packet);
}

ApplyResult RemoteAppServer::applyUpdates(const ApplyRequest& request)
{
    // Built once, outside the try, because both sends need the same identity; building it again
    // would draw a new UUID.
    const WireRequest rq = WireRequest::makeApply(m_token, request, QUuid::createUuid().toString(QUuid::WithoutBraces));
    try {
        return std::move(exchange(rq).applyResult);
    } catch (const EConnectionLost&) {
        // A second loss is thrown from within the handler and so reaches the caller; there is no
        // third attempt.
        return std::move(exchange(rq).applyResult);
    }
}

/*
 * Routes application-server traffic to whichever server the workstation was pointed at.
 * setAppserver turns a protocol and host into m_target, and call, getData and applyUpdates then go
 * through target(), which throws while no server is set, so Set_Appserver has to come first.
 */
#include "data/TLocalServerComponent.h"

#include "data/AppServerAddress.h"
#include "platform/remote/InProcessServer.h"
#include "platform/core/Exception.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"

TLocalServerComponent::TLocalServerComponent() = default;

TLocalServerComponent::~TLocalServerComponent() = default;

void TLocalServerComponent::setAppserver(const QString& protocol, const QString& host)
{
    const QString p = protocol.trimmed().toUpper();
    AppServerPtr next;
    if (p == QLatin1String("LOCAL"))
        next = InProcessServer::create();
    else if (p == QLatin1String("HTTP") || p == QLatin1String("HTTPS"))
        next = std::make_shared<RemoteAppServer>(std::make_shared<HttpTransport>(AppServerAddress::url(p.toLower(), host)));
    else
        throw ERemoteError(QStringLiteral("Unsupported application server protocol '%1'").arg(protocol.trimmed()));
    // Both members change only once the new server object exists, so an unsupported protocol or a
    // failing constructor leaves the previous server and protocol in force.
    m_target = std::move(next);
    m_protocol = p;
}

IAppServer& TLocalServerComponent::target() const
{
    if (!m_target)
        throw ERemoteError(QStringLiteral("The application server is not set (Set_Appserver)"));
    return *m_target;
}

QVariant TLocalServerComponent::call(const QString& method, QVariantList& args)
{
    if (method.trimmed().compare(u"Set_Appserver", Qt::CaseInsensitive) == 0) {
        // value() gives an invalid QVariant for a missing argument, so an omitted host becomes an
        // empty text and an omitted protocol ends in the unsupported-protocol error.
        setAppserver(args.value(0).toString(), args.value(1).toString());
        return 0;
    }
    return target().call(method, args);
}

DataPacket TLocalServerComponent::getData(const DataRequest& request)
{
    return target().getData(request);
}

ApplyResult TLocalServerComponent::applyUpdates(const ApplyRequest& request)
{
    return target().applyUpdates(request);
}

/*
 * Turns host text into the one address form the requests use, refusing text that holds more than
 * scheme, host and port.
 */
#include "data/AppServerAddress.h"

#include "platform/core/Exception.h"

QUrl AppServerAddress::url(const QString& scheme, const QString& host)
{
    const QString text = host.trimmed();
    const auto invalid = [&text]() {
        return ERemoteError(QStringLiteral("Invalid application server address '%1'").arg(text));
    };
    if (text.isEmpty())
        throw invalid();
    // The test looks for "://" because "srv:9000" alone would parse with "srv" as its scheme.
    QUrl u(text.contains(QLatin1String("://")) ? text : scheme.toLower() + QStringLiteral("://") + text, QUrl::StrictMode);
    const QString s = u.scheme().toLower();
    if (!u.isValid() || (s != QLatin1String("http") && s != QLatin1String("https")) || u.host().isEmpty()
        || !u.userInfo().isEmpty() || u.hasQuery() || u.hasFragment() || (!u.path().isEmpty() && u.path() != QLatin1String("/")))
        throw invalid();
    if (u.port() < 0)
        u.setPort(kDefaultPort);
    u.setPath(QStringLiteral("/rpc"));
    return u;
}

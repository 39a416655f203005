#pragma once
// Where an application server listens, from the host text the suite hands over:
// "host" or "host:port" (port 8211 when none is given); a full "http://host:port" or
// "https://..." is accepted too. The requests go to the "/rpc" path.
//
//     QUrl u = AppServerAddress::url(QStringLiteral("https"), QStringLiteral("hcm.example")); // https://hcm.example:8211/rpc
#include <QString>
#include <QUrl>

class AppServerAddress {
public:
    static constexpr int kDefaultPort = 8211;

    // scheme is "http" or "https"; a host text with its own scheme keeps it. Throws
    // ERemoteError for an empty host or a text that is more than a host and a port (a
    // path, a query, user information), so the text cannot redirect the requests.
    static QUrl url(const QString& scheme, const QString& host);
};

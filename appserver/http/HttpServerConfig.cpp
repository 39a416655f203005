/*
 * Turns the text of a listen setting into an address and a port, and assigns the two results only
 * once both have parsed.
 */
#include "appserver/http/HttpServerConfig.h"

bool HttpServerConfig::parseListen(const QString& text, QHostAddress* address, quint16* port)
{
    // Splitting at the last colon keeps IPv6 colons in the host: "[::1]:8211" gives "[::1]",
    // unbracketed further down, and 8211.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    QString host = text.left(colon).trimmed();
    bool ok = false;
    const uint p = text.mid(colon + 1).trimmed().toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    QHostAddress a;
    if (host == QLatin1String("*"))
        a = QHostAddress(QHostAddress::Any);
    else if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        a = QHostAddress(QHostAddress::LocalHost);
    else if (!a.setAddress(host))
        return false;
    *address = a;
    *port = quint16(p);
    return true;
}

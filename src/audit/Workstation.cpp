/*
 * Supplies the computer name and IPv4 addresses that identify the workstation in audit rows.
 */
#include "audit/Workstation.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSysInfo>

QString Workstation::computerName()
{
    // An unset or blank variable falls back to the host name.
    const QString name = qEnvironmentVariable("COMPUTERNAME").trimmed();
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QStringList Workstation::ipv4Addresses()
{
    QStringList out;
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString text = a.toString().trimmed();
        // Keeps each address once, in lookup order; a failed lookup yields an empty list.
        if (!out.contains(text))
            out << text;
    }
    return out;
}

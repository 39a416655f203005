#pragma once
// What the user types into the login dialog: where the application server is, who logs in
// and for which company.
#include <QString>

struct LoginSettings {
    // "LOCAL" (the embedded database, served in-process), "HTTP" or "HTTPS".
    QString protocol = QStringLiteral("LOCAL");
    // "host" or "host:port" of the application server; unused for "LOCAL".
    QString address;
    QString user;
    QString password;
    // Company code (decimal digits); "0" lets the server take the user's first company.
    QString company = QStringLiteral("1");

    bool isLocal() const { return protocol.compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0; }
    // The text the module gets as its application-server host: empty for "LOCAL".
    QString serverArgument() const { return isLocal() ? QString() : address.trimmed(); }

    // The documented login of the demo database.
    static LoginSettings demo();
};

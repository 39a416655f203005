#pragma once
// Checks a login against the application server before the module is loaded: a program
// login ("ProgramLogin") for the module's program code, on the embedded server ("LOCAL")
// or on the server at the given address ("HTTP", "HTTPS"). The outcome says in plain words
// why a login is refused (wrong password, blocked user, no company, no server).
//
//     LoginOutcome o = TLoginVerifier::verify(settings, QStringLiteral("KBiZelcu"), key);
//     if (!o.accepted) show(o.message);
//     else load(..., o.permissionText, ...);
#include "menu/host/LoginSettings.h"
#include "platform/remote/IAppServer.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

struct LoginOutcome {
    bool accepted = false;
    QString message;          // why the login was refused
    QString permissionText;   // company code, user-type letter, permission letters
    QString companyCode;      // the company the session is for
    QString companyName;
    QString engine;           // database engine code
    QStringList companyCodes; // every company the user may choose
    QStringList companyNames;
    // The session the server issued for this login. It travels to the program the menu
    // starts as its login key, so that the program's own login need not hash the password
    // again; it is kept in memory only.
    QString sessionToken;
};

class TLoginVerifier {
public:
    // The server a login is checked on; replaced by tests.
    using ServerFactory = std::function<AppServerPtr(const LoginSettings&)>;
    static ServerFactory setServerFactory(ServerFactory factory);

    // Runs the program login on a worker thread and waits for it.
    static LoginOutcome verify(const LoginSettings& settings, const QString& programCode, const QString& loginKey);

    // The application server's URL for an address ("host" or "host:port", port 8211 when
    // none is given). Throws ERemoteError for an address that is not one.
    static QUrl serverUrl(const QString& protocol, const QString& address);

    // Checks what the user typed before anything is sent; empty when it is complete.
    static QString missingInput(const LoginSettings& settings);

private:
    static LoginOutcome verifyHere(const LoginSettings& settings, const QString& programCode, const QString& loginKey);
    static AppServerPtr defaultServer(const LoginSettings& settings);
};

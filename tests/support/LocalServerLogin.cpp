/*
 * Prepares a connection for the in-process server and logs in through it. The configuration has to
 * come first, as logging in connects at once with whatever was set.
 */
#include "support/LocalServerLogin.h"

#include "data/SDCOMConnection.h"
#include "session/ServerIdentity.h"
#include "session/TSessionContext.h"

#include <QVariantList>

namespace testsupport {

void configureLocal(SDCOMConnection* connection)
{
    TSessionContext session;
    session.gStProtocolo = QStringLiteral("LOCAL");
    session.gStServerGUID = QString::fromUtf16(serveridentity::kServerGuid);
    session.gStServerName = QString::fromUtf16(serveridentity::kServerName);
    session.gStServerGUIDNet = QString::fromUtf16(serveridentity::kServerGuidNet);
    session.gStServerNameNet = QString::fromUtf16(serveridentity::kServerNameNet);
    session.gStPublicKeyToken = QString::fromUtf16(serveridentity::kPublicKeyToken);
    connection->configure(session);
}

QString logInLocal(SDCOMConnection* connection, int company, const QString& user, const QString& password)
{
    connection->setConnected(true);
    QVariantList where{QStringLiteral("LOCAL"), QString()};
    // Sent before the login, so that the component is pointed at its database when ProgramLogin is
    // called.
    connection->appServer()->call(QStringLiteral("Set_Appserver"), where);
    const QVariantList input{QStringLiteral("llave"), user, password, QStringLiteral("D"), company,
                             QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    // The login data travels as one nested list; index 2 is the place where the server's error
    // text is looked for.
    QVariantList args{QVariant(input), QVariantList(), QString()};
    const QVariant rc = connection->appServer()->call(QStringLiteral("ProgramLogin"), args);
    if (rc.toInt() == 0)
        return QString();
    const QString text = args.value(2).toString();
    // An empty result means success to the caller, so a refusal without text is given one, such as
    // "ProgramLogin answered 5".
    return text.isEmpty() ? QStringLiteral("ProgramLogin answered %1").arg(rc.toInt()) : text;
}

} // namespace testsupport

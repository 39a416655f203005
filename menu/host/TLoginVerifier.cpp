/*
 * Turns a LoginSettings into a LoginOutcome by making one "ProgramLogin" call. verify() starts a
 * worker thread that runs verifyHere(), which checks the input, gets a server from the installed
 * factory or from defaultServer(), makes the call and reads the answer by position. Failures to
 * connect, refusals and incomplete answers all come back as an outcome with accepted false and a
 * message, so callers need to test just that flag. The factory is the one piece of state shared
 * between calls.
 */
#include "menu/host/TLoginVerifier.h"

#include "localserver/TInProcessServer.h"
#include "platform/core/Exception.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QThread>

#include <memory>
#include <utility>

namespace {

// Elements of the program login's answer that the menu reads.
enum Output { OutEngine = 0, OutBlockMessage = 3, OutBlocked = 4, OutHasCompanies = 6, OutCompanyCodes = 7,
              OutCompanyNames = 8, OutPermissions = 11 };

constexpr int kDefaultPort = 8211;

// Built on first use and shared by all checks. No lock guards it and the worker thread reads it,
// so it should be exchanged only while no check is running.
TLoginVerifier::ServerFactory& serverFactory()
{
    static TLoginVerifier::ServerFactory factory;
    return factory;
}

QString workstationAddress()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    }
    return QStringLiteral("127.0.0.1");
}

// Splitting an empty text would give a list with one empty element, hence the test. Empty parts
// inside the text are kept, so codes and names stay in step by position.
QStringList commaList(const QVariant& value)
{
    const QString text = value.toString();
    return text.isEmpty() ? QStringList() : text.split(u',');
}

LoginOutcome refused(const QString& message)
{
    LoginOutcome o;
    o.message = message;
    return o;
}

} // namespace

TLoginVerifier::ServerFactory TLoginVerifier::setServerFactory(ServerFactory factory)
{
    // The previous factory is handed back so that the caller can put it in place again; an empty
    // one brings back defaultServer().
    return std::exchange(serverFactory(), std::move(factory));
}

QUrl TLoginVerifier::serverUrl(const QString& protocol, const QString& address)
{
    const QString scheme = protocol.trimmed().toLower();
    const QString host = address.trimmed();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || host.isEmpty() || host.contains(u'/')
        || host.contains(u'@'))
        throw ERemoteError(QStringLiteral("La dirección del servidor de aplicaciones \"%1\" no es válida.").arg(host));
    QUrl url(scheme + QStringLiteral("://") + host, QUrl::StrictMode);
    // The parsed URL must consist of a host and perhaps a port; a query or fragment typed after
    // the host is caught here.
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        throw ERemoteError(QStringLiteral("La dirección del servidor de aplicaciones \"%1\" no es válida.").arg(host));
    if (url.port() < 0)
        url.setPort(kDefaultPort);
    url.setPath(QStringLiteral("/rpc"));
    return url;
}

// The first problem found is the one returned, in the order of the form's fields. verifyHere()
// calls it too, so a login made without the dialog meets the same rules.
QString TLoginVerifier::missingInput(const LoginSettings& s)
{
    const QString protocol = s.protocol.trimmed().toUpper();
    if (protocol != QLatin1String("LOCAL") && protocol != QLatin1String("HTTP") && protocol != QLatin1String("HTTPS"))
        return QStringLiteral("Elija el servidor: LOCAL, HTTP o HTTPS.");
    if (!s.isLocal() && s.address.trimmed().isEmpty())
        return QStringLiteral("Escriba la dirección del servidor de aplicaciones.");
    if (s.user.trimmed().isEmpty())
        return QStringLiteral("Escriba el usuario.");
    if (s.password.isEmpty())
        return QStringLiteral("Escriba la clave.");
    bool ok = false;
    const int company = s.company.trimmed().toInt(&ok);
    // An empty or non-numeric company fails through ok; "32768" converts well but is refused by
    // the range.
    if (!ok || company < 0 || company > 32767)
        return QStringLiteral("La empresa debe ser un número entre 0 y 32767.");
    return QString();
}

AppServerPtr TLoginVerifier::defaultServer(const LoginSettings& s)
{
    if (s.isLocal())
        return TInProcessServer::create();
    return std::make_shared<RemoteAppServer>(std::make_shared<HttpTransport>(serverUrl(s.protocol, s.address)));
}

LoginOutcome TLoginVerifier::verify(const LoginSettings& s, const QString& programCode, const QString& loginKey)
{
    // On a thread of its own: the server core's database connections are named after the
    // thread, so the embedded server of this check never shares a name with the one the
    // module keeps in the user-interface thread.
    LoginOutcome outcome;
    // The lambda writes to this function's locals by reference, so wait() must come before the
    // return; it also makes sure that the thread has ended when unique_ptr deletes it.
    std::unique_ptr<QThread> worker(QThread::create([&] { outcome = verifyHere(s, programCode, loginKey); }));
    worker->start();
    worker->wait();
    return outcome;
}

LoginOutcome TLoginVerifier::verifyHere(const LoginSettings& s, const QString& programCode, const QString& loginKey)
{
    const QString missing = missingInput(s);
    if (!missing.isEmpty())
        return refused(missing);
    const QString user = s.user.trimmed();

    QVariantList args;
    int rc = 0;
    QString token;
    try {
        AppServerPtr server = serverFactory() ? serverFactory()(s) : defaultServer(s);
        const QVariantList input{loginKey, user, s.password, QString(), s.company.trimmed().toInt(), programCode,
                                 workstationAddress(), s.protocol.trimmed().toUpper()};
        // The call takes three elements: the input list, the output list and an error text. The
        // last two are read back from args afterwards.
        args = {input, QVariantList(), QString()};
        rc = server->call(QStringLiteral("ProgramLogin"), args).toInt();
        // Only a RemoteAppServer yields a session token; with another kind of server it stays
        // empty, and the menu then uses its launch text as login key.
        if (const auto remote = std::dynamic_pointer_cast<RemoteAppServer>(server))
            token = remote->sessionToken();
    } catch (const Exception& e) {
        return refused(QStringLiteral("No fue posible conectar con el servidor de aplicaciones:\n%1").arg(e.message()));
    } catch (const std::exception& e) {
        return refused(QStringLiteral("No fue posible conectar con el servidor de aplicaciones:\n%1").arg(QString::fromUtf8(e.what())));
    }

    const QVariantList out = args.value(1).toList();
    if (rc == 1)
        return refused(QStringLiteral("Error al iniciar sesión: ") + args.value(2).toString());
    // OutPermissions is the highest position read, so at least 12 elements are needed. This test
    // must precede the indexed reads below; a missing output list arrives here as an empty one.
    if (out.size() <= OutPermissions)
        return refused(QStringLiteral("El servidor de aplicaciones dio una respuesta incompleta al inicio de sesión."));
    if (out[OutBlocked].toBool())
        return refused(out[OutBlockMessage].toString());
    if (!out[OutHasCompanies].toBool())
        return refused(QStringLiteral("El Usuario \"%1\" no tiene permisos para la(s) empresa(s) del sistema.").arg(user));

    LoginOutcome o;
    o.accepted = true;
    o.permissionText = out[OutPermissions].toString();
    o.engine = out[OutEngine].toString();
    o.companyCodes = commaList(out[OutCompanyCodes]);
    o.companyNames = commaList(out[OutCompanyNames]);
    o.sessionToken = token;
    // The permission text starts with the company's digits.
    qsizetype digits = 0;
    // With "12XAB" the loop stops at 2 and the company code is "12". Codes "1,12" then give
    // position 1, and the name is the second in its list; an unlisted code or a shorter name list
    // gives an empty name.
    while (digits < o.permissionText.size() && o.permissionText.at(digits).isDigit())
        ++digits;
    o.companyCode = o.permissionText.left(digits);
    const qsizetype at = o.companyCodes.indexOf(o.companyCode);
    o.companyName = at >= 0 ? o.companyNames.value(at) : QString();
    return o;
}

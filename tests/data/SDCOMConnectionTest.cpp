/*
 * Covers how a client finds and reaches its server. ServerRegistry maps class identifiers to
 * program names and back; SDCOMConnection follows it to fill in names and identifiers, is set up
 * from a session by configure, and reports the computer, the server name and the cause when
 * connecting fails. TLocalServerComponent serves the LOCAL protocol in this process or forwards to
 * a host, and AppServerAddress turns a typed host into a URL. Failures are provoked with unknown
 * classes and a closed loopback port.
 */
#include "DataTestEnv.h"
#include "data/AppServerAddress.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"
#include "data/TLocalServerComponent.h"
#include "session/ServerIdentity.h"
#include "session/TSessionContext.h"
#include "platform/core/Exception.h"

#include <QTcpServer>

namespace {

const QString kGuid = QString::fromUtf16(serveridentity::kServerGuid);
const QString kName = QString::fromUtf16(serveridentity::kServerName);
const QString kGuidNet = QString::fromUtf16(serveridentity::kServerGuidNet);
const QString kNameNet = QString::fromUtf16(serveridentity::kServerNameNet);
const QString kToken = QString::fromUtf16(serveridentity::kPublicKeyToken);

// A port on loopback where nothing listens.
quint16 closedPort()
{
    // Calling listen without a port number lets the system pick a free one. The server closes when
    // s goes out of scope, after the number has been read.
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost));
    return s.serverPort();
}

// Gives a marker text when nothing is thrown, so that the caller's comparison fails instead of
// passing unnoticed. Exceptions not derived from Exception pass through.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TEST(ServerRegistry, KnowsBothServerClassesByIdAndName)
{
    EXPECT_EQ(ServerRegistry::progIdOf(QUuid::fromString(kGuid)), kName);
    EXPECT_EQ(ServerRegistry::progIdOf(QUuid::fromString(kGuidNet)), kNameNet);
    // The name is given in lower case and still finds its class, so the lookup ignores case.
    EXPECT_EQ(ServerRegistry::toRegistryForm(ServerRegistry::classIdOf(QStringLiteral("kbizelcubd.kbizelcu"))), kGuidNet);
    EXPECT_TRUE(ServerRegistry::classIdOf(QStringLiteral("Otro.Servidor")).isNull());
    EXPECT_EQ(ServerRegistry::progIdOf(QUuid()), QString());
    EXPECT_EQ(ServerRegistry::find({}, kNameNet).publicKeyToken, kToken);
}

TEST(SDCOMConnection, ServerGuidNetReadsEmptyWhileAllZero)
{
    SDCOMConnection c;
    EXPECT_EQ(c.serverGUIDNet(), QString());
    // The all-zero identifier means no class and reads back as empty, like one never set.
    c.setServerGUIDNet(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(c.serverGUIDNet(), QString());
    c.setServerGUIDNet(kGuidNet.toLower());
    EXPECT_EQ(c.serverGUIDNet(), kGuidNet); // registry form: upper case with braces
    c.setServerGUIDNet(QString());
    EXPECT_EQ(c.serverGUIDNet(), QString());
}

TEST(SDCOMConnection, ClassIdentifiersTakeTheProgramIdentifierTheRegistryKnows)
{
    SDCOMConnection c;
    // The identifier brings in its registered name, but as ServerName; ServerNameNet stays as it
    // was.
    c.setServerGUIDNet(kGuidNet);
    EXPECT_EQ(c.serverName(), kNameNet);
    EXPECT_EQ(c.serverNameNet(), QString());

    // An unknown class keeps the name it had.
    c.setServerGUIDNet(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    EXPECT_EQ(c.serverName(), kNameNet);

    // A name unknown to the registry leaves the non-DCOM class all zero.
    c.setServerNameNet(QStringLiteral("Otro.Servidor"));
    EXPECT_EQ(c.serverNameNet(), QStringLiteral("Otro.Servidor"));
    EXPECT_EQ(c.serverGUIDNet(), QString());
    c.setServerNameNet(kName);
    EXPECT_EQ(c.serverGUIDNet(), kGuid);

    c.setServerName(kName);
    EXPECT_EQ(c.serverGUID(), kGuid);
    c.setServerName(QStringLiteral("Otro.Servidor"));
    EXPECT_EQ(c.serverGUID(), QString());
}

TEST(SDCOMConnection, RefusesTextsThatAreNoClassIdentifier)
{
    SDCOMConnection c;
    // In turn: no braces, too few groups, a program name, and letters that are not hexadecimal
    // digits.
    for (const char* bad : {"B483B83E-F108-4F94-BB9A-0B6EDBE34E3D", "{B483B83E-F108-4F94-BB9A}", "KBiZelcuBD.KBiZelcu", "{zzzzzzzz-F108-4F94-BB9A-0B6EDBE34E3D}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(c.setServerGUIDNet(QLatin1String(bad)), EConvertError);
        EXPECT_THROW(c.setServerGUID(QLatin1String(bad)), EConvertError);
    }
}

// The protocol going in, and the connection properties expected after configure. The session's
// other values are the same for each case, so differences come from the protocol alone.
struct SetUpCase {
    const char* protocol;
    const char* computer;   // expected ComputerName
    QString guid, name, guidNet, nameNet, token;
};

TEST(SDCOMConnection, ConfigureFollowsTheProtocol)
{
    // DCOM takes the computer and the plain class and leaves the Net properties empty. The other
    // protocols here give no computer and put the Net class into both pairs of properties, with
    // the public key token.
    const SetUpCase cases[] = {
        {"DCOM", "srvapp", kGuid, kName, QString(), QString(), QString()},
        // The host may write it in any case and with blanks, as the start-up reads it.
        {" dcom ", "srvapp", kGuid, kName, QString(), QString(), QString()},
        {"Dcom", "srvapp", kGuid, kName, QString(), QString(), QString()},
        {"LOCAL", "", kGuidNet, kNameNet, kGuidNet, kNameNet, kToken},
        {"HTTPS", "", kGuidNet, kNameNet, kGuidNet, kNameNet, kToken},
    };
    for (const SetUpCase& c : cases) {
        SCOPED_TRACE(c.protocol);
        TSessionContext s;
        s.gStProtocolo = QLatin1String(c.protocol);
        s.gStServidorApp = QStringLiteral("srvapp");
        s.gStServerGUID = kGuid;
        s.gStServerName = kName;
        s.gStServerGUIDNet = kGuidNet;
        s.gStServerNameNet = kNameNet;
        s.gStPublicKeyToken = kToken;
        SDCOMConnection conn;
        // Left-overs of an earlier set-up are cleared.
        conn.setPublicKeyToken(QStringLiteral("old"));
        conn.setServerNameNet(QStringLiteral("Old.Name"));
        conn.configure(s);
        EXPECT_EQ(conn.computerName(), QLatin1String(c.computer));
        EXPECT_EQ(conn.serverGUID(), c.guid);
        EXPECT_EQ(conn.serverName(), c.name);
        EXPECT_EQ(conn.serverGUIDNet(), c.guidNet);
        EXPECT_EQ(conn.serverNameNet(), c.nameNet);
        EXPECT_EQ(conn.publicKeyToken(), c.token);
    }
}

TEST(SDCOMConnection, FailedConnectionNamesLocalMachineWhenNoComputerIsGiven)
{
    for (const char* computer : {"", "   "}) {
        SDCOMConnection c;
        c.setName(QStringLiteral("DCOMCnction"));
        c.setComputerName(QLatin1String(computer));
        // No class is registered under this name, so the identifier stays empty and the attempt
        // fails with a fixed text that can be compared in full.
        c.setServerName(QStringLiteral("Otro.Servidor"));
        EXPECT_EQ(messageOf([&] { c.setConnected(true); }),
                  QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!\r\rComputerName: LocalMachine\r"
                                 "Server Name: Otro.Servidor\r\rError message:\rClass not registered"));
        EXPECT_FALSE(c.connected());
    }
}

TEST(SDCOMConnection, FailedConnectionToAComputerNamesItAndTheTransportError)
{
    SDCOMConnection c;
    c.setName(QStringLiteral("DCOMCnction"));
    const QString computer = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    c.setComputerName(computer);
    // The server name in the message comes from this identifier through the registry; no name is
    // set here.
    c.setServerGUID(kGuid);
    const QString text = messageOf([&] { c.setConnected(true); });
    const QString head = QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!\r\rComputerName: ") + computer
        + QStringLiteral("\rServer Name: ") + kName + QStringLiteral("\r\rError message:\r");
    EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
    // The transport's own wording is left open: some text must follow the heading.
    EXPECT_GT(text.size(), head.size());
    EXPECT_FALSE(c.connected());
}

TEST(SDCOMConnection, ChangingTheServerDisconnectsUnlessLoading)
{
    QObject owner;
    SDCOMConnection* c = datatest::localConnection(&owner);
    int disconnects = 0;
    c->AfterDisconnect = [&](TCustomRemoteServer*) { ++disconnects; };
    c->setConnected(true);
    ASSERT_TRUE(c->connected());
    // While loading, the server properties can be set without dropping the connection. loaded()
    // ends that, and the next assignment disconnects.
    c->beginLoading();
    c->setServerGUIDNet(kGuidNet);
    c->setServerNameNet(kName);
    EXPECT_TRUE(c->connected());
    c->loaded();
    c->setServerGUIDNet(kGuidNet);
    EXPECT_FALSE(c->connected());
    EXPECT_EQ(disconnects, 1);
    c->setConnected(true);
    c->setServerNameNet(kNameNet); // the same as ServerName: stays connected
    EXPECT_TRUE(c->connected());
    c->setComputerName(QStringLiteral("otro"));
    EXPECT_FALSE(c->connected());
}

TEST(SDCOMConnection, LocalProtocolServesTheEmbeddedDatabase)
{
    QObject owner;
    SDCOMConnection* c = datatest::localConnection(&owner);
    datatest::login(c);
    QVariantList none;
    EXPECT_TRUE(c->appServer()->call(QStringLiteral("BuscarFechaServidor"), none).toDateTime().isValid());
    // The LOCAL protocol is served by an object in this process, and the cast makes sure it is
    // that one; a null result ends the test before the pointer is used.
    auto* local = dynamic_cast<TLocalServerComponent*>(c->appServer().get());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->protocol(), QStringLiteral("LOCAL"));
}

TEST(TLocalServerComponent, NeedsSetAppserverAndAKnownProtocol)
{
    TLocalServerComponent c;
    QVariantList none;
    // No protocol has been set yet, so there is nothing to carry out the call.
    EXPECT_THROW(c.call(QStringLiteral("BuscarFechaServidor"), none), ERemoteError);
    for (const char* protocol : {"", "DCOM", "FTP"}) {
        SCOPED_TRACE(protocol);
        QVariantList where{QLatin1String(protocol), QStringLiteral("srvapp")};
        EXPECT_THROW(c.call(QStringLiteral("Set_Appserver"), where), ERemoteError);
    }
    // HTTP forwards to the host: nothing listens there, so the forwarded call fails.
    QVariantList where{QStringLiteral("http"), QStringLiteral("127.0.0.1:%1").arg(closedPort())};
    // Setting the server just records where to go, which is why it returns 0 with nobody
    // listening; the error comes with the first forwarded call. The operation name and the
    // protocol are accepted in another case, and the protocol is kept in capitals.
    EXPECT_EQ(c.call(QStringLiteral("SET_APPSERVER"), where).toInt(), 0);
    EXPECT_EQ(c.protocol(), QStringLiteral("HTTP"));
    EXPECT_THROW(c.call(QStringLiteral("BuscarFechaServidor"), none), ERemoteError);
}

TEST(AppServerAddress, AcceptsHostAndPortOnly)
{
    // Blanks around the host are trimmed, port 8211 is used when none is given, and the path
    // becomes /rpc. A scheme written with the host wins over the http passed in, and a single
    // closing slash is accepted. A path, a user, a query, a scheme such as ftp or a port above
    // 65535 is refused.
    const struct {
        const char* host;
        const char* url; // empty: refused
    } cases[] = {
        {"srvapp", "http://srvapp:8211/rpc"},
        {" srvapp:9000 ", "http://srvapp:9000/rpc"},
        {"10.0.0.5", "http://10.0.0.5:8211/rpc"},
        {"https://hcm.example", "https://hcm.example:8211/rpc"},
        {"http://hcm.example:80/", "http://hcm.example:80/rpc"},
        {"", ""},
        {"srvapp/otra/ruta", ""},
        {"usuario:clave@srvapp", ""},
        {"srvapp?x=1", ""},
        {"ftp://srvapp", ""},
        {"srvapp:99999", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        if (*c.url) {
            EXPECT_EQ(AppServerAddress::url(QStringLiteral("http"), QLatin1String(c.host)).toString(), QLatin1String(c.url));
        } else {
            EXPECT_THROW(AppServerAddress::url(QStringLiteral("http"), QLatin1String(c.host)), ERemoteError);
        }
    }
}

} // namespace

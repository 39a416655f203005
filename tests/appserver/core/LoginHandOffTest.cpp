// A program started by the suite menu sends the menu's session as its login key: the
// program's login then skips the password hash, and answers exactly as a password login
// does. Everything else in the key (forged, another user's or program's, expired, from
// before a password change, an old launch text) leaves the password to prove the login.
// Driven through the wire, as two clients of one workstation (menu and program) and a
// second user's client call it.
#include "appserver/core/LoginService.h"
#include "appserver/core/ServerTestEnv.h"
#include "appserver/core/UserAdmin.h"
#include "platform/core/Exception.h"

#include <QDateTime>

namespace {

const QString kProgram = QStringLiteral("KBiZelcu");

class LoginHandOff : public ServerTestBase {
protected:
    struct Answer {
        int result = -1;
        QVariantList out;
        QString error;
        QVariantList echoed;
        QString token;     // the session the answer issued
        quint64 hashes = 0; // password hashes the login cost
    };

    // A fresh client (as a program loading in the menu's process) logging in.
    Answer login(const QString& key, const QString& user, const QString& password, int company = 1,
                 const QString& program = kProgram)
    {
        auto client = std::make_shared<RemoteAppServer>(wireTransport());
        QVariantList args{QVariantList{key, user, password, QStringLiteral("D"), company, program,
                                       QStringLiteral("192.0.2.10"), QStringLiteral("HTTP")},
                          QVariantList(), QString()};
        const quint64 before = LoginService::passwordHashes();
        Answer a;
        a.result = client->call(QStringLiteral("ProgramLogin"), args).toInt();
        a.hashes = LoginService::passwordHashes() - before;
        a.echoed = args.value(0).toList();
        a.out = args.value(1).toList();
        a.error = args.value(2).toString();
        a.token = client->sessionToken();
        return a;
    }

    // A token signed by this server for the user's current password and generation.
    QString issued(const QString& user, const QString& program, qint64 now = -1, int generationOffset = 0)
    {
        SessionClaims c;
        c.user = user;
        c.program = program;
        c.company = 1;
        c.userType = QStringLiteral("C");
        c.userGeneration = scalar(QStringLiteral("SELECT GEN_USUA FROM SV_USERS WHERE COD_USUA = ?"), {user}).toInt()
                           + generationOffset;
        c.userStamp = core().userStamp(scalar(QStringLiteral("SELECT PAS_HASH FROM SV_USERS WHERE COD_USUA = ?"), {user}).toString());
        return core().tokens().issue(c, now);
    }
};

TEST_P(LoginHandOff, TheMenuSessionSparesTheSecondHash)
{
    const Answer menu = login(QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 2);
    ASSERT_EQ(menu.result, 0) << menu.error.toStdString();
    EXPECT_EQ(menu.hashes, 1u);
    ASSERT_FALSE(menu.token.isEmpty());

    // The program's login: the key is the menu's session, the user code in another case.
    const Answer program = login(menu.token, QStringLiteral("tarvel"), QStringLiteral("tarvel"), 2);
    ASSERT_EQ(program.result, 0) << program.error.toStdString();
    EXPECT_EQ(program.hashes, 0u);
    EXPECT_FALSE(program.token.isEmpty());
    EXPECT_NE(program.token, menu.token);
    // The same answer a password login gets; the key and the password do not come back.
    EXPECT_EQ(program.out, menu.out);
    EXPECT_TRUE(program.echoed.value(LoginService::InLoginKey).toString().isEmpty());
    EXPECT_TRUE(program.echoed.value(LoginService::InPassword).toString().isEmpty());

    // The program's session serves calls of its own.
    auto client = std::make_shared<RemoteAppServer>(wireTransport());
    client->setSessionToken(program.token);
    QVariantList none;
    EXPECT_NO_THROW(client->call(QStringLiteral("BuscarFechaServidor"), none));

    // The company checks still run: a company the user has no rights on is refused.
    const Answer consulta = login(QString(), QStringLiteral("CONSULTA"), QStringLiteral("consulta"), 1);
    ASSERT_EQ(consulta.result, 0);
    const Answer notAllowed = login(consulta.token, QStringLiteral("CONSULTA"), QString(), 3);
    EXPECT_EQ(notAllowed.result, 1);
    EXPECT_EQ(notAllowed.hashes, 0u);
    EXPECT_EQ(notAllowed.error, QStringLiteral("El usuario CONSULTA no tiene acceso a la empresa 3"));
}

TEST_P(LoginHandOff, KeysThatProveNothingLeaveThePasswordToDoIt)
{
    const Answer consulta = login(QString(), QStringLiteral("CONSULTA"), QStringLiteral("consulta"));
    ASSERT_EQ(consulta.result, 0);
    const Answer tarvel = login(QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"));
    ASSERT_EQ(tarvel.result, 0);
    QString forged = tarvel.token;
    forged[forged.size() - 2] = forged[forged.size() - 2] == u'A' ? u'B' : u'A';
    // A token made with another server's secret.
    ServerConfig other = config();
    other.tokenSecret = QByteArray(32, 'q');
    SessionClaims claims;
    claims.user = QStringLiteral("TARVEL");
    claims.program = kProgram;
    claims.company = 1;
    claims.userType = QStringLiteral("D");
    const QString foreign = SessionTokens(other.tokenSecret, 3600).issue(claims);
    const qint64 longAgo = QDateTime::currentSecsSinceEpoch() - core().tokens().lifetimeSecs() - 60;

    struct Case {
        const char* name;
        QString key;
    };
    const Case cases[] = {
        {"an old launch text", kProgram + QStringLiteral(" 6f1c0a52-4b1e-4a59-8c43-2a9d1f0e7b11")},
        {"a forged signature", forged},
        {"another server's secret", foreign},
        {"another user's session", consulta.token},
        {"another program's session", issued(QStringLiteral("TARVEL"), QStringLiteral("KBiOtro"))},
        {"an expired session", issued(QStringLiteral("TARVEL"), kProgram, longAgo)},
        {"a session of an older generation", issued(QStringLiteral("TARVEL"), kProgram, -1, -1)},
        {"garbage", QStringLiteral("x.y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer wrong = login(c.key, QStringLiteral("TARVEL"), QStringLiteral("equivocada"));
        EXPECT_EQ(wrong.result, 1);
        EXPECT_EQ(wrong.error, QStringLiteral("Usuario o clave incorrectos"));
        EXPECT_TRUE(wrong.token.isEmpty());
        EXPECT_EQ(wrong.hashes, 1u);
        const Answer right = login(c.key, QStringLiteral("TARVEL"), QStringLiteral("tarvel"));
        EXPECT_EQ(right.result, 0) << right.error.toStdString();
        EXPECT_FALSE(right.token.isEmpty());
        EXPECT_EQ(right.hashes, 1u);
    }
}

TEST_P(LoginHandOff, APasswordChangeOrABlockEndsWhatTheSessionProves)
{
    // A session from before the password was set again (same text, new hash) proves nothing.
    const Answer before = login(QString(), QStringLiteral("AUDITOR"), QStringLiteral("auditor"), 4);
    ASSERT_EQ(before.result, 0);
    ASSERT_TRUE(UserAdmin::setPassword(core().database(), QStringLiteral("AUDITOR"), QStringLiteral("auditor")));
    const Answer stale = login(before.token, QStringLiteral("AUDITOR"), QString(), 4);
    EXPECT_EQ(stale.result, 1);
    EXPECT_EQ(stale.hashes, 1u);

    // A blocked user's session (issued before the block) does not let the user in.
    const Answer blocked = login(issued(QStringLiteral("BLOQUEAD"), kProgram), QStringLiteral("BLOQUEAD"), QString());
    EXPECT_EQ(blocked.result, 1);
    EXPECT_EQ(blocked.error, QStringLiteral("Usuario o clave incorrectos"));
    EXPECT_TRUE(blocked.token.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginHandOff, ::testing::ValuesIn(testEngines()), engineName);

} // namespace

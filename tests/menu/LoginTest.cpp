// The menu's login check against the embedded demo server, and the login dialog.
#include "MenuEnvironment.h"

#include "menu/host/TLoginDialog.h"
#include "menu/host/TLoginVerifier.h"
#include "platform/core/Exception.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Every verify call in these tests passes this one program, so the outcomes differ by the settings
// given.
const QString kProgram = QStringLiteral("KBiZelcu");

// Sets user, password and company, and leaves the protocol and address at the defaults of
// LoginSettings. A case that needs another server changes them afterwards, as noAddress does
// below.
LoginSettings local(const QString& user, const QString& password, const QString& company = QStringLiteral("1"))
{
    LoginSettings s;
    s.user = user;
    s.password = password;
    s.company = company;
    return s;
}

class MenuLogin : public ::testing::Test {
protected:
    // Must run before the first login of the suite, because the demo database is created under
    // TARVEL_HOME on first use and the variable has to point at the private folder by then.
    static void SetUpTestSuite() { menutest::useTestFolders(); }
};

TEST_F(MenuLogin, DemoUserGetsThePermissionTextOfItsCompany)
{
    const LoginOutcome o = TLoginVerifier::verify(LoginSettings::demo(), kProgram, QStringLiteral("key"));
    // A refusal ends the test here with its message, since the fields below describe an accepted
    // login.
    ASSERT_TRUE(o.accepted) << o.message.toStdString();
    EXPECT_EQ(o.permissionText, QStringLiteral("1DSSSSSSSSS"));
    EXPECT_EQ(o.companyCode, QStringLiteral("1"));
    EXPECT_EQ(o.companyName, QStringLiteral("Industrias Andinas S.A.S."));
    // The comparison includes the order, so the codes must arrive as 1, 2, 3, 4 and as text.
    EXPECT_EQ(o.companyCodes, (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(o.engine, QStringLiteral("SQLITE"));
}

// One row of the refusal table. The name labels a failure and plays no part in the check; the
// message is compared whole, so a change of wording or punctuation in the verifier has to be made
// here too.
struct RefusalCase {
    const char* name;
    LoginSettings settings;
    QString message;
};

// All rows go through the same call and must give their exact message. The first five have
// complete settings and fail on who the user is or which company was asked for; the others fail on
// the input itself, such as an empty field, a company of "uno", or 40000, which lies above the
// limit of 32767.
TEST_F(MenuLogin, RefusalsSayWhy)
{
    // User and password are a valid pair, so the address that local() leaves unset is what the
    // HTTP protocol must complain about.
    LoginSettings noAddress = local(QStringLiteral("TARVEL"), QStringLiteral("tarvel"));
    noAddress.protocol = QStringLiteral("HTTP");
    // Starts from the demo settings, which the test above shows to be accepted, so the protocol
    // alone causes the refusal.
    LoginSettings unknownProtocol = LoginSettings::demo();
    unknownProtocol.protocol = QStringLiteral("DCOM");
    const RefusalCase cases[] = {
        {"wrong password", local(QStringLiteral("TARVEL"), QStringLiteral("otra")),
         QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos")},
        {"unknown user", local(QStringLiteral("NADIE"), QStringLiteral("x")),
         QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos")},
        // The server tells a blocked user nothing a guesser could use.
        {"blocked user", local(QStringLiteral("BLOQUEAD"), QStringLiteral("bloqueado")),
         QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos")},
        {"user without companies", local(QStringLiteral("SINEMPRE"), QStringLiteral("sinempresa")),
         QStringLiteral("El Usuario \"SINEMPRE\" no tiene permisos para la(s) empresa(s) del sistema.")},
        {"company of someone else", local(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), QStringLiteral("3")),
         QStringLiteral("Error al iniciar sesión: El usuario CONSULTA no tiene acceso a la empresa 3")},
        {"no user", local(QString(), QStringLiteral("x")), QStringLiteral("Escriba el usuario.")},
        {"no password", local(QStringLiteral("TARVEL"), QString()), QStringLiteral("Escriba la clave.")},
        {"company not a number", local(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("uno")),
         QStringLiteral("La empresa debe ser un número entre 0 y 32767.")},
        {"company out of range", local(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("40000")),
         QStringLiteral("La empresa debe ser un número entre 0 y 32767.")},
        {"server address missing", noAddress, QStringLiteral("Escriba la dirección del servidor de aplicaciones.")},
        {"protocol the menu does not offer", unknownProtocol, QStringLiteral("Elija el servidor: LOCAL, HTTP o HTTPS.")},
    };
    for (const RefusalCase& c : cases) {
        // Adds the row's name to a failure message. The checks below are EXPECTs, so one failing
        // row does not hide the rest.
        SCOPED_TRACE(c.name);
        const LoginOutcome o = TLoginVerifier::verify(c.settings, kProgram, QString());
        EXPECT_FALSE(o.accepted);
        EXPECT_EQ(o.message, c.message);
        // A refused login must carry no permissions, whatever the reason for the refusal.
        EXPECT_TRUE(o.permissionText.isEmpty());
    }
}

// Company 0 is inside the accepted range of 0 to 32767 but stands for no particular company. The
// same user is refused company 3 in the table above, so the login succeeds here because a company
// the user does have is chosen.
TEST_F(MenuLogin, CompanyZeroTakesTheUsersFirstCompany)
{
    const LoginOutcome o = TLoginVerifier::verify(local(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), QStringLiteral("0")),
                                                  kProgram, QString());
    ASSERT_TRUE(o.accepted) << o.message.toStdString();
    EXPECT_EQ(o.permissionText, QStringLiteral("1CNSNSNNNNN"));
}

TEST_F(MenuLogin, ServerThatDoesNotAnswerIsNamed)
{
    LoginSettings s = LoginSettings::demo();
    s.protocol = QStringLiteral("HTTP");
    // Port 1 of the local machine, where normally nothing listens, so the connection fails without
    // needing a network.
    s.address = QStringLiteral("127.0.0.1:1");
    const LoginOutcome o = TLoginVerifier::verify(s, kProgram, QString());
    EXPECT_FALSE(o.accepted);
    // Compares just the part up to the line break, because the reason that follows it comes from
    // the failed connection and may vary.
    EXPECT_TRUE(o.message.startsWith(QStringLiteral("No fue posible conectar con el servidor de aplicaciones:\n"))) << o.message.toStdString();
}

// Without a port the URL gets 8211, and the path is /rpc in each case. " hcm.example:8443 " with
// "https" shows that blanks are trimmed, lower case is accepted and a given port is kept;
// "[::1]:9000" shows that the colons inside the brackets are not taken for the port separator.
TEST(MenuServerUrl, AddressesBecomeRpcUrls)
{
    const struct {
        const char* protocol;
        const char* address;
        const char* url;
    } good[] = {
        {"HTTP", "hcm.example", "http://hcm.example:8211/rpc"},
        {"https", " hcm.example:8443 ", "https://hcm.example:8443/rpc"},
        {"HTTP", "10.0.0.7", "http://10.0.0.7:8211/rpc"},
        {"HTTP", "[::1]:9000", "http://[::1]:9000/rpc"},
    };
    for (const auto& c : good)
        EXPECT_EQ(TLoginVerifier::serverUrl(QString::fromLatin1(c.protocol), QString::fromLatin1(c.address)).toString(),
                  QString::fromLatin1(c.url))
            << c.address;

    // An empty address, a path, a user part, a protocol other than HTTP or HTTPS and a port that
    // is no number must throw ERemoteError, not come back as a URL that fails later.
    const struct {
        const char* protocol;
        const char* address;
    } bad[] = {{"HTTP", ""}, {"HTTP", "host/other"}, {"HTTP", "user@host"}, {"FTP", "host"}, {"HTTP", "host:notaport"}};
    for (const auto& c : bad)
        EXPECT_THROW(TLoginVerifier::serverUrl(QString::fromLatin1(c.protocol), QString::fromLatin1(c.address)), ERemoteError)
            << c.protocol << " " << c.address;
}

// The callback takes the place of the server: it records the settings it was asked with and
// returns the current answer. It captures by reference, so changing answer between two tryLogin
// calls changes the next reply.
TEST(MenuLoginDialog, StaysOpenWithTheReasonUntilTheLoginIsAccepted)
{
    QList<LoginSettings> asked;
    // Just the message is filled in; the refusal below relies on accepted being false in a new
    // LoginOutcome.
    LoginOutcome answer;
    answer.message = QStringLiteral("Error al iniciar sesión: Usuario o clave incorrectos");
    TLoginDialog dialog(LoginSettings::demo(), [&](const LoginSettings& s) {
        asked << s;
        return answer;
    });
    auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("EdtUsuario"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("EdtClave"));
    auto* address = dialog.findChild<QLineEdit*>(QStringLiteral("EdtDireccion"));
    auto* protocol = dialog.findChild<QComboBox*>(QStringLiteral("CmbServidor"));
    // findChild returns null for a name that is not there, so a renamed field stops the test here
    // before it is used.
    ASSERT_TRUE(user && password && address && protocol);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The dialog starts on LOCAL, which needs no address; choosing HTTPS further down enables the
    // field.
    EXPECT_FALSE(address->isEnabled());

    // What is missing is said without asking the server.
    password->clear();
    EXPECT_FALSE(dialog.tryLogin());
    EXPECT_EQ(dialog.message(), QStringLiteral("Escriba la clave."));
    EXPECT_TRUE(asked.isEmpty());

    // The server's refusal is shown and the dialog stays.
    password->setText(QStringLiteral("otra"));
    // Typed with blanks and in lower case; the callback must receive "TARVEL", so the dialog trims
    // and upper-cases the user before asking.
    user->setText(QStringLiteral(" tarvel "));
    EXPECT_FALSE(dialog.tryLogin());
    EXPECT_EQ(dialog.message(), answer.message);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].user, QStringLiteral("TARVEL"));
    EXPECT_EQ(asked[0].protocol, QStringLiteral("LOCAL"));
    // The test calls tryLogin without running the dialog, so result() is what tells whether it was
    // closed as accepted.
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // findData searches the data of the items, not the text shown, so the visible labels can
    // change without touching this test.
    protocol->setCurrentIndex(protocol->findData(QStringLiteral("HTTPS")));
    EXPECT_TRUE(address->isEnabled());
    address->setText(QStringLiteral("hcm.example:8443"));
    // Starts from a fresh outcome so that the earlier refusal text is gone and message() can be
    // checked for being empty after the success.
    answer = LoginOutcome();
    answer.accepted = true;
    answer.permissionText = QStringLiteral("1DSSSSSSSSS");
    EXPECT_TRUE(dialog.tryLogin());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.message(), QString());
    EXPECT_EQ(dialog.settings().protocol, QStringLiteral("HTTPS"));
    EXPECT_EQ(dialog.settings().serverArgument(), QStringLiteral("hcm.example:8443"));
    EXPECT_EQ(dialog.outcome().permissionText, QStringLiteral("1DSSSSSSSSS"));
}

} // namespace

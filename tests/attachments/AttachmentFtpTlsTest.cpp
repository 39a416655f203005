// Company 3's FTP server speaking only FTP over TLS, with a self-signed certificate that the
// test server makes: trusted through TARVEL_FTP_CA_FILE, files go up, come back and go;
// not trusted, the window says it cannot connect and never falls back to clear text. And
// the stored FTP password passes through the unscrambling routine the program installs.
#include "AttachmentsFixture.h"
#include "FtpTestServer.h"

#include "attachments/AttachmentFiles.h"
#include "attachments/TAdjButton.h"
#include "attachments/TFrmAdjuntar.h"
#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/UiErrors.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// A file that cannot be read gives a marker, so it never equals real content.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sets an environment variable for a scope.
class EnvScope {
public:
    // A null value removes the variable, while an empty one that is not null sets it to nothing.
    // Whether it was set is kept apart from its old value, so a variable that was set but empty
    // comes back as such. The name is held as a pointer and must outlive the scope, as the
    // literals used here do.
    EnvScope(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Replaces the unscrambling routine for the length of a scope. The routine is shared by all
// manager windows, so one left installed would alter the password in later tests. An empty
// function stands for no routine.
class UnscramblerScope {
public:
    explicit UnscramblerScope(std::function<QString(const QString&)> f) : m_old(TFrmAdjuntar::passwordUnscrambler())
    {
        TFrmAdjuntar::passwordUnscrambler() = std::move(f);
    }
    ~UnscramblerScope() { TFrmAdjuntar::passwordUnscrambler() = m_old; }

private:
    std::function<QString(const QString&)> m_old;
};

} // namespace

// Holds what the tests on company 3 share: a folder for the server's certificate and one way to
// open the window. The database and the FTP server come from the base fixture, and a test has to
// start its server before calling openWindow.
class AttachmentFtpTls : public AttachmentsFixture {
protected:
    QString tlsDir() const { return m_tls.path(); }
    // Opens company 3's manager on a free record and hands the window to the check.
    void openWindow(const std::function<void(TFrmAdjuntar*)>& check)
    {
        FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 3);
        SClientDataSet* host = hostData(c, 3, {freeRecords(3, 1).value(0).number});
        TAdjButton* adj = button(c, host, 3);
        // Without this, a window that never opened would pass, since the checks inside the driver
        // would simply not run.
        bool opened = false;
        ModalRunner::DriverScope driver([&](QDialog* d) {
            opened = true;
            check(qobject_cast<TFrmAdjuntar*>(d));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(adj, Qt::LeftButton);
        EXPECT_TRUE(opened);
    }

private:
    // Belongs to the fixture, so the certificate's folder is still there when the test body's
    // server is destroyed.
    QTemporaryDir m_tls;
};

TEST_P(AttachmentFtpTls, ATrustedServerOverTlsStoresReturnsAndDeletesFiles)
{
    const std::unique_ptr<FtpTestServer> ftp = startFtp(0, tlsDir());
    ASSERT_TRUE(ftp->running()) << ftp->error().toStdString();
    // The certificate is self-signed, so it serves as its own authority. The variable is set
    // before the window opens and connects.
    EnvScope trust("TARVEL_FTP_CA_FILE", ftp->certificate().toLocal8Bit());
    // 300,019 bytes. A TLS record carries at most 16 KiB, so the file takes at least 19 of them
    // and cannot pass in one piece.
    const QByteArray bytes = QByteArray("constancia cifrada ") + QByteArray(300000, 'z');
    const QString target = QDir(folder()).filePath(QStringLiteral("bajado.pdf"));
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expectOpenFile(makeFile(QStringLiteral("constancia.pdf"), bytes)).expectSaveFile(target).expect(MsgButton::Ok);
    // Answers the question before deleting, which this storage asks and the document service does
    // not.
    dialogs.expect(MsgButton::Yes);
    QStringList errors;
    UiErrors::Handler previous = UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });
    QStringList stored;
    openWindow([&](TFrmAdjuntar* w) {
        EXPECT_EQ(w->storageCode(), "F");
        clickButton(w, "BtnAdicionar");
        // Listed while the window is open, between upload and deletion, because the folder has to
        // be empty again at the end.
        stored = QDir(ftpFolder()).entryList(QDir::Files);
        TDBGrid* grid = w->grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        clickButton(w, "BtnDescargar");
        clickButton(w, "BtnEliminar");
        EXPECT_EQ(w->lista()->recordCount(), 0);
    });
    UiErrors::setHandler(previous);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(dialogs.problems(), QString());
    ASSERT_EQ(stored.size(), 1);
    // The stored name is made by the program from the table and the company; the user's own file
    // name is not used on the server.
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral("KBiZelcu_3_")));
    EXPECT_EQ(contentOf(target), bytes);
    EXPECT_TRUE(QDir(ftpFolder()).entryList(QDir::Files).isEmpty());
}

TEST_P(AttachmentFtpTls, AnUntrustedCertificateIsRefusedWithoutFallingBackToClearText)
{
    // The server would serve clear text too: a client that gave up on TLS would get in.
    const std::unique_ptr<FtpTestServer> ftp = startFtp(0, tlsDir(), true);
    ASSERT_TRUE(ftp->running()) << ftp->error().toStdString();
    // A null value unsets the variable, so a setting from the machine running the tests cannot
    // make the certificate trusted.
    EnvScope trust("TARVEL_FTP_CA_FILE", QByteArray());
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expect(MsgButton::Ok);
    // Refusal must show in two ways, buttons disabled and exactly one message. A client that went
    // on in clear text would connect, enable the buttons and give no message.
    openWindow([&](TFrmAdjuntar* w) {
        for (const char* name : {"BtnAdicionar", "BtnDescargar", "BtnEliminar"})
            EXPECT_FALSE(w->button(QLatin1String(name))->isEnabled()) << name;
    });
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_EQ(dialogs.messages(), QStringList{"No se ha podido conectar con el servidor 127.0.0.1"});
}

// Stores a password that the server does not accept as it stands, then opens the window without
// and with a routine that restores it. Only the second may connect.
TEST_P(AttachmentFtpTls, TheStoredPasswordIsUnscrambledByTheInstalledRoutine)
{
    const std::unique_ptr<FtpTestServer> ftp = startFtp();
    ASSERT_TRUE(ftp->running()) << ftp->error().toStdString();
    // Reversing twice gives the original back, so one operation serves both sides: "abc" is stored
    // as "cba" and the routine returns "abc". A password that reads the same both ways would make
    // the two cases alike.
    QString scrambled = QLatin1String(FtpTestServer::kPassword);
    std::reverse(scrambled.begin(), scrambled.end());
    execDirect(QStringLiteral("UPDATE GN_PAZOL SET FTP_PASS = ? WHERE COD_EMPR = 3"), {scrambled});
    const struct {
        const char* name;
        bool install;
        bool connects;
    } cases[] = {{"stored value used as it is", false, false}, {"routine installed", true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Installed anew on each pass and taken out at its end. It has to be in place before the
        // window opens, since connecting is what uses the password.
        UnscramblerScope routine(k.install ? std::function<QString(const QString&)>([](const QString& s) {
            QString out = s;
            std::reverse(out.begin(), out.end());
            return out;
        })
                                           : std::function<QString(const QString&)>());
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        if (!k.connects)
            dialogs.expect(MsgButton::Ok);
        bool addEnabled = false;
        openWindow([&](TFrmAdjuntar* w) { addEnabled = w->button(QStringLiteral("BtnAdicionar"))->isEnabled(); });
        EXPECT_EQ(addEnabled, k.connects);
        EXPECT_EQ(dialogs.problems(), QString());
        // A message and a connection exclude each other: the list is empty exactly when the case
        // connects.
        EXPECT_EQ(dialogs.messages().isEmpty(), k.connects) << dialogs.messages().join(u'|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AttachmentFtpTls, ::testing::ValuesIn(engines()), engineName);

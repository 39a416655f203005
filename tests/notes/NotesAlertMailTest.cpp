// The alert mail of a saved note against the recording SMTP server (aiosmtpd, STARTTLS and
// authentication with a certificate the test makes): sender, recipients, subject, body lines
// and attachments as a mail reader reads them, a second save mailing again, and the failures
// the user is told about while the note stays saved.
#include "NotesFixture.h"

#include "data/SClientDataSet.h"
#include "notes/NotesAlertMail.h"
#include "notes/TFrmNotas.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBCheckBox.h"
#include "support/SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Hands the steps to ModalRunner for as long as the object lives, so it has to be created before
// the call that opens the notes window and kept until that call returns.
class Drive {
public:
    explicit Drive(std::function<void(TFrmNotas*)> steps)
        : m_scope([steps](QDialog* d) {
              // Unchecked cast: the only dialog that may run while a Drive is alive is a
              // TFrmNotas.
              steps(static_cast<TFrmNotas*>(d));
              // Reports the dialog as accepted once the steps have run.
              return int(QDialog::Accepted);
          })
    {
    }

private:
    ModalRunner::DriverScope m_scope;
};

// Gives each test its own TARVEL_HOME for the mail settings and three users: one who can send, one
// with two addresses and one with no mailbox at all.
class NotesAlertMailTest : public NotesFixture {
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        ASSERT_TRUE(home.isValid());
        m_oldHome = qgetenv("TARVEL_HOME");
        qputenv("TARVEL_HOME", home.path().toLocal8Bit());
        // HwCorreoTest spells this path Version/Textos.ini. On a case-sensitive file system the
        // two are different names, so folder and file must change together here.
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("version")));
        setMailbox(QStringLiteral("TARVEL"), QStringLiteral("Administrador TarveL"), QLatin1String(SmtpTestServer::kUser),
                   QLatin1String(SmtpTestServer::kPassword));
        // One mailbox field with two addresses, so a single alternate user must lead to two
        // recipients.
        setMailbox(QStringLiteral("AUDITOR"), QStringLiteral("Auditor interno"), QStringLiteral("auditor@tarvel.test, jefe@tarvel.test"), {});
        // The empty mailbox serves twice in the failure cases: once as the recipient and once as
        // the sender.
        setMailbox(QStringLiteral("CONSULTA"), QStringLiteral("Usuario de consulta"), {}, {});
    }
    void TearDown() override
    {
        qputenv("TARVEL_HOME", m_oldHome);
        // Runs last, the reverse of SetUp.
        NotesFixture::TearDown();
    }

    void writeSettings(const QString& section)
    {
        // Replaces the whole file, so each case of a loop starts from its own settings; an empty
        // section leaves an empty file.
        QFile f(QDir(home.path()).filePath(QStringLiteral("version/TEXTOS.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(section.toUtf8());
    }

    // A new alert with "Correo" on for `alternate`, saved in the window.
    static void saveAlert(TFrmNotas* f, const QString& topic, const QString& alternate)
    {
        TDataSet* ds = f->qryGnNotas();
        ds->insert();
        // click() toggles the box, so it may run just once on a new record, or the alert would be
        // off again.
        f->alertBox()->click();
        ds->fieldByName(QStringLiteral("FEC_ALER"))->setAsDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        // Appears in the mail body as "Prioridad: Alta".
        ds->fieldByName(QStringLiteral("PRI_ALER"))->setAsString(QStringLiteral("0"));
        ds->fieldByName(QStringLiteral("COR_ALER"))->setAsString(QStringLiteral("S"));
        ds->fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(topic);
        // A user code, not an address; the recipients come from that user's mailbox.
        ds->fieldByName(QStringLiteral("USU_ALTE"))->setAsString(alternate);
        ds->fieldByName(QStringLiteral("DES_NOT1"))->setAsString(QStringLiteral("Revisar el curso"));
        ds->fieldByName(QStringLiteral("DES_NOT3"))->setAsString(QStringLiteral("Llamar a José"));
        ds->fieldByName(QStringLiteral("LIT_NOTA"))->setAsString(QStringLiteral("Primera línea\r\nSegunda línea"));
        // Posting is the save that sends the mail, so every field the mail uses has to be set
        // before this.
        ds->post();
    }

    QTemporaryDir home;

private:
    QByteArray m_oldHome;
};

// The first save mails without files and the second with two, so the difference between the two
// messages is exactly the part about the files.
TEST_F(NotesAlertMailTest, SavedAlertReachesTheAlternateUserWithItsFilesAndEverySaveMailsAgain)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    writeSettings(server.iniSection(true, true, false));
    QTemporaryDir files;
    const QString first = files.filePath(QStringLiteral("programa.pdf"));
    // The space and the ñ check that the attachment's name survives the encoding of mail headers.
    const QString second = files.filePath(QStringLiteral("lista año.csv"));
    {
        // Both files close at the end of this block, so their content is on disk before a mail
        // attaches them.
        QFile a(first), b(second);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        // Nine characters of text and three bytes that are not text make 12; the bytes must come
        // back unchanged from the attachment.
        a.write(QByteArray("%PDF-1.4\n\x01\x02\xff", 12));
        b.write("cedula;nombre\n1;Ana\n");
    }
    const QString form = freshForm();
    // No answer is scripted, so any message box during the two saves shows up in the checks after
    // the call.
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) {
        // The line break in the topic must not start a new mail header: the subject is expected on
        // one line with a space in its place, and no Bcc header or extra recipient may appear.
        saveAlert(f, QStringLiteral("Curso de inducción\nBcc: otro@tarvel.test"), QStringLiteral("AUDITOR"));
        // Waits until the first mail has arrived before files are added, so got[0] is surely the
        // one without attachments.
        ASSERT_EQ(server.waitForMessages(1).size(), 1);
        // Two files, then the note saved again.
        for (const QString& path : {first, second}) {
            SClientDataSet* rows = f->qryGnNfile();
            rows->append();
            rows->fieldByName(QStringLiteral("RUT_FILE"))->setAsString(path);
            rows->fieldByName(QStringLiteral("DES_FILE"))->setAsString(QStringLiteral("Descripción de ") + QFileInfo(path).fileName());
            rows->post();
        }
        // No field of the note changes between edit and post; the save alone has to mail again.
        f->qryGnNotas()->edit();
        f->qryGnNotas()->post();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QStringLiteral("Cursos"), QString(), QString(), QString());
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.messages().join(u'\n').toStdString();

    // The count covers the whole test, so the mail already seen inside the steps is one of these
    // two.
    const auto got = server.waitForMessages(2);
    ASSERT_EQ(got.size(), 2);
    // Formatted with the application's current settings and not written as a literal, so the test
    // holds under any date format.
    const QString date = FormatSettings::current().formatDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    const QString texts = QStringLiteral("\nFecha: %1\nPrioridad: Alta\n\n1: Revisar el curso\n3: Llamar a José\nTexto: \nPrimera línea\nSegunda línea\n").arg(date);
    for (const QJsonObject& m : got) {
        EXPECT_EQ(m.value(QLatin1String("mail_from")).toString(), QLatin1String(SmtpTestServer::kUser));
        EXPECT_EQ(m.value(QLatin1String("login")).toString(), QLatin1String(SmtpTestServer::kUser));
        EXPECT_EQ(m.value(QLatin1String("rcpt_tos")).toArray(), (QJsonArray{QStringLiteral("auditor@tarvel.test"), QStringLiteral("jefe@tarvel.test")}));
        EXPECT_EQ(m.value(QLatin1String("subject")).toString(), QStringLiteral("Curso de inducción Bcc: otro@tarvel.test"));
        EXPECT_EQ(m.value(QLatin1String("from")).toString(), QStringLiteral("Administrador TarveL <buzon@tarvel.test>"));
        EXPECT_FALSE(m.value(QLatin1String("header_names")).toArray().contains(QStringLiteral("Bcc")));
    }
    // Mail bodies travel with CRLF; turning it into LF lets them be compared with the expected
    // text above.
    auto body = [](const QJsonObject& m) { return m.value(QLatin1String("body")).toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    EXPECT_EQ(body(got[0]).toStdString(), texts.toStdString());
    EXPECT_TRUE(got[0].value(QLatin1String("attachments")).toArray().isEmpty());
    // The second body is the first one plus a name line and a description line for each file, in
    // the order the rows were added.
    EXPECT_EQ(body(got[1]).toStdString(),
              (texts + QStringLiteral("\n\nArchivo: programa.pdf\nDescripción de programa.pdf\nArchivo: lista año.csv\nDescripción de lista año.csv")).toStdString());
    const QJsonArray att = got[1].value(QLatin1String("attachments")).toArray();
    ASSERT_EQ(att.size(), 2);
    EXPECT_EQ(att[0].toObject().value(QLatin1String("filename")).toString(), QStringLiteral("programa.pdf"));
    EXPECT_EQ(QByteArray::fromBase64(att[0].toObject().value(QLatin1String("data")).toString().toLatin1()), QByteArray("%PDF-1.4\n\x01\x02\xff", 12));
    EXPECT_EQ(att[1].toObject().value(QLatin1String("filename")).toString(), QStringLiteral("lista año.csv"));
    EXPECT_EQ(QByteArray::fromBase64(att[1].toObject().value(QLatin1String("data")).toString().toLatin1()), QByteArray("cedula;nombre\n1;Ana\n"));
}

// Each case breaks one link of the sending chain. The note must be stored in all of them, and no
// mail may reach the server.
TEST_F(NotesAlertMailTest, FailuresAreToldAndTheNoteStaysSaved)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    // Listening on a port the system picks and closing it again yields a number on which nothing
    // answers, so the connection attempt is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int closedPort = closed.serverPort();
    closed.close();

    struct Case {
        const char* name;
        QString settings;
        QString alternate;
        QString user;       // who saves
        QString caption;    // of the message; empty: no message at all
        // An empty text is what means no message is expected; an empty caption beside a text only
        // skips the check of the caption.
        QString textStart;
        MsgIcon icon;
    };
    // Working settings, so the cases that use them fail because of a mailbox and not because of
    // the server.
    const QString good = server.iniSection(true, true, false);
    const std::vector<Case> cases{
        {"recipient without mailbox", good, QStringLiteral("CONSULTA"), QStringLiteral("TARVEL"), QStringLiteral("Cursos"),
         QStringLiteral("Error enviando correo electrónico. \r\nESmtpNoRecipients: El mensaje no tiene destinatarios"), MsgIcon::Error},
        {"unreachable server", QStringLiteral("[CORREO]\nSERVIDOR=127.0.0.1\nPORT=%1\nTIEMPOESPERA=2\n").arg(closedPort), QStringLiteral("AUDITOR"),
         QStringLiteral("TARVEL"), QString(), QStringLiteral("Imposible conectar con el servidor \"127.0.0.1\"\r"), MsgIcon::None},
        {"no settings", QString(), QStringLiteral("AUDITOR"), QStringLiteral("TARVEL"), QString(),
         QStringLiteral("Imposible conectar con el servidor \"\"\rNo hay servidor de correo"), MsgIcon::None},
        {"STARTTLS without the TLS layer", QString(good).replace(QStringLiteral("USEASSL=S"), QStringLiteral("USEASSL=N")),
         QStringLiteral("AUDITOR"), QStringLiteral("TARVEL"), QString(), QStringLiteral("La conexión con STARTTLS (USETLS) necesita la capa TLS (USEASSL)"), MsgIcon::None},
        {"sender without mailbox", good, QStringLiteral("AUDITOR"), QStringLiteral("CONSULTA"), QString(), QString(), MsgIcon::None},
    };
    for (const Case& c : cases) {
        writeSettings(c.settings);
        const QString form = freshForm();
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        // Scripts one Ok answer only where a message is due, so a missing or an extra box shows up
        // as a problem.
        if (!c.textStart.isEmpty())
            dialogs.expect(MsgButton::Ok);
        // Other users save through a session of their own, because a mailbox is handed out only to
        // its owner's session. The pointer is declared before the window, so the connection is
        // destroyed after it.
        std::unique_ptr<TestConnection> as = c.user == QLatin1String("TARVEL") ? nullptr : connectionAs(c.user, c.user.toLower());
        TFrmNotas w;
        Drive d([&](TFrmNotas* f) { saveAlert(f, QStringLiteral("Aviso"), c.alternate); });
        w.pGenerarNotas(as ? as.get() : connection.get(), c.user, form, QStringLiteral("Cursos"), QString(), QString(), QString());
        EXPECT_EQ(dialogs.problems(), QString()) << c.name;
        if (c.textStart.isEmpty()) {
            EXPECT_TRUE(dialogs.calls().isEmpty()) << c.name;
        } else {
            ASSERT_EQ(dialogs.calls().size(), 1) << c.name;
            const auto& call = dialogs.calls().first();
            // Compares the beginning only, since the rest can carry system wording that differs
            // between machines.
            EXPECT_TRUE(call.text.startsWith(c.textStart)) << c.name << ": " << call.text.toStdString();
            if (!c.caption.isEmpty()) {
                EXPECT_EQ(call.caption, c.caption) << c.name;
            }
            EXPECT_EQ(int(call.icon), int(c.icon)) << c.name;
            // No failure text may show the mailbox password to the user.
            EXPECT_FALSE(call.text.contains(QLatin1String(SmtpTestServer::kPassword))) << c.name;
        }
        // The form is new in each round, so its only note has number 1, and finding it proves that
        // the failed mail did not undo the save.
        EXPECT_EQ(numbersOf(form), QList<int>{1}) << c.name;
    }
    // Checked once after all cases, as the server object is shared by the whole loop.
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(NotesAlertMailTest, BodyOfANoteWithoutAlertDataHoldsEmptyLinesOnly)
{
    const QString form = freshForm();
    TFrmNotas w;
    // The hook looks at the body at the moment the window would mail the note, with the data sets
    // as they stand then.
    w.OnEnviarCorreo = [](TFrmNotas* f) { EXPECT_EQ(NotesAlertMail::body(f->qryGnNotas(), f->qryGnNfile()), QStringLiteral("\r\n\r\n")); };
    Drive d([&](TFrmNotas* f) {
        TDataSet* ds = f->qryGnNotas();
        ds->insert();
        ds->fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(QStringLiteral("Solo tema"));
        // Mail is switched on although the alert box is never clicked, so the note has a topic but
        // no alert date, priority or texts; two empty lines are all that remain.
        ds->fieldByName(QStringLiteral("COR_ALER"))->setAsString(QStringLiteral("S"));
        ds->post();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QStringLiteral("Cursos"), QString(), QString(), QString());
}

} // namespace

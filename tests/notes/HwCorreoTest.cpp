// libHwCorreo.so as the module meets it: opened with dlopen, called through FGenerarCorreo
// with the module's data table over the in-process server, its composer driven with mouse
// clicks and typed keys, the mail read back from the recording SMTP server (STARTTLS and
// authentication with the sender's mailbox, which only its own session hands out).
#include "NotesFixture.h"

#include "data/CompanionDataLink.h"
#include "support/SmtpTestServer.h"
#include "tarvel/HwCorreo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>

namespace {

// A window that exists but is still hidden counts as missing, so a caller that polls keeps waiting
// until it is really on screen.
QWidget* topLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// Runs `step` on the named window once it shows (polling the event loop it runs in).
void whenShown(const char* name, std::function<void(QWidget*)> step, bool* ran)
{
    // The timer lives on the heap because whenShown returns before the window exists; the event
    // loop of the later call is what fires it.
    auto* poll = new QTimer;
    poll->setInterval(20);
    // Everything is captured by value, since the locals of whenShown are gone by the first tick.
    // What ran points to is not copied, so that flag must outlive the event loop.
    QObject::connect(poll, &QTimer::timeout, [=] {
        if (QWidget* w = topLevel(name)) {
            // Stopped before anything else: the exposure wait, processEvents and step itself can
            // all run the event loop, and a live timer would find the same window again and run
            // step twice.
            poll->stop();
            // Deferred deletion, because the timer is still emitting its signal and owns the
            // running lambda together with the captured step.
            poll->deleteLater();
            *ran = true;
            // Laid out and exposed before the clicks aim at it.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            QCoreApplication::processEvents();
            step(w);
        }
    });
    poll->start();
}

// A check box takes clicks on its box and label, not on the empty width the layout gives it.
void clickBox(QCheckBox* box)
{
    // Aims 8 pixels from the left edge at half height, so a box 20 high is clicked at (8, 10).
    // With no point given, QTest clicks the centre of the widget, which can fall in the empty
    // part.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Each test loads the library anew and works in a temporary TARVEL_HOME, with three users whose
// mailboxes cover the sender, a good recipient and a refused one. A test starts its server, writes
// the settings, arms whenShown and only then enters run.
class HwCorreoTest : public NotesFixture {
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        // RTLD_NOW resolves the undefined functions at load time, so a missing one fails here with
        // a dlerror text and not in the middle of a test. RTLD_LOCAL keeps the library's names out
        // of the global scope.
        handle = dlopen(TARVEL_HWCORREO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(handle) << dlerror();
        // The cast is unchecked: HwGenerarCorreoFunction has to match the exported function's real
        // signature, and a change on one side shows up only at run time.
        generar = reinterpret_cast<HwGenerarCorreoFunction>(dlsym(handle, "FGenerarCorreo"));
        ASSERT_TRUE(generar);
        ASSERT_TRUE(home.isValid());
        // Read before it is overwritten, so that TearDown can put it back.
        oldHome = qgetenv("TARVEL_HOME");
        qputenv("TARVEL_HOME", home.path().toLocal8Bit());
        // QFile creates no folders, so this one must exist before writeSettings opens the file in
        // it.
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Version")));
        // TARVEL, the user that run passes, gets the server's own account and is the one mailbox
        // here with a password. The other two need just an address, as they only receive.
        setMailbox(QStringLiteral("TARVEL"), QStringLiteral("Administrador TarveL"), QLatin1String(SmtpTestServer::kUser),
                   QLatin1String(SmtpTestServer::kPassword));
        setMailbox(QStringLiteral("AUDITOR"), QStringLiteral("Auditor interno"), QStringLiteral("auditor@tarvel.test"), {});
        setMailbox(QStringLiteral("CONSULTA"), QStringLiteral("Usuario de consulta"), QStringLiteral("rechazado@tarvel.test"), {});
    }
    void TearDown() override
    {
        // The environment belongs to the whole process; left alone, it would point later tests at
        // a folder that is deleted together with this fixture.
        qputenv("TARVEL_HOME", oldHome);
        // Google Test runs TearDown even after a fatal failure in SetUp, so the handle can still
        // be null here.
        if (handle)
            dlclose(handle);
        NotesFixture::TearDown();
    }
    void writeSettings(const QString& section)
    {
        // WriteOnly truncates, so the section passed in becomes the whole file.
        QFile f(QDir(home.path()).filePath(QStringLiteral("Version/Textos.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(section.toUtf8());
    }
    // Blocks until the library call returns, so every whenShown step has to be armed before it.
    // The link, the parent widget and the buffer behind sql stay alive for the whole call.
    int32_t run(const QString& sql)
    {
        CompanionDataLink link(connection.get());
        QWidget app;
        return generar(&app, link.data(), u"KBiZelcu", u"TARVEL", u"tarvel", reinterpret_cast<const char16_t*>(sql.utf16()));
    }

    void* handle = nullptr;
    HwGenerarCorreoFunction generar = nullptr;
    QTemporaryDir home;
    QByteArray oldHome;
};

// The order by code gives AUDITOR, CONSULTA, TARVEL, and the expected report lines and mails below
// depend on it.
const QString kUsers = QStringLiteral("SELECT COD_USUA, NOM_USUA, USU_MBOX FROM GN_USUAR WHERE COD_USUA IN ('TARVEL', 'AUDITOR', 'CONSULTA') ORDER BY COD_USUA");

// Three rows with one refused address must give two mails and one failure, which shows that a
// refusal in the middle does not stop the rows after it.
TEST_F(HwCorreoTest, OneMailPerRowFromTheMailColumnWithPlaceholdersAndTheRowAttached)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    writeSettings(server.iniSection(true, true, false));
    bool composed = false, reported = false;
    QString totals;
    QStringList results;
    // The captures by reference hold because the steps run inside the run call further down, while
    // this frame is still alive.
    whenShown("FrmCorreo", [&](QWidget* w) {
        auto* column = w->findChild<QComboBox*>(QStringLiteral("CmbColumna"));
        EXPECT_EQ(column->currentText(), QStringLiteral("USU_MBOX")); // found by its name
        EXPECT_TRUE(w->findChild<QRadioButton*>(QStringLiteral("RbPorRegistro"))->isChecked());
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblRegistros"))->text(), QStringLiteral("3 registros"));
        auto* subject = w->findChild<QLineEdit*>(QStringLiteral("EdtAsunto"));
        QTest::mouseClick(subject, Qt::LeftButton);
        // The braces stay as typed in the composer and are filled in per row, so the AUDITOR row
        // gives "Aviso para AUDITOR".
        QTest::keyClicks(subject, QStringLiteral("Aviso para {COD_USUA}"));
        auto* body = w->findChild<QPlainTextEdit*>(QStringLiteral("MemMensaje"));
        // The text edit is a scroll area, whose viewport takes the mouse, while the keys go to the
        // widget itself.
        QTest::mouseClick(body->viewport(), Qt::LeftButton);
        QTest::keyClicks(body, QStringLiteral("Hola "));
        // A field inserted from the list: picked with the mouse, taken with Enter.
        auto* fields = w->findChild<QListWidget*>(QStringLiteral("LstCampos"));
        // value(0) yields null when nothing matches, so a missing field ends the step at the
        // assertion and not in a null access.
        QListWidgetItem* name = fields->findItems(QStringLiteral("{NOM_USUA}"), Qt::MatchExactly).value(0);
        ASSERT_TRUE(name);
        // visualItemRect answers in viewport coordinates, which is why the click goes to the
        // viewport and not to the list.
        const QRect r = fields->visualItemRect(name);
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClick(fields, Qt::Key_Return);
        // The full stop must land behind the inserted field, so the body reads "Hola {NOM_USUA}."
        // and becomes "Hola Auditor interno." for the first row.
        QTest::keyClicks(body, QStringLiteral("."));
        clickBox(w->findChild<QCheckBox*>(QStringLiteral("ChkAdjuntar")));
        // Armed before BtnEnviar is clicked: if the report runs its own event loop inside that
        // click, no line after the click is reached until the report is closed.
        whenShown("FrmReporteCorreo", [&](QWidget* report) {
            totals = report->findChild<QLabel*>(QStringLiteral("LblTotales"))->text();
            auto* table = report->findChild<QTableWidget*>(QStringLiteral("TblResultado"));
            // Column 1 holds the address and column 3 the outcome. The cut at the first colon
            // keeps just the error class of a failure and leaves "Enviado" whole.
            for (int i = 0; i < table->rowCount(); ++i)
                results << table->item(i, 1)->text() + u'|' + table->item(i, 3)->text().section(u':', 0, 0);
            QTest::mouseClick(report->findChild<QPushButton*>(QStringLiteral("BtnAceptar")), Qt::LeftButton);
        }, &reported);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnEnviar")), Qt::LeftButton);
        // Closing the composer is what lets the library call return to run.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnCerrar")), Qt::LeftButton);
    }, &composed);
    EXPECT_EQ(run(kUsers), 0);
    ASSERT_TRUE(composed);
    ASSERT_TRUE(reported);
    EXPECT_EQ(totals, QStringLiteral("Enviados: 2    Fallidos: 1"));
    EXPECT_EQ(results, (QStringList{QStringLiteral("auditor@tarvel.test|Enviado"), QStringLiteral("rechazado@tarvel.test|ESmtpRecipientRefused"),
                                    QStringLiteral("buzon@tarvel.test|Enviado")}));
    // The refused recipient never becomes a message, so two is the full count for three rows.
    const auto got = server.waitForMessages(2);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].value(QLatin1String("subject")).toString(), QStringLiteral("Aviso para AUDITOR"));
    EXPECT_EQ(got[0].value(QLatin1String("body")).toString(), QStringLiteral("Hola Auditor interno."));
    // The session logs in with the sender's account, although this mail goes to AUDITOR.
    EXPECT_EQ(got[0].value(QLatin1String("login")).toString(), QLatin1String(SmtpTestServer::kUser));
    EXPECT_EQ(got[0].value(QLatin1String("rcpt_tos")).toArray(), QJsonArray{QStringLiteral("auditor@tarvel.test")});
    const QJsonObject csv = got[0].value(QLatin1String("attachments")).toArray().at(0).toObject();
    EXPECT_EQ(csv.value(QLatin1String("filename")).toString(), QStringLiteral("datos.csv"));
    // The attachment holds the UTF-8 byte order mark, the header and this recipient's own row, not
    // the whole result. The literal is split after \xBF because the C of COD_USUA is a hex digit
    // and would be read as part of the escape.
    EXPECT_EQ(QByteArray::fromBase64(csv.value(QLatin1String("data")).toString().toLatin1()),
              QByteArray("\xEF\xBB\xBF" "COD_USUA,NOM_USUA,USU_MBOX\r\nAUDITOR,Auditor interno,auditor@tarvel.test\r\n"));
    EXPECT_EQ(got[1].value(QLatin1String("subject")).toString(), QStringLiteral("Aviso para TARVEL"));
}

// The opposite choice to the test above: one mail for the whole result, so there is no current row
// from which a placeholder could be filled.
TEST_F(HwCorreoTest, OneMailToTypedAddressesWithEveryRowAndNoPlaceholders)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    writeSettings(server.iniSection(true, true, false));
    bool composed = false, warned = false, reported = false;
    QString warning;
    whenShown("FrmCorreo", [&](QWidget* w) {
        QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("RbDirecciones")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("RbTodos")), Qt::LeftButton);
        auto* typed = w->findChild<QLineEdit*>(QStringLiteral("EdtDirecciones"));
        QTest::mouseClick(typed, Qt::LeftButton);
        // The comma separates two recipients of one mail, and the space after it must not end up
        // in the second address.
        QTest::keyClicks(typed, QStringLiteral("jefe@tarvel.test, otra@tarvel.test"));
        auto* subject = w->findChild<QLineEdit*>(QStringLiteral("EdtAsunto"));
        QTest::mouseClick(subject, Qt::LeftButton);
        QTest::keyClicks(subject, QStringLiteral("Para {NOM_USUA}"));
        clickBox(w->findChild<QCheckBox*>(QStringLiteral("ChkAdjuntar")));
        // A placeholder cannot be filled in one mail to all: refused with its reason.
        auto* pollWarn = new QTimer;
        pollWarn->setInterval(20);
        // The message box is looked for by type, as it has no object name to poll for. Accepting
        // it ends its event loop, which lets the pending click on BtnEnviar return.
        QObject::connect(pollWarn, &QTimer::timeout, [&, pollWarn] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(t); box && box->isVisible()) {
                    pollWarn->stop();
                    pollWarn->deleteLater();
                    warned = true;
                    warning = box->text();
                    box->accept();
                }
        });
        pollWarn->start();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnEnviar")), Qt::LeftButton);
        // Checked straight after the click, so the refusal has to be shown and closed within the
        // click itself.
        EXPECT_TRUE(warned);
        // The composer stays open after the refusal with its addresses and options kept, so a new
        // subject is enough to send.
        subject->clear();
        QTest::keyClicks(subject, QStringLiteral("Lista de usuarios"));
        whenShown("FrmReporteCorreo", [&](QWidget* report) {
            EXPECT_EQ(report->findChild<QLabel*>(QStringLiteral("LblTotales"))->text(), QStringLiteral("Enviados: 1    Fallidos: 0"));
            QTest::mouseClick(report->findChild<QPushButton*>(QStringLiteral("BtnAceptar")), Qt::LeftButton);
        }, &reported);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnEnviar")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnCerrar")), Qt::LeftButton);
    }, &composed);
    EXPECT_EQ(run(kUsers), 0);
    ASSERT_TRUE(composed && reported);
    EXPECT_EQ(warning, QStringLiteral("Los campos {NOM_USUA} se llenan solo con un correo por registro"));
    const auto got = server.waitForMessages(1);
    ASSERT_EQ(got.size(), 1);
    // Both addresses share one envelope, which is why a single message is expected.
    EXPECT_EQ(got[0].value(QLatin1String("rcpt_tos")).toArray(), (QJsonArray{QStringLiteral("jefe@tarvel.test"), QStringLiteral("otra@tarvel.test")}));
    const QByteArray csv = QByteArray::fromBase64(got[0].value(QLatin1String("attachments")).toArray().at(0).toObject().value(QLatin1String("data")).toString().toLatin1());
    EXPECT_EQ(csv.count("\r\n"), 4); // the header and the three rows
}

// Covers the two error results: 1 when the data table cannot be used, and 3 when the statement
// itself fails.
TEST_F(HwCorreoTest, RefusesATableWithoutTheMailboxAndReportsAStatementThatFails)
{
    CompanionDataLink link(connection.get());
    // Works on a copy so the link's own table stays intact; the size then ends the table just
    // before the mailbox entry, as an older build would pass it.
    TarvelCompanionData older = *link.data();
    older.version = 1;
    older.size = offsetof(TarvelCompanionData, mailbox);
    QWidget app;
    // No poller is armed yet, so both refusals must come back without a modal window that would
    // wait for an answer.
    EXPECT_EQ(generar(&app, &older, u"KBiZelcu", u"TARVEL", u"tarvel", u"SELECT * FROM GN_USUAR"), 1);
    EXPECT_EQ(generar(&app, nullptr, u"KBiZelcu", u"TARVEL", u"tarvel", u"SELECT * FROM GN_USUAR"), 1);
    bool warned = false;
    QString text;
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(t); box && box->isVisible()) {
                poll->stop();
                poll->deleteLater();
                warned = true;
                text = box->text();
                box->accept();
            }
    });
    poll->start();
    // The password column is no column a statement reads.
    EXPECT_EQ(run(QStringLiteral("SELECT COD_USUA, PAS_MBOX FROM GN_USUAR")), 3);
    EXPECT_TRUE(warned);
    // The message is a fixed opening followed by the reason, and the reason has to name the column
    // that was turned down.
    EXPECT_TRUE(text.startsWith(QStringLiteral("No fue posible leer los registros: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PAS_MBOX"))) << text.toStdString();
}

} // namespace

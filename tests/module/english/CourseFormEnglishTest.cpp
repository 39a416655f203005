// The course records program for the demo user ENGLISH (language 2), whose definition the
// test's own tarvel-translation serves from the shipped definitions: the form and the
// windows it opens are walked for a Spanish user and for the English one, and every text
// that reads the same in both (what is still Spanish) is listed; the list must be empty.
// A translation service that is down or answers garbage leaves the program in Spanish
// without a word to the user.
#include "TextWalk.h"

#include "attachments/TAdjButton.h"
#include "components/TKsDivPol.h"
#include "components/TKsFecha.h"
#include "dialogs/TFrmInfoP50.h"
#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "module/TFrmSlArcon.h"
#include "platform/core/LibraryLoader.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TSpeedButton.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "session/TSessionContext.h"
#include "support/EmbeddedDatabase.h"
#include "support/SmtpTestServer.h"
#include "mail/SmtpSettings.h"
#include "support/TranslationProcess.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QFileInfo>
#include <QEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QDialog>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

class TarvelHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("TARVEL_HOME", m_dir.filePath(QStringLiteral("tarvel")).toUtf8());
        LibraryLoader::setModuleFolder(QStringLiteral(TARVEL_COMPANIONS_DIR));
    }
    void TearDown() override { LibraryLoader::setModuleFolder(QString()); }
    QTemporaryDir m_dir;
};
const auto* const g_home = ::testing::AddGlobalTestEnvironment(new TarvelHome);

class StartedForm : public TFrmBiZelcu {
public:
    using TFrmBiZelcu::TFrmBiZelcu;
    QStringList errors;

protected:
    void mostrarError(const QString& kind, const QString& className, const QString& message) override
    {
        errors << kind + QLatin1Char('|') + className + QLatin1Char('|') + message;
    }
};

// Texts that read the same in English.
const QStringList kNeutral = {
    QStringLiteral("TARVEL HCM"),  QStringLiteral("TarveL"),         QStringLiteral("KBiZelcu"), QStringLiteral("XML"),
    QStringLiteral("QBE"),         QStringLiteral("Query By Example"), QStringLiteral("Asc"),    QStringLiteral("Desc"),
    QStringLiteral("General"),     QStringLiteral("&General"),        QStringLiteral("Folio"),
    QStringLiteral("TARVEL QBE - Query by Example Ver 20.0.7.3"),
    QStringLiteral("dd/mm/yyyy"),  QStringLiteral("dd-mm-yyyy"),      QStringLiteral("dd.mm.yyyy"),
    QStringLiteral("mm/dd/yyyy"),  QStringLiteral("mm-dd-yyyy"),      QStringLiteral("yyyy-mm-dd"),
    QStringLiteral("yyyy/mm/dd"),  QStringLiteral("OK"),             QStringLiteral("Query"),    QStringLiteral("X"),
    QStringLiteral("No"),          QStringLiteral("&Preview"),        QStringLiteral("P&DF"),
};

// Texts that are data or names of files, not words of the program: the companies, the
// users, the memory and server figures of the about box, the libraries a label opens and the
// names of the saved report and merge, the names of fields shown as they are.
// The name the test gives its saved report and Word merge.
const QString kSavedName = QStringLiteral("Cursos 2024");
// Where the test's mail from the composer goes.
const QString kRecipient = QStringLiteral("cursos@tarvel.test");

bool isData(const QString& path, const QString& text)
{
    if (text.endsWith(kSavedName))
        return true;
    // The calculated fields without a label, which the graph window lists by their names.
    static const QRegularExpression fieldName(QStringLiteral("^Dtf[A-Za-z]+$"));
    if (fieldName.match(text).hasMatch())
        return true;
    // The mail composer's fields as placeholders ("{NOM_CURS}") and the address the test mails.
    static const QRegularExpression placeholder(QStringLiteral("^\\{[A-Za-z0-9_]+\\}$"));
    if (placeholder.match(text).hasMatch() || text == kRecipient)
        return true;
    // The clocks of the wait and progress windows ("0h:00m:03s", "00m:01s:250ms").
    static const QRegularExpression clock(QStringLiteral("^\\d+h:\\d+m:\\d+s$|^\\d+m:\\d+s:\\d+ms$"));
    if (clock.match(text).hasMatch())
        return true;
    return path.contains(QLatin1String("/cmbEmpresa.items[")) || path.endsWith(QLatin1String("/pnlUsuario.caption"))
        || path.contains(QLatin1String("/CmbUsuarioAlterno.items[")) || path.endsWith(QLatin1String("/LblMemoriaTotal.caption"))
        || path.endsWith(QLatin1String("/nVersionServidor.caption")) || text.startsWith(QLatin1String("modules/lib"));
}

using Texts = QMap<QString, QString>;

// Runs step on the window find gives once one shows, after the translation's pass queued at
// its show has run (polling the event loop the window runs in).
void whenVisible(std::function<QWidget*()> find, std::function<void(QWidget*)> step)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, find = std::move(find), step = std::move(step)] {
        QWidget* w = find();
        if (!w)
            return;
        poll->stop();
        poll->deleteLater();
        QApplication::processEvents();
        step(w);
    });
    poll->start();
}

// The windows that show while the program works (the wait and progress windows), walked as
// they appear. Installed before the form, so the form's translation of a window that shows
// has run when this sees it.
class ShownWindows : public QObject {
public:
    explicit ShownWindows(std::function<void(QWidget*)> onShow) : m_onShow(std::move(onShow)) { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && kWatched.contains(w->objectName()))
                m_onShow(w);
            // A companion library's window runs its own loop: it is walked once the form's
            // translation has had its turn (a pass queued at the show), then closed.
            if (auto* d = qobject_cast<QDialog*>(w); d && kCompanions.contains(w->objectName())) {
                QPointer<QDialog> later(d);
                QTimer::singleShot(0, this, [this, later] {
                    if (!later)
                        return;
                    m_onShow(later);
                    later->reject();
                });
            }
        }
        return false;
    }

private:
    inline static const QStringList kWatched = {QStringLiteral("FrmEspera"), QStringLiteral("FrmInfoP50"),
                                                QStringLiteral("FrmProgresoCorreo")};
    // The mail composer is driven by walkMail, which sends from it.
    inline static const QStringList kCompanions = {QStringLiteral("FrmGrafica"), QStringLiteral("FrmEditarGrafica"),
                                                   QStringLiteral("FrmEliminarGrafica"), QStringLiteral("FrmManRepo"),
                                                   QStringLiteral("FrmReporteCorreo")};
    std::function<void(QWidget*)> m_onShow;
};

// The course form of one user, started as the host starts it, with everything it showed.
struct ProgramRun {
    std::unique_ptr<TDtmBiZelcu> dtm;
    std::unique_ptr<StartedForm> form;
    RecordingDialogService dialogs;
    Texts texts;

    // The program's questions come to the recorder for the whole run.
    std::optional<DialogService::Scope> scope;
    std::unique_ptr<ShownWindows> shown;
    QTemporaryDir files;

    std::unique_ptr<TFrmSlArcon> fileWindow;

    ~ProgramRun()
    {
        form.reset();
        fileWindow.reset();
        dtm.reset();
        shown.reset();
        scope.reset();
    }

    void start(const QString& user, const QString& password)
    {
        scope.emplace(dialogs);
        shown = std::make_unique<ShownWindows>([this](QWidget* w) { walk(QStringLiteral("shown/"), w); });
        HostLoadArguments a;
        a.protocol = QStringLiteral("LOCAL");
        a.user = user;
        a.password = password;
        a.companyType = QStringLiteral("1D");
        a.versionAndDate = QStringLiteral("1.0.0;2024-01-15 10:00:00");
        TSessionContext& s = sessionContext();
        s.clear();
        s.applyLoad(a);
        dtm = std::make_unique<TDtmBiZelcu>();
        form = std::make_unique<StartedForm>(dtm.get());
        form->resize(1200, 800);
        form->show();
        QApplication::processEvents();
        // Records of company 1 on screen, so the record's details (its profile rows) show too.
        if (!form->accessGranted())
            return;
        TClientDataSet* ds = dtm->QryBiZelcu();
        ds->close();
        ds->setCommandText(form->gStSQLQryBiZelcu() + QStringLiteral(" WHERE COD_EMPR = 1"));
        ds->open();
        // The items that need records follow, as after a query by example.
        form->refreshFeatures();
        QApplication::processEvents();
    }

    void walk(const QString& prefix, QWidget* w)
    {
        const Texts t = textwalk::texts(w);
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            texts.insert(prefix + it.key(), it.value());
    }

    // Opens a window of the program and walks it while it is shown.
    void walkDialog(const QString& prefix, const std::function<void()>& open)
    {
        bool shown = false;
        ModalRunner::DriverScope driver([&](QDialog* d) {
            QApplication::processEvents();
            walk(prefix, d);
            shown = true;
            return int(QDialog::Rejected);
        });
        open();
        EXPECT_TRUE(shown) << prefix.toStdString() << ' ' << form->errors.join('\n').toStdString() << dialogs.problems().toStdString();
    }

    template <typename T>
    T* named(const char* name) const
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name)
    {
        if (auto* b = named<TSpeedButton>(name)) {
            b->setEnabled(true);
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    void trigger(const char* name)
    {
        if (auto* a = named<QAction>(name)) {
            EXPECT_TRUE(a->isEnabled()) << name;
            a->trigger();
        }
    }

    // The form and the windows of the framework it opens.
    void walkAll()
    {
        walk(QStringLiteral("form/"), form.get());
        walkDialog(QStringLiteral("qbe/"), [&] { QTest::mouseClick(form->DBQbe1(), Qt::LeftButton); });
        walkDialog(QStringLiteral("notes/"), [&] { click("NotasTarvel"); });
        walkDialog(QStringLiteral("lookup/"), [&] {
            TClientDataSet* ds = dtm->QryBiZelcu();
            ds->edit();
            click("KPField2");
            ds->cancel();
        });
        walkDialog(QStringLiteral("date/"), [&] {
            const QList<TKsFecha*> pickers = form->findChildren<TKsFecha*>();
            ASSERT_FALSE(pickers.isEmpty());
            pickers.first()->setEnabled(true);
            QTest::mouseClick(pickers.first(), Qt::LeftButton);
        });
        walkDialog(QStringLiteral("division/"), [&] {
            const QList<TKsDivPol*> pickers = form->findChildren<TKsDivPol*>();
            ASSERT_FALSE(pickers.isEmpty());
            pickers.first()->setEnabled(true);
            QTest::mouseClick(pickers.first(), Qt::LeftButton);
        });
        walkDialog(QStringLiteral("attachments/"), [&] {
            const QList<TAdjButton*> buttons = form->findChildren<TAdjButton*>();
            ASSERT_FALSE(buttons.isEmpty());
            buttons.first()->setEnabled(true);
            QTest::mouseClick(buttons.first(), Qt::LeftButton);
        });
        walkDialog(QStringLiteral("about/"), [&] { trigger("AcercadeTarveL1"); });
        walkDialog(QStringLiteral("libraries/"), [&] { trigger("MnuParametrosDependInfo"); });
        walkToolWindows();
    }

    // The mail composer over the form's records, and one mail sent from it to the test's SMTP
    // server: its progress and its report are walked as they show.
    void walkMail()
    {
        SmtpTestServer smtp;
        ASSERT_TRUE(smtp.running()) << smtp.error().toStdString();
        const QString settings = SmtpSettings::suiteFile();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
        {
            QFile f(settings);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(smtp.iniSection(false, false, false).toUtf8());
        }
        bool composed = false;
        whenVisible(
            [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->objectName() == QLatin1String("FrmCorreo"))
                        return w;
                return static_cast<QWidget*>(nullptr);
            },
            [this, &composed](QWidget* w) {
                composed = true;
                walk(QStringLiteral("mail/"), w);
                QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("RbDirecciones")), Qt::LeftButton, {}, QPoint(8, 8));
                auto* to = w->findChild<QLineEdit*>(QStringLiteral("EdtDirecciones"));
                QTest::mouseClick(to, Qt::LeftButton);
                QTest::keyClicks(to, kRecipient);
                QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("RbTodos")), Qt::LeftButton, {}, QPoint(8, 8));
                auto* subject = w->findChild<QLineEdit*>(QStringLiteral("EdtAsunto"));
                QTest::mouseClick(subject, Qt::LeftButton);
                // A field in the subject of one mail for all is refused with a message, walked as it shows.
                QTest::keyClicks(subject, QStringLiteral("{NOM_CURS}"));
                bool refused = false;
                whenVisible(
                    [w] {
                        for (QMessageBox* m : w->findChildren<QMessageBox*>())
                            if (m->isVisible())
                                return static_cast<QWidget*>(m);
                        return static_cast<QWidget*>(nullptr);
                    },
                    [this, &refused](QWidget* m) {
                        refused = true;
                        walk(QStringLiteral("mailRefused/"), m);
                        static_cast<QMessageBox*>(m)->accept();
                    });
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnEnviar")), Qt::LeftButton);
                EXPECT_TRUE(refused);
                QTest::keyClick(subject, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(subject, kSavedName);
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnEnviar")), Qt::LeftButton);
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnCerrar")), Qt::LeftButton);
            });
        click("SpdBttnCorreo");
        EXPECT_TRUE(composed) << form->errors.join('\n').toStdString();
        EXPECT_EQ(smtp.waitForMessages(1).size(), 1);
        EXPECT_TRUE(texts.contains(QStringLiteral("shown/FrmReporteCorreo.caption")));
        QFile::remove(settings);
    }

    // The windows of the export, group, company flags, dynamic report and Word merge
    // commands, and the questions they ask that need no data changed.
    void walkToolWindows()
    {
        // The pickers enabled above put the record in edit; these commands work on a browsed one.
        if (dtm->QryBiZelcu()->state() != TDataSetState::Browse)
            dtm->QryBiZelcu()->cancel();
        ASSERT_EQ(dtm->QryBiZelcu()->state(), TDataSetState::Browse);
        // The messages of these commands are walked too.
        const qsizetype asked = dialogs.calls().size();
        walkDialog(QStringLiteral("groupUpdate/"), [&] { trigger("LogGeneral2"); });
        walkDialog(QStringLiteral("export/"), [&] { click("SpExportaExcel"); });
        // An export that runs: every field to a file, with its wait window.
        {
            ModalRunner::DriverScope driver([](QDialog* d) {
                QTest::mouseClick(d->findChild<QToolButton*>(QStringLiteral("SpdBttnAsociaTodo")), Qt::LeftButton);
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BitBtnAceptar")), Qt::LeftButton);
                return d->result();
            });
            dialogs.expectSaveFile(files.filePath(QStringLiteral("cursos.xlsx"))).expect(MsgButton::Ok);
            click("SpExportaExcel");
            EXPECT_TRUE(QFileInfo::exists(files.filePath(QStringLiteral("cursos.xlsx")))) << form->errors.join('\n').toStdString()
                                                                                         << dialogs.problems().toStdString();
        }
        // The windows of the companion libraries (graphs, report manager, mail composer).
        for (const char* item : {"InsertarGrafica1", "EditarGraficaDinamica1", "Eliminar2", "GenerarReportes1"}) {
            trigger(item);
            EXPECT_TRUE(form->errors.isEmpty()) << item << ' ' << form->errors.join('\n').toStdString();
        }
        walkMail();
        // The file load window, as the module opens it beside the form over its records.
        fileWindow = std::make_unique<TFrmSlArcon>();
        fileWindow->setCourseDataSet(dtm->QryBiZelcu());
        fileWindow->setFileDataSet(dtm->QrySlArcon());
        fileWindow->show();
        QApplication::processEvents();
        walk(QStringLiteral("files/"), fileWindow.get());
        fileWindow->close();
        // The progress window the group commands show over the form, as they start it.
        {
            auto* info = new TFrmInfoP50(form.get());
            info->setAttribute(Qt::WA_DeleteOnClose);
            info->Inicializar(3, true);
            QApplication::processEvents();
            info->Finalizar();
            info->close();
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("shown/FrmEspera.caption")));
        EXPECT_TRUE(texts.contains(QStringLiteral("shown/FrmInfoP50.caption")));
        walkDialog(QStringLiteral("vexflags/"), [&] { trigger("MnuIGnVexif"); });
        walkDialog(QStringLiteral("reportNew/"), [&] { trigger("InsertarReporte1"); });
        walkDialog(QStringLiteral("reportEdit/"), [&] { trigger("EditarReporteDinamicos1"); });
        walkDialog(QStringLiteral("reportDelete/"), [&] { trigger("EliminarReportesDinamicos1"); });
        walkDialog(QStringLiteral("wordNew/"), [&] { trigger("InsertarWord1"); });
        walkDialog(QStringLiteral("wordEdit/"), [&] { trigger("EditarCombinacionWord1"); });
        walkDialog(QStringLiteral("wordDelete/"), [&] { trigger("EliminarCombinacionWord1"); });
        // The group delete question, answered no.
        dialogs.expect(MsgButton::No);
        trigger("LogGeneral1");
        for (qsizetype i = asked; i < dialogs.calls().size(); ++i) {
            const RecordingDialogService::Call& call = dialogs.calls().at(i);
            const QString at = QStringLiteral("messages/%1").arg(i - asked);
            if (!call.caption.trimmed().isEmpty())
                texts.insert(at + QStringLiteral(".caption"), call.caption.trimmed());
            texts.insert(at + QStringLiteral(".text"), call.text.trimmed());
        }
        EXPECT_GT(dialogs.calls().size(), asked);
    }
};

// Texts that differ from one run to the next whatever the language: the memory figures,
// the user and the clock of the notes window's status line, the mail composer's sender.
bool varies(const QString& path)
{
    return path.endsWith(QLatin1String("/LblMemoriaUsada.caption")) || path.endsWith(QLatin1String("/LblRemitente.caption")) || path.endsWith(QLatin1String("/lblLibre.caption"))
        || path.contains(QLatin1String("/QStatusBar#0/")) || path.endsWith(QLatin1String("/LblTimeEllapsed.caption"))
        || path.endsWith(QLatin1String("/LTiempoTranscurrido.caption")) || path.endsWith(QLatin1String("/LUltimoTiempo.caption"));
}

// A peer on a loopback port that answers every request with the same bytes.
class CannedPeer : public QTcpServer {
public:
    explicit CannedPeer(QByteArray answer) : m_answer(std::move(answer))
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                auto* buffer = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const qsizetype at = buffer->toLower().indexOf("content-length:");
                    const qsizetype length = at < 0 ? 0 : buffer->mid(at + 15, buffer->indexOf('\r', at) - at - 15).trimmed().toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    socket->write(m_answer);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/lexor").arg(serverPort()); }

private:
    QByteArray m_answer;
};

QByteArray httpAnswer(const QByteArray& body, const QByteArray& status = "200 OK")
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray specificationAnswer(const QString& especification)
{
    QString escaped = especification.toHtmlEscaped();
    return httpAnswer(QStringLiteral("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                                     "<GetEspecificactionByLenguageResponse xmlns=\"http://tarvel.localhost/lexor/\">"
                                     "<GetEspecificactionByLenguageResult xmlns:a=\"http://schemas.datacontract.org/2004/07/Lexor.Common\">"
                                     "<a:Especification>%1</a:Especification><a:ExitCode>0</a:ExitCode>"
                                     "</GetEspecificactionByLenguageResult></GetEspecificactionByLenguageResponse></s:Body></s:Envelope>")
                          .arg(escaped)
                          .toUtf8());
}

void pointServiceAt(const QString& url)
{
    testsupport::embeddedValue(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = ? WHERE TIP_SERV = 'EML'"), {url});
}

// The texts of the Spanish user's form and windows, walked once for the suite.
class EnglishCourseForm : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ProgramRun spanish;
        spanish.start(QStringLiteral("TARVEL"), QStringLiteral("tarvel"));
        s_errors = spanish.form->errors;
        // A saved dynamic report and Word merge, so their edit and delete windows have a row (the
        // database exists once the first user has logged in).
        testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_DREPO (FOR_DREP, RMT_DREP, NOM_DREP, ACT_ESTA) VALUES ('kbizelcu', 12, ?, 'A')"),
                                   {kSavedName});
        testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_CWORD (FOR_CWOR, RMT_CWOR, NOM_CWOR, RUT_PLAN, RUT_DATA, CAM_GENE) "
                                                  "VALUES ('KBiZelcu', 7, ?, '/nonexistent/x.docx', '/nonexistent/x.txt', 'NOM_CURS')"),
                                   {kSavedName});
        spanish.walkAll();
        s_spanish = spanish.texts;
        s_spanishCalls = int(spanish.dialogs.calls().size());
    }
    void SetUp() override { ASSERT_TRUE(s_errors.isEmpty()) << s_errors.join('\n').toStdString(); }

    static Texts s_spanish;
    static QStringList s_errors;
    static int s_spanishCalls;
};
Texts EnglishCourseForm::s_spanish;
QStringList EnglishCourseForm::s_errors;
int EnglishCourseForm::s_spanishCalls = 0;

TEST_F(EnglishCourseForm, NoSpanishTextIsLeftInTheFormAndItsWindows)
{
    TranslationProcess lexor;
    ASSERT_TRUE(lexor.start()) << qPrintable(lexor.lastError());
    pointServiceAt(lexor.url());

    ProgramRun english;
    english.start(QStringLiteral("ENGLISH"), QStringLiteral("english"));
    ASSERT_TRUE(english.form->accessGranted()) << english.form->errors.join('\n').toStdString();
    english.walkAll();

    if (qEnvironmentVariableIsSet("TARVEL_DUMP_TEXTS"))
        for (auto it = s_spanish.cbegin(); it != s_spanish.cend(); ++it)
            std::printf("%s\t%s\n", qPrintable(it.key()), qPrintable(it.value()));
    ASSERT_GT(english.texts.size(), 100);
    QStringList left;
    for (const QString& line : textwalk::untranslated(s_spanish, english.texts, kNeutral)) {
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        if (!isData(line.left(colon), line.mid(colon + 2)))
            left << line;
    }
    // A text only partly translated (a pattern such as "%1 de %2" over a text that has no
    // pair of its own: "Tipo of gráfica:") still holds letters English does not write.
    static const QRegularExpression spanishLetters(QStringLiteral("[áéíóúñÁÉÍÓÚÑ¿¡]"));
    for (auto it = english.texts.cbegin(); it != english.texts.cend(); ++it) {
        const QString line = it.key() + QStringLiteral(": ") + it.value();
        if (it.value().contains(spanishLetters) && !isData(it.key(), it.value()) && !left.contains(line))
            left << line;
    }
    EXPECT_TRUE(left.isEmpty()) << left.size() << " texts are still Spanish:\n" << left.join('\n').toStdString();
    // The user was told nothing about the language.
    EXPECT_EQ(int(english.dialogs.calls().size()), s_spanishCalls);

    // The program's questions are asked in English too.
    const qsizetype asked = english.dialogs.calls().size();
    english.dialogs.expect(MsgButton::Cancel);
    english.click("nav_delete");
    ASSERT_EQ(english.dialogs.calls().size(), asked + 1) << english.dialogs.problems().toStdString();
    EXPECT_EQ(english.dialogs.calls().last().text, QStringLiteral("Delete record?"));
    EXPECT_FALSE(english.dtm->QryBiZelcu()->isEmpty());

    // And the program's own errors: a new record posted without its modality.
    english.click("nav_insert");
    english.click("nav_post");
    ASSERT_FALSE(english.form->errors.isEmpty());
    EXPECT_TRUE(english.form->errors.last().endsWith(QStringLiteral("|An academic modality must be entered.")))
        << english.form->errors.last().toStdString();
    english.dtm->QryBiZelcu()->cancel();
}

// The program keeps its Spanish texts, and says nothing of it, when the service is not
// there, answers what is no SOAP, answers an HTTP error, or sends a definition that is no
// JSON; the English user works on as the Spanish one does.
TEST_F(EnglishCourseForm, AServiceThatFailsLeavesTheProgramInSpanishWithoutAWord)
{
    quint16 freePort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    CannedPeer garbage(httpAnswer("this is not a SOAP envelope <<<"));
    CannedPeer httpError(httpAnswer("<html>busy</html>", "503 Service Unavailable"));
    CannedPeer badJson(specificationAnswer(QStringLiteral("{\"texto\": {\"traducciones\": [ {\"original\": ")));
    const struct {
        const char* what;
        QString url;
    } cases[] = {
        {"nothing listens", QStringLiteral("http://127.0.0.1:%1/lexor").arg(freePort)},
        {"garbage", garbage.url()},
        {"an HTTP error", httpError.url()},
        {"a definition that is no JSON", badJson.url()},
        {"an address that is no address", QStringLiteral("not an address")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pointServiceAt(c.url);
        ProgramRun english;
        english.start(QStringLiteral("ENGLISH"), QStringLiteral("english"));
        ASSERT_TRUE(english.form->accessGranted()) << english.form->errors.join('\n').toStdString();
        ASSERT_TRUE(english.form->errors.isEmpty()) << english.form->errors.join('\n').toStdString();
        english.walkAll();
        QStringList changed;
        for (auto it = english.texts.cbegin(); it != english.texts.cend(); ++it)
            if (s_spanish.contains(it.key()) && s_spanish.value(it.key()) != it.value() && !isData(it.key(), it.value()) && !varies(it.key()))
                changed << it.key() + QStringLiteral(": ") + s_spanish.value(it.key()) + QStringLiteral(" -> ") + it.value();
        EXPECT_TRUE(changed.isEmpty()) << changed.join('\n').toStdString();
        EXPECT_EQ(int(english.dialogs.calls().size()), s_spanishCalls);
        english.dialogs.expect(MsgButton::Cancel);
        english.click("nav_delete");
        ASSERT_FALSE(english.dialogs.calls().isEmpty());
        EXPECT_EQ(english.dialogs.calls().last().text, QStringLiteral("Eliminar Registro ?"));
    }
}

} // namespace

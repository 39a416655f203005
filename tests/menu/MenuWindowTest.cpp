// The launch hand-off and the menu window with the real module docked into it.
#include "MenuEnvironment.h"
#include "MessageBoxWatch.h"

#include "appserver/core/Database.h"
#include "appserver/core/ServerConfig.h"
#include "appserver/core/UserAdmin.h"
#include "menu/host/TLaunchHandOff.h"
#include "menu/host/TMenuWindow.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "support/EmbeddedDatabase.h"

#include "tarvel/HwParams.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>


namespace {

// The launch text the parameters library holds, taken as a program takes it.
QString takeParams()
{
    // resolve() loads the library when needed, and a QLibrary that goes out of scope does not
    // unload it, so the text held inside survives from one call to the next.
    QLibrary lib(QDir(menutest::libraryFolder()).filePath(QStringLiteral("libHwParams.so")));
    auto get = reinterpret_cast<HwGetParamsFunction>(lib.resolve("GetParams"));
    // Returns a text that matches no expected value, so the caller's comparison fails and shows
    // the reason.
    if (!get)
        return QStringLiteral("<no GetParams: %1>").arg(lib.errorString());
    const char16_t* text = nullptr;
    get(&text);
    // Copies the text into a QString at once, so no pointer into the library is kept. A null
    // pointer means that no text was waiting and gives an empty string.
    return text ? QString::fromUtf16(text) : QString();
}


// Compares the full text including the & of the shortcut, as in "Cambiar de &usuario...". When
// nothing matches it records a failure and returns null.
QAction* menuAction(QMainWindow& window, const QString& text)
{
    for (QAction* a : window.menuBar()->findChildren<QAction*>())
        if (a->text() == text)
            return a;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}


class MenuHandOff : public ::testing::Test {
protected:
    static void SetUpTestSuite() { menutest::useTestFolders(); }
};

// Leaves one text, reads it back from the registry file and from the parameters library, then
// leaves it again to see it withdrawn from both.
TEST_F(MenuHandOff, LeavesTheLaunchTextInBothPlacesAndWithdrawsIt)
{
    const QString text = TLaunchHandOff::newLaunchText(QStringLiteral("KBiZelcu"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("KBiZelcu ")));
    // Two launches of the same program must get different texts; otherwise a text left over from
    // an earlier launch could pass for the current one.
    EXPECT_NE(text, TLaunchHandOff::newLaunchText(QStringLiteral("KBiZelcu")));

    const TLaunchHandOff::Result r = TLaunchHandOff::leave(text, menutest::libraryFolder());
    EXPECT_TRUE(r.parameters) << r.problem.toStdString();
    EXPECT_TRUE(r.registry) << r.problem.toStdString();
    EXPECT_EQ(TLaunchHandOff::registryText(), text);
    // The file must lie in the private config folder, or the test would write to the registry file
    // of the person running it.
    EXPECT_TRUE(TLaunchHandOff::registryFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_EQ(takeParams(), text);
    // Taking the text empties the library, so a second taker gets nothing.
    EXPECT_EQ(takeParams(), QString());

    // Left a second time because takeParams has emptied the library; without this the withdrawal
    // would have nothing to remove there.
    TLaunchHandOff::leave(text, menutest::libraryFolder());
    TLaunchHandOff::withdraw(menutest::libraryFolder());
    EXPECT_EQ(TLaunchHandOff::registryText(), QString());
    EXPECT_EQ(takeParams(), QString());
}

// Shared by the window tests: the platform's dialogs are recorded, and a test that expects one
// queues the answer with expect before the step that raises it.
class MenuWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { menutest::useTestFolders(); }
    void SetUp() override { scope = std::make_unique<DialogService::Scope>(dialogs); }
    void TearDown() override
    {
        scope.reset();
        // Answers still queued at the end fail the test, so a dialog that was expected but did not
        // appear is noticed as well.
        EXPECT_EQ(dialogs.pending(), 0);
    }

    RecordingDialogService dialogs;
    std::unique_ptr<DialogService::Scope> scope;
};

// Follows one program from docking through a resize to its closing, then opens it a second time
// and closes the whole window with the program still in it.
TEST_F(MenuWindow, DocksTheProgramResizesItAndUnloadsIt)
{
    TMenuWindow window(menutest::libraryFolder());
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(window.loginDirectly(LoginSettings::demo()));
    EXPECT_FALSE(window.isProgramOpen());

    ASSERT_TRUE(window.openProgram(QStringLiteral("KBiZelcu"))) << window.lastError().toStdString();
    // A QPointer turns null when the widget is destroyed, which is how the checks after closing
    // see that the form is really gone and not just hidden.
    QPointer<QWidget> form = window.programForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmBiZelcu"));
    // The form must be a child inside the dock area, not a window of its own.
    EXPECT_EQ(form->parentWidget(), window.dockArea());
    EXPECT_FALSE(form->isWindow());
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(window.programWindowId(), 0u);
    // The module took the launch text the menu left.
    EXPECT_EQ(TLaunchHandOff::registryText(), QString());
    EXPECT_EQ(takeParams(), QString());

    const QSize area = window.dockArea()->size();
    // The form is held 2 pixels narrower and 18 lower than the dock area: an area of 980 by 640
    // gives a form of 978 by 622, placed at the top left corner.
    EXPECT_EQ(form->maximumSize(), QSize(area.width() - 2, area.height() - 18));
    EXPECT_EQ(form->geometry(), QRect(QPoint(0, 0), form->maximumSize()));
    window.resize(900, 600);
    // Lets the resize events reach the dock area and the form before they are measured.
    QApplication::processEvents();
    const QSize smaller = window.dockArea()->size();
    // If the area had kept its size, the check that follows would pass without the form having
    // been adjusted.
    ASSERT_NE(smaller, area);
    EXPECT_EQ(form->maximumSize(), QSize(smaller.width() - 2, smaller.height() - 18));

    window.closeProgram();
    EXPECT_FALSE(form);
    EXPECT_FALSE(window.isProgramOpen());
    EXPECT_EQ(window.programWindowId(), 0u);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();

    // The program opens again after it was closed.
    ASSERT_TRUE(window.openProgram(QStringLiteral("KBiZelcu"))) << window.lastError().toStdString();
    form = window.programForm();
    // Closing the window must also remove a program that is still docked, without a call to
    // closeProgram.
    window.close();
    EXPECT_FALSE(form);
}

// What the embedded servers say of each login. The module carries a server core of its own
// (its own copy of every counter), so the logins of menu and module are told apart by the
// server's line for each: "(password checked)" after a password hash, "(session handed
// over)" when the menu's session proved it.
class LoginLines {
public:
    LoginLines()
    {
        // The message handler is a plain function and finds its object through this pointer, so
        // one LoginLines can exist at a time. The pointer is set before the handler is installed
        // and cleared after the old handler is back.
        s_current = this;
        m_previous = qInstallMessageHandler(&LoginLines::handle);
    }
    ~LoginLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Counts the kept lines that contain the marker, which makes one for each login proved by a
    // password.
    qsizetype hashed() const { return m_lines.filter(QStringLiteral("(password checked)")).size(); }
    qsizetype handedOver() const { return m_lines.filter(QStringLiteral("(session handed over)")).size(); }
    void clear() { m_lines.clear(); }

private:
    // Keeps the lines that begin with "login of" and passes all messages on to the earlier
    // handler, so the rest of the output is not lost.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && message.startsWith(QStringLiteral("login of")))
            s_current->m_lines << message;
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    static inline LoginLines* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// The menu's login hashes the password; the program it docks logs in with the menu's session
// and hashes nothing. A session that no longer proves anything (the password was set again
// after the menu's login) leaves the program to log in with the password, as before.
TEST_F(MenuWindow, ADockedStartUpHashesThePasswordOnce)
{
    // Must exist before loginDirectly, or the menu's own password check would be missing from the
    // count.
    LoginLines logins;
    TMenuWindow window(menutest::libraryFolder());
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(window.loginDirectly(LoginSettings::demo()));
    ASSERT_TRUE(window.openProgram(QStringLiteral("KBiZelcu"))) << window.lastError().toStdString();
    // The one hash is the menu's login and the one handed-over session is the module's. A second
    // hash would mean that the module had logged in with the password again.
    EXPECT_EQ(logins.hashed(), 1);
    EXPECT_EQ(logins.handedOver(), 1);
    // The program has to be closed so that the next openProgram starts it afresh and logs in
    // again.
    ASSERT_TRUE(window.closeProgram());

    {
        // Opens the same database file beside the running servers and sets the password to the
        // value it already has. The demo login stays valid, but the menu's session no longer
        // proves it. The block closes this connection before the program starts.
        ServerConfig config;
        config.databaseUrl = QStringLiteral("sqlite:") + ServerConfig::defaultSqlitePath();
        Database database(config);
        ASSERT_TRUE(UserAdmin::setPassword(database, LoginSettings::demo().user, LoginSettings::demo().password));
    }
    // From here the counts cover the second opening alone. The menu does not log in again, so the
    // one hash expected now is the module's.
    logins.clear();
    ASSERT_TRUE(window.openProgram(QStringLiteral("KBiZelcu"))) << window.lastError().toStdString();
    EXPECT_EQ(logins.hashed(), 1);
    EXPECT_EQ(logins.handedOver(), 0);
    EXPECT_TRUE(window.programForm());
    window.close();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
}

TEST_F(MenuWindow, ProgramsOpenOnlyAfterTheLogin)
{
    TMenuWindow window(menutest::libraryFolder());
    // The answer is queued before the call, because the dialog appears while openProgram is still
    // running.
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(window.openProgram(QStringLiteral("KBiZelcu")));
    // Comparing the whole list also shows that there was one message and no second one.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Ingrese con su usuario antes de abrir un programa.")});
}

TEST_F(MenuWindow, ModuleThatCannotBeLoadedIsReported)
{
    // The login works without the library folder, so the failure below comes from loading the
    // module and not from the session.
    TMenuWindow window(QStringLiteral("/nonexistent"));
    ASSERT_TRUE(window.loginDirectly(LoginSettings::demo()));
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(window.openProgram(QStringLiteral("KBiZelcu")));
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("Educación No Formal"));
    // The test compares the beginning with the full path tried; what follows is left open because
    // the loader's own reason differs between systems.
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith(QStringLiteral("No fue posible cargar el programa /nonexistent/libKBiZelcu.so")))
        << dialogs.calls()[0].text.toStdString();
    EXPECT_FALSE(window.isProgramOpen());
    // A start that failed leaves no launch text behind.
    EXPECT_EQ(TLaunchHandOff::registryText(), QString());
}

TEST_F(MenuWindow, UnknownProgramIsRefused)
{
    TMenuWindow window(menutest::libraryFolder());
    // Logged in first, so that the refusal is about the program's name and not about the missing
    // login.
    ASSERT_TRUE(window.loginDirectly(LoginSettings::demo()));
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(window.openProgram(QStringLiteral("KNmContr")));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("El programa KNmContr no está en el menú.")});
}

// Sesión -> "Cambiar de usuario..." and the program opened again: what the new user inserts
// and edits (the course record and its proposed profile row) is stamped with their name,
// though the first user had the records on screen.
TEST_F(MenuWindow, StampsNameTheUserOfTheSessionAfterAUserChange)
{
    MessageBoxWatch boxes;
    TMenuWindow window(menutest::libraryFolder());
    window.resize(1000, 700);
    window.show();
    // The first user has to differ from the one who makes the change later; with the same name in
    // both sessions a stale stamp could not be told from a right one.
    LoginSettings first = LoginSettings::demo();
    first.user = QStringLiteral("CONSULTA");
    first.password = QStringLiteral("consulta");
    ASSERT_TRUE(window.loginDirectly(first));
    // The values typed later are taken from stored rows that fit together: an employee with a
    // matching contract, a modality, and then a course stored under that same modality.
    const QVariant employee = testsupport::embeddedValue(QStringLiteral(
        "SELECT MIN(C.COD_EMPL) FROM NM_CONTR C, BI_EMPLE E WHERE C.COD_EMPR = 1 AND C.IND_ACTI = 'A' "
        "AND E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL"));
    const QString modality = testsupport::embeddedValue(QStringLiteral("SELECT MIN(COD_MODI) FROM BI_DMODA WHERE COD_EMPR = 1 AND TIP_EDUC = 'N' "
                                                      "AND COD_REQU IS NOT NULL AND COD_ESPE IS NOT NULL")).toString();
    const QString course = testsupport::embeddedValue(QStringLiteral("SELECT MIN(COD_PROF) FROM BI_DMODA WHERE COD_EMPR = 1 AND TIP_EDUC = 'N' "
                                                    "AND COD_MODI = ? AND COD_REQU IS NOT NULL AND COD_ESPE IS NOT NULL"),
                                     {modality}).toString();
    ASSERT_TRUE(employee.isValid() && !modality.isEmpty() && !course.isEmpty());
    // The highest number so far, or 0 when the table has no row for the company. The number found
    // after the insert has to be greater.
    const int before = testsupport::embeddedValue(QStringLiteral("SELECT COALESCE(MAX(RMT_ZELC), 0) FROM BI_ZELCU WHERE COD_EMPR = 1")).toInt();

    QAction* open = window.findChild<QAction*>(QStringLiteral("ActKBiZelcu"));
    ASSERT_NE(open, nullptr);
    // The first user asks for the records (query by example, no condition) and looks at them.
    open->trigger();
    ASSERT_TRUE(window.programForm()) << window.lastError().toStdString();
    // Set up before the click, because the click opens a modal dialog and does not return until
    // that closes. The timer fires inside the dialog's own event loop and presses its button.
    QTimer::singleShot(0, [] {
        QWidget* qbe = QApplication::activeModalWidget();
        ASSERT_TRUE(qbe && qbe->objectName() == QStringLiteral("KQBE"));
        QTest::mouseClick(qbe->findChild<QAbstractButton*>(QStringLiteral("BtnAceptar")), Qt::LeftButton);
    });
    auto* ask = window.programForm()->findChild<QAbstractButton*>(QStringLiteral("DBQbe1"));
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask, Qt::LeftButton);
    // Drawing the form makes it fetch and show its records, so the first user really has had them
    // on screen.
    window.programForm()->grab();
    auto* grid = window.programForm()->findChild<QAbstractItemView*>(QStringLiteral("DBGFrm"));
    ASSERT_TRUE(grid && grid->model());
    EXPECT_GT(grid->model()->rowCount(), 0);
    EXPECT_FALSE(window.programForm()->findChild<QLineEdit*>(QStringLiteral("DBEfec_inic"))->text().isEmpty());

    // Fills in the login dialog in the same way: the timer is queued first and runs once the menu
    // action below has opened the dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("EdtUsuario"))->setText(QStringLiteral("TARVEL"));
        dialog->findChild<QLineEdit*>(QStringLiteral("EdtClave"))->setText(QStringLiteral("tarvel"));
        dialog->findChild<QLineEdit*>(QStringLiteral("EdtEmpresa"))->setText(QStringLiteral("1"));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("BtnIngresar")), Qt::LeftButton);
    });
    QAction* change = menuAction(window, QStringLiteral("Cambiar de &usuario..."));
    ASSERT_NE(change, nullptr);
    change->trigger();
    // The user change must have closed the first user's program, so the form and its fields are
    // looked up again after reopening.
    EXPECT_FALSE(window.isProgramOpen());
    open->trigger();
    QWidget* form = window.programForm();
    ASSERT_TRUE(form) << window.lastError().toStdString();

    QWidget* navigator = form->findChild<QWidget*>(QStringLiteral("KNvgdrFrm"));
    ASSERT_NE(navigator, nullptr);
    // An ASSERT inside the lambda leaves just the lambda; the failure is recorded and the test
    // goes on. The check for an enabled button matters because a click on a disabled one does
    // nothing.
    auto click = [&](const char* name) {
        auto* b = navigator->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // Types key by key instead of calling setText, so the form handles the input as it would a
    // user's. selectAll makes the typing replace what was there, and Return completes the field.
    auto type = [&](const char* name, const QString& text) {
        auto* e = form->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    };
    // The count of the status line before the insert.
    auto* count = form->findChild<QLabel*>(QStringLiteral("Panel4"));
    ASSERT_NE(count, nullptr);
    const int shown = count->text().toInt();
    click("nav_insert");
    type("DBEcod_empl", QString::number(employee.toLongLong()));
    type("DBEmod_acad", modality);
    // Typed after the modality, since the course was chosen among those stored under it.
    type("DBECOD_PROF", course);
    // Day first, so 4 March 2024 is typed as 04/03/2024.
    type("DBEfec_inic", QDate(2024, 3, 4).toString(QStringLiteral("dd/MM/yyyy")));
    type("DBEnom_inst", QStringLiteral("Instituto de prueba"));
    click("nav_post");
    EXPECT_EQ(boxes.texts, QStringList());
    // The count has to rise by exactly one on posting, from 12 to 13 for example, without the
    // records being asked for again.
    EXPECT_EQ(count->text(), QString::number(shown + 1)) << "the record posted is counted";
    // Nothing else inserts here, so the highest number now belongs to the record just posted.
    const int number = testsupport::embeddedValue(QStringLiteral("SELECT MAX(RMT_ZELC) FROM BI_ZELCU WHERE COD_EMPR = 1")).toInt();
    ASSERT_GT(number, before);
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT ACT_USUA FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = ?"), {number}).toString(),
              QStringLiteral("TARVEL"));

    // The posted record is still the current one, so typing into it and posting again turns the
    // insert into an edit of the same row.
    type("DBEnom_inst", QStringLiteral("Instituto revisado"));
    click("nav_post");
    EXPECT_EQ(boxes.texts, QStringList());

    // The order follows the question marks in the statements below: first RMT_ZELC, then COD_EMPL.
    const QVariantList key{number, employee};
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT NOM_INST FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = ? AND COD_EMPL = ?"), key)
                  .toString(),
              QStringLiteral("Instituto revisado"));
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT ACT_USUA FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = ? AND COD_EMPL = ?"), key)
                  .toString(),
              QStringLiteral("TARVEL"));
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT ACT_ESTA FROM BI_ZELCU WHERE COD_EMPR = 1 AND RMT_ZELC = ? AND COD_EMPL = ?"), key)
                  .toString(),
              QStringLiteral("M"));
    // At least one profile row must exist, or the next check, which looks for zero rows with a
    // wrong name, would pass on an empty result.
    EXPECT_GT(testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_DTPNF WHERE COD_EMPR = 1 AND RMT_ZELC = ? AND COD_EMPL = ?"), key).toInt(), 0);
    // NULL has to be asked for separately, because in SQL a comparison of NULL with <> is not true
    // and an unstamped row would slip through.
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_DTPNF WHERE COD_EMPR = 1 AND RMT_ZELC = ? AND COD_EMPL = ? "
                                       "AND (ACT_USUA IS NULL OR ACT_USUA <> 'TARVEL')"),
                        key)
                  .toInt(),
              0);
    window.closeProgram();
}


// The module's question about a record being typed, answered with a click on one of its
// buttons; the texts of the boxes are kept.
class AnswerBoxes {
public:
    // Answers are used in the order given, one for each message box, and "Aceptar" is pressed once
    // the list has run out. The timer keeps ticking while a modal box is open, which lets it
    // answer a box that blocks the test's own code.
    explicit AnswerBoxes(QStringList answers) : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null for other modal windows, such as the login dialog or the query
            // form, so those are left alone.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool())
                return;
            // Marks the box before the click, so that a later tick that still finds it open does
            // not use up the answer meant for the next one.
            box->setProperty("answered", true);
            texts << box->text();
            const QString answer = m_answers.isEmpty() ? QStringLiteral("Aceptar") : m_answers.takeFirst();
            for (QAbstractButton* b : box->buttons()) {
                // The button's text is compared with its &, so the answers are written "&No" and
                // "&Sí".
                if (b->text() == answer) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            }
            ADD_FAILURE() << "no button " << answer.toStdString() << " in " << box->text().toStdString();
            // Closes the box even though the answer failed; otherwise the test would wait in it
            // without end.
            box->reject();
        });
        m_timer.start(50);
    }
    QStringList texts;

private:
    QStringList m_answers;
    // Declared last and so destroyed first, which stops the ticks before the lists they use are
    // gone.
    QTimer m_timer;
};

// Takes the three ways out of a record being typed, one after the other: closing the program,
// closing the window and changing the user. The database is asked after each whether the text was
// stored.
TEST_F(MenuWindow, ARecordBeingTypedIsSavedDiscardedOrKeptAsTheUserAnswers)
{
    const QString question = QStringLiteral("Desea Guardar los Cambios del Registro ?");
    // The order must match the steps below: the first question is cancelled, the second discards
    // the change and the third saves it.
    AnswerBoxes boxes({QStringLiteral("Cancelar"), QStringLiteral("&No"), QStringLiteral("&Sí")});
    TMenuWindow window(menutest::libraryFolder());
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(window.loginDirectly(LoginSettings::demo()));
    QAction* open = window.findChild<QAction*>(QStringLiteral("ActKBiZelcu"));
    ASSERT_NE(open, nullptr);

    // Opens the program, asks for every record and types into the institution of the first.
    QString stored;
    // Returns the field, or null after recording a failure. It uses EXPECT because the ASSERT
    // macros cannot be used in a function that returns a value.
    const auto openAndType = [&](const QString& typed) -> QLineEdit* {
        if (!window.isProgramOpen())
            open->trigger();
        QWidget* form = window.programForm();
        EXPECT_TRUE(form) << window.lastError().toStdString();
        if (!form)
            return nullptr;
        QTimer::singleShot(0, [] {
            QWidget* qbe = QApplication::activeModalWidget();
            ASSERT_TRUE(qbe && qbe->objectName() == QStringLiteral("KQBE"));
            QTest::mouseClick(qbe->findChild<QAbstractButton*>(QStringLiteral("BtnAceptar")), Qt::LeftButton);
        });
        QTest::mouseClick(form->findChild<QAbstractButton*>(QStringLiteral("DBQbe1")), Qt::LeftButton);
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("DBEnom_inst"));
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return nullptr;
        // Remembers the text before it is replaced, so that the last line of the test can put it
        // back.
        stored = edit->text();
        QTest::mouseClick(edit, Qt::LeftButton);
        // Selects all, so the typing replaces the old text. No Return and no post follow, which
        // leaves the record unsaved and brings up the question.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        return edit;
    };
    // Counts the rows with exactly this text: 0 while the change lives in the form alone, 1 once
    // it has been saved.
    const auto savedAs = [](const QString& typed) {
        return testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE NOM_INST = ?"), {typed}).toInt();
    };

    // "Cerrar programa", and the user stays on the record.
    const QString kept = QStringLiteral("INSTITUTO QUE SE QUEDA");
    QLineEdit* edit = openAndType(kept);
    ASSERT_NE(edit, nullptr);
    // trigger() returns after the question has been answered, so the results can be checked
    // straight away.
    window.findChild<QAction*>(QStringLiteral("ActCerrarPrograma"))->trigger();
    EXPECT_EQ(boxes.texts, QStringList{question});
    ASSERT_TRUE(window.isProgramOpen());
    EXPECT_EQ(edit->text(), kept);
    EXPECT_EQ(savedAs(kept), 0);

    // The menu window closes: the change is discarded and the program goes.
    QPointer<QWidget> form = window.programForm();
    // Nothing is typed again: the record kept in the step before is still unsaved, and that is
    // what raises the second question.
    EXPECT_TRUE(window.close());
    EXPECT_EQ(boxes.texts, (QStringList{question, question}));
    EXPECT_FALSE(window.isProgramOpen());
    EXPECT_FALSE(form);
    EXPECT_EQ(savedAs(kept), 0);

    // A user change: the record is saved first; the login that follows is cancelled.
    window.show();
    const QString saved = QStringLiteral("INSTITUTO GUARDADO AL CAMBIAR");
    ASSERT_NE(openAndType(saved), nullptr);
    // The question about the record comes before the login dialog, so a single shot could meet the
    // wrong window. This timer repeats until the active dialog is DlgLogin.
    QTimer loginWatch;
    QObject::connect(&loginWatch, &QTimer::timeout, [&loginWatch] {
        auto* login = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (login && login->objectName() == QStringLiteral("DlgLogin")) {
            // Stopped before the click, so that no further tick presses the button again.
            loginWatch.stop();
            QTest::mouseClick(login->findChild<QAbstractButton*>(QStringLiteral("BtnCancelar")), Qt::LeftButton);
        }
    });
    loginWatch.start(50);
    menuAction(window, QStringLiteral("Cambiar de &usuario..."))->trigger();
    EXPECT_EQ(boxes.texts, (QStringList{question, question, question}));
    // The program was closed before the login was asked for, and cancelling that login does not
    // bring it back.
    EXPECT_FALSE(window.isProgramOpen());
    EXPECT_EQ(savedAs(saved), 1);
    // Puts the old institution back, because the tests of this program share one demo database.
    testsupport::embeddedValue(QStringLiteral("UPDATE BI_ZELCU SET NOM_INST = ? WHERE NOM_INST = ?"), {stored, saved});
}

} // namespace

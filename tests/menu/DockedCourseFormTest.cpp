// The course records program docked in the menu, driven as a clerk drives it: the keyboard
// reaches the lookups, the calendar and the division picker, Esc takes back what was typed
// in a box, the profile grid's cell editor closes cleanly on a post, "Ayuda" opens the
// help page the program installed, an alert saved with "Correo" on reaches its mailbox, and
// the mail button's composer mails the current selection.
#include "MenuEnvironment.h"
#include "MessageBoxWatch.h"

#include "menu/host/TMenuWindow.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/SuitePaths.h"
#include "support/EmbeddedDatabase.h"
#include "support/GridTitles.h"
#include "support/SmtpTestServer.h"
#include "support/XlsxSheet.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QStyle>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The Qt warnings of the whole process (the module's included) while it lives.
class WarningRecorder {
public:
    // The static pointer is set before the handler is installed, so a message that arrives at once
    // finds its recorder. There is a single pointer, so recorders must not overlap in time.
    WarningRecorder()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningRecorder::handle);
    }
    // The old handler goes back first; only then is the pointer cleared, so the recorder's handler
    // is no longer in use by the time it has no recorder.
    ~WarningRecorder()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Plain, case-sensitive substring match; an empty list means no such warning was recorded.
    QStringList matching(const QString& part) const { return m_warnings.filter(part); }

private:
    // Static because Qt takes a bare function pointer, which cannot carry an object; s_current
    // leads back to the recorder.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && type == QtWarningMsg)
            s_current->m_warnings << message;
        // Messages of any type still go on to the handler that was there before, so recording
        // hides nothing from the test's output.
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    static inline WarningRecorder* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_warnings;
};


// Runs what a test does in the modal window that opens next, and tells what it found there.
class NextModal {
public:
    // Create it right before the click or key that opens the window. Opening a modal window blocks
    // the caller, so the zero timer fires inside that window's own event loop, and by the time the
    // caller goes on the window has been dealt with. The timer keeps a pointer to this object, so
    // it must live until then.
    explicit NextModal(std::function<void(QDialog*)> act)
    {
        QTimer::singleShot(0, [this, act = std::move(act)] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // No modal window is up: `seen` stays empty, which a test can use to show that nothing
            // opened.
            if (!dialog)
                return;
            // Noted before `act` runs, since that may close the window.
            seen = dialog->objectName();
            title = dialog->windowTitle();
            act(dialog);
            // A window that `act` left open would block the test for good, so it is dismissed
            // here.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    QString seen;
    QString title;
};

// Each test gets its own menu window, logged in with the demo settings, with the program docked in
// it. The helpers find controls of the program's form by object name and work mostly through mouse
// and key events, so the tests cover the same path as a clerk's hands.
class DockedCourseForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { menutest::useTestFolders(); }

    void SetUp() override
    {
        window = std::make_unique<TMenuWindow>(menutest::libraryFolder());
        // A fixed size gives the layout the same room in each test; the small-screen test shrinks
        // it on purpose.
        window->resize(1100, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(window->loginDirectly(LoginSettings::demo())) << window->lastError().toStdString();
        openProgram();
    }
    // Tests also call this after closeProgram to start the program again. An ASSERT in here leaves
    // just this function, but when SetUp is the caller, googletest does not run the test body
    // after a fatal failure.
    void openProgram()
    {
        ASSERT_TRUE(window->openProgram(QStringLiteral("KBiZelcu"))) << window->lastError().toStdString();
        // Fetched anew at each opening, because an earlier form belongs to a program that has been
        // closed.
        form = window->programForm();
        ASSERT_TRUE(form);
        // Keys go to the active window: the menu, with the program docked in it.
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // A form with a window of its own would fail here: being docked means its top-level window
        // is the menu.
        ASSERT_EQ(form->window(), window.get());
    }
    // The program is closed before the window that hosts it is destroyed. The pointer is tested
    // because SetUp may have stopped before it created the window.
    void TearDown() override
    {
        if (window)
            window->closeProgram();
        window.reset();
    }

    // Searches all descendants of the form. A missing control or one of another type records a
    // failure with its name and gives null, but does not end the test, so a caller that cannot go
    // on without it asserts for itself.
    template <typename T = QWidget>
    T* child(const char* name) const
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* navigator, const char* button)
    {
        auto* b = child<QWidget>(navigator)->findChild<QAbstractButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        // A click on a disabled button does nothing, and the test would fail later at a place that
        // says less.
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void focus(QWidget* w)
    {
        // A window that opened and closed took the activation with it.
        QApplication::setActiveWindow(window.get());
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Handlers that ran on the focus change may have moved it on; keys sent afterwards would
        // then reach the wrong box.
        ASSERT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
    }
    // Replaces the box's content as a clerk would: select all, type over it, and press Enter,
    // which writes the value to the record.
    void type(const char* name, const QString& text)
    {
        auto* e = child<QLineEdit>(name);
        ASSERT_NE(e, nullptr);
        focus(e);
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Switches the page directly rather than by a click, and lets the pending events run so that
    // the controls of the page are shown before they are used.
    void showTab(const char* page)
    {
        auto* tabs = child<QTabWidget>("PgCtrlFrm");
        tabs->setCurrentWidget(child<QWidget>(page));
        QApplication::processEvents();
    }
    QString focusName() const
    {
        const QWidget* w = QApplication::focusWidget();
        // With no focus at all the comparison fails with a readable text instead of an empty one.
        return w ? w->objectName() : QStringLiteral("<none>");
    }

    // A new course record of company 1 for an employee with a contract, a modality and a
    // course that propose a profile row; posted through the navigator.
    QVariantList insertRecord()
    {
        // The values come from the demo data instead of constants, and MIN makes the same choice
        // each time while the data stay the same.
        const QVariant employee = testsupport::embeddedValue(QStringLiteral(
            "SELECT MIN(C.COD_EMPL) FROM NM_CONTR C, BI_EMPLE E WHERE C.COD_EMPR = 1 AND C.IND_ACTI = 'A' "
            "AND E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL"));
        const QString modality = testsupport::embeddedValue(QStringLiteral(
            "SELECT MIN(COD_MODI) FROM BI_DMODA WHERE COD_EMPR = 1 AND TIP_EDUC = 'N' "
            "AND COD_REQU IS NOT NULL AND COD_ESPE IS NOT NULL")).toString();
        // Looked up under the modality just found, so the two occur together in one row. The
        // columns that must not be null are the ones the proposed profile row needs; without that
        // row the profile tests have nothing to work on.
        const QString course = testsupport::embeddedValue(QStringLiteral(
            "SELECT MIN(COD_PROF) FROM BI_DMODA WHERE COD_EMPR = 1 AND TIP_EDUC = 'N' "
            "AND COD_MODI = ? AND COD_REQU IS NOT NULL AND COD_ESPE IS NOT NULL"), {modality}).toString();
        EXPECT_TRUE(employee.isValid() && !modality.isEmpty() && !course.isEmpty());
        click("KNvgdrFrm", "nav_insert");
        type("DBEcod_empl", QString::number(employee.toLongLong()));
        type("DBEmod_acad", modality);
        type("DBECOD_PROF", course);
        // Day first, as the box expects: 4 March 2024 is typed as 04/03/2024.
        type("DBEfec_inic", QDate(2024, 3, 4).toString(QStringLiteral("dd/MM/yyyy")));
        type("DBEnom_inst", QStringLiteral("Instituto del teclado"));
        click("KNvgdrFrm", "nav_post");
        // The highest number of this employee is taken as the record just posted.
        const QVariant number = testsupport::embeddedValue(
            QStringLiteral("SELECT MAX(RMT_ZELC) FROM BI_ZELCU WHERE COD_EMPR = 1 AND COD_EMPL = ?"), {employee});
        // Number first, then employee: a caller passes the list on as the values of a query whose
        // marks stand in that order.
        return {number, employee};
    }

    std::unique_ptr<TMenuWindow> window;
    // Turns null by itself when the closing program destroys the form, so it does not dangle
    // between two openings.
    QPointer<QWidget> form;
};

// ---------------------------------------------------------------------------------------
// Keyboard.

// On an 800 x 560 screen the docked form is narrower than at its design size: the tool bar's
// controls keep their places side by side instead of squeezing over each other.
TEST_F(DockedCourseForm, ToolBarControlsDoNotOverlapOnASmallScreen)
{
    window->resize(800, 560);
    QApplication::processEvents();
    // Makes sure that the form really shrank; at its larger size the checks below would prove
    // nothing.
    ASSERT_LE(form->width(), 800);
    QWidget* bar = form->findChild<QWidget*>(QStringLiteral("PnlMenu"));
    ASSERT_NE(bar, nullptr);
    QList<QWidget*> controls;
    // Direct children only, since a control's inner widgets lie on top of it and would count as
    // overlaps.
    for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            controls << w;
    // Guards the loops below, which would pass without checking anything if the bar were empty.
    ASSERT_GT(controls.size(), 10);
    for (int i = 0; i < controls.size(); ++i) {
        // Qt's right() is left + width - 1: a control at 700 that is 100 wide gives 799, which
        // fits a bar of 800.
        EXPECT_LE(controls[i]->geometry().right(), bar->width()) << controls[i]->objectName().toStdString();
        // Starting at i + 1 compares each pair once and no control with itself.
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " and " << controls[j]->objectName().toStdString();
    }
}

// The host's status line and title follow the company chosen in the program's selector, and
// go back to the login's when the program closes, or when its form goes away by itself.
TEST_F(DockedCourseForm, HostFollowsTheProgramsCompanyAndItsClosing)
{
    EXPECT_TRUE(window->sessionText().contains(QStringLiteral("Empresa: 1 Industrias Andinas S.A.S.")))
        << window->sessionText().toStdString();
    auto* companies = child<QComboBox>("cmbEmpresa");
    ASSERT_NE(companies, nullptr);
    const QString name = QString::fromUtf8("Servicios del Pacífico Cía. Ltda.");
    companies->setFocus();
    // Walks down the list until the name shows, at most ten steps, so a company that is missing
    // ends in the assertion below and not in an endless loop.
    for (int i = 0; i < 10 && !companies->currentText().contains(name); ++i)
        QTest::keyClick(companies, Qt::Key_Down);
    ASSERT_TRUE(companies->currentText().contains(name)) << companies->currentText().toStdString();
    // The host may learn of the change later through the event loop, hence the wait of up to three
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->sessionText().contains(QStringLiteral("Empresa: 2 ") + name); }, 3000))
        << window->sessionText().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(name)) << window->windowTitle().toStdString();

    window->closeProgram();
    // After closeProgram the login's company has to be back at once; no wait is allowed for here.
    EXPECT_TRUE(window->sessionText().contains(QStringLiteral("Empresa: 1 Industrias Andinas S.A.S.")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TARVEL HCM"));

    openProgram();
    // The other way out: the form closes itself without the host having asked, so the host needs
    // some time to notice.
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isProgramOpen(); }, 3000)) << "the host noticed the form closing";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TARVEL HCM"));
}

// Docked in the menu, with the menu's font and once the profile rows are open, every title
// of both grids shows whole.
TEST_F(DockedCourseForm, GridTitlesShowWholeDocked)
{
    MessageBoxWatch boxes;
    insertRecord();
    showTab("TbShPerfiles");
    // The profile grid must hold rows before its titles are measured, since the test is about the
    // layout with rows in it.
    ASSERT_GT(child<QAbstractItemView>("DBGPerfiles")->model()->rowCount(), 0);
    for (const char* name : {"DBGFrm", "DBGPerfiles"}) {
        SCOPED_TRACE(name);
        auto* grid = child<QTableView>(name);
        ASSERT_NE(grid, nullptr);
        testsupport::expectTitlesShowWhole(grid);
    }
}

// A company chosen in the selector empties the course records; the profile rows of the
// record shown before go with them.
TEST_F(DockedCourseForm, AnotherCompanyLeavesNoProfileRowsOfTheRecordBefore)
{
    MessageBoxWatch boxes;
    insertRecord();
    showTab("TbShPerfiles");
    auto* profiles = child<QAbstractItemView>("DBGPerfiles");
    // Without rows at the start, the count of zero at the end would say nothing.
    ASSERT_GT(profiles->model()->rowCount(), 0);
    auto* companies = child<QComboBox>("cmbEmpresa");
    const QString name = QString::fromUtf8("Servicios del Pacífico Cía. Ltda.");
    companies->setFocus();
    for (int i = 0; i < 10 && !companies->currentText().contains(name); ++i)
        QTest::keyClick(companies, Qt::Key_Down);
    ASSERT_TRUE(companies->currentText().contains(name));
    QApplication::processEvents();
    // Both grids must be empty, the course records as well as the profile rows that hang on them,
    // and the change must not bring up a message box.
    EXPECT_EQ(child<QAbstractItemView>("DBGFrm")->model()->rowCount(), 0);
    EXPECT_EQ(profiles->model()->rowCount(), 0);
    EXPECT_EQ(boxes.texts, QStringList());
}

TEST_F(DockedCourseForm, TabReachesThePickersAndSkipsTheNames)
{
    MessageBoxWatch boxes;
    click("KNvgdrFrm", "nav_insert");
    showTab("TbShBasicos");

    // Each code box, then its picker; the names the program fills are left out.
    const QList<QStringList> chains{
        {"DBEcod_empl", "KPFldCod_empl"},
        {"DBEmod_acad", "KPField2", "DBECOD_PROF", "KPField1", "DBEnom_curs"},
        {"DBEfec_inic", "KsFecha1", "DBEfec_term", "KsFecha2"},
    };
    for (const QStringList& chain : chains) {
        // The array made by toLatin1 lives until the whole statement ends, so the pointer stays
        // valid through both calls.
        focus(child<QWidget>(chain.first().toLatin1().constData()));
        for (qsizetype i = 1; i < chain.size(); ++i) {
            // The key goes to whatever has the focus, so after a wrong step the chain continues
            // from where Tab really landed. The check is not fatal and the later steps are
            // reported too.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(focusName(), chain[i]) << "after " << chain[i - 1].toStdString();
        }
    }
    // From the picker of the identification, Tab passes over the three names.
    focus(child<QWidget>("KPFldCod_empl"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (const char* name : {"DBEDtfNomEmpl", "DBEDtfApeEmpl", "DBEDtfCodInte"})
        EXPECT_NE(focusName(), QString::fromLatin1(name));
    // Backwards too.
    focus(child<QWidget>("DBECOD_PROF"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focusName(), QStringLiteral("KPField2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focusName(), QStringLiteral("DBEmod_acad"));

    showTab("TbShAdicionales");
    focus(child<QWidget>("DBELOC_CURS"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("KsDivPol1"));
    // A name box still takes a click, to copy its text.
    QTest::mouseClick(child<QWidget>("DBEDtfPaisCurso"), Qt::LeftButton);
    // These boxes are left out of the Tab order, yet they must accept the focus from the mouse.
    EXPECT_EQ(focusName(), QStringLiteral("DBEDtfPaisCurso"));
    // Drops the new record unsaved, so this test leaves no row for the others.
    click("KNvgdrFrm", "nav_cancel");
    EXPECT_EQ(boxes.texts, QStringList());
}

TEST_F(DockedCourseForm, KeysOnTheBoxesOpenTheirPickers)
{
    MessageBoxWatch boxes;
    click("KNvgdrFrm", "nav_insert");
    showTab("TbShBasicos");
    for (const char* box : {"DBEcod_empl", "DBEmod_acad", "DBECOD_PROF", "DBEfec_inic", "DBEfec_term"})
        EXPECT_TRUE(child<QWidget>(box)->toolTip().endsWith(QStringLiteral("(F2 o Alt+Abajo)")))
            << box << ": " << child<QWidget>(box)->toolTip().toStdString();
    // The key hint is added to a tool tip and does not replace it: one box has the short text
    // before it, the other a text of its own.
    EXPECT_EQ(child<QWidget>("DBEmod_acad")->toolTip(), QStringLiteral("Lupa (F2 o Alt+Abajo)"));
    EXPECT_EQ(child<QWidget>("DBEcod_empl")->toolTip(), QStringLiteral("Lupa de Ayuda Empleados (F2 o Alt+Abajo)"));

    struct Case {
        const char* box;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* tab;
        const char* window; // object name of the modal window
    };
    // Between them the rows try F2 and Alt+Down on each of the three kinds of picker: the lookup,
    // the calendar and the division picker.
    const Case cases[] = {
        {"DBEmod_acad", Qt::Key_F2, Qt::NoModifier, "TbShBasicos", "Captura"},
        {"DBECOD_PROF", Qt::Key_Down, Qt::AltModifier, "TbShBasicos", "Captura"},
        {"DBEcod_empl", Qt::Key_F2, Qt::NoModifier, "TbShBasicos", "Captura"},
        {"DBEfec_inic", Qt::Key_Down, Qt::AltModifier, "TbShBasicos", "TarvelDate"},
        {"DBEfec_term", Qt::Key_F2, Qt::NoModifier, "TbShBasicos", "TarvelDate"},
        {"DBEdto_curs", Qt::Key_F2, Qt::NoModifier, "TbShAdicionales", "FrmPolitica"},
        {"DBEpai_curs", Qt::Key_Down, Qt::AltModifier, "TbShAdicionales", "FrmPolitica"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        showTab(c.tab);
        auto* box = child<QLineEdit>(c.box);
        focus(box);
        // Armed before the key is sent, because the picker blocks inside keyClick. Escape closes
        // it, keyClick returns, and `seen` can be read.
        NextModal modal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        QTest::keyClick(box, c.key, c.modifiers);
        EXPECT_EQ(modal.seen, QString::fromLatin1(c.window));
    }
    // A plain Down is the box's own: nothing opens.
    NextModal none([](QDialog*) {});
    // The box still has the focus from the last case, the same box that Alt+Down opened a picker
    // on, so the missing modifier is what makes the difference.
    QTest::keyClick(child<QLineEdit>("DBEpai_curs"), Qt::Key_Down);
    // Lets the zero timer of `none` run while the object still exists, and gives a picker opened
    // by mistake the chance to be seen.
    QApplication::processEvents();
    EXPECT_EQ(none.seen, QString());
    click("KNvgdrFrm", "nav_cancel");
    EXPECT_EQ(boxes.texts, QStringList());
}

TEST_F(DockedCourseForm, LookupOpensInItsSearchAndTheArrowsMoveTheList)
{
    MessageBoxWatch boxes;
    const int modalities = testsupport::embeddedValue(
        QStringLiteral("SELECT COUNT(*) FROM BI_MODAC WHERE COD_EMPR = 1 AND TIP_EDUC = 'N'")).toInt();
    // The walk below reaches the third row, so there must be at least three.
    ASSERT_GE(modalities, 3);
    // The second code in the order of the codes, which is the row the walk ends on.
    const QString second = testsupport::embeddedValue(QStringLiteral(
        "SELECT COD_MODI FROM BI_MODAC WHERE COD_EMPR = 1 AND TIP_EDUC = 'N' ORDER BY COD_MODI LIMIT 1 OFFSET 1")).toString();
    click("KNvgdrFrm", "nav_insert");
    showTab("TbShBasicos");
    auto* code = child<QLineEdit>("DBEmod_acad");
    focus(code);

    QString focusAtOpen;
    QList<int> rows;
    NextModal modal([&](QDialog* d) {
        // As the desktop activates a window that opens.
        QApplication::setActiveWindow(d);
        focusAtOpen = focusName();
        auto* list = d->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"));
        QWidget* search = QApplication::focusWidget();
        // The list should open with its first row current, so the first value recorded is 0.
        rows << list->currentIndex().row();
        QTest::keyClick(search, Qt::Key_Down);
        rows << list->currentIndex().row();
        QTest::keyClick(search, Qt::Key_Down);
        rows << list->currentIndex().row();
        QTest::keyClick(search, Qt::Key_Up);
        rows << list->currentIndex().row();
        // Jumps to the last row: with 12 modalities that is row 11.
        QTest::keyClick(search, Qt::Key_End, Qt::ControlModifier);
        rows << list->currentIndex().row();
        // The row after this key is not recorded. The Down that follows shows its effect: starting
        // from the first row it must land on 1, which it could not do from the end of a longer
        // list.
        QTest::keyClick(search, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(search, Qt::Key_Down);
        rows << list->currentIndex().row();
        // The search box kept the focus the whole time: the arrows move the list while typing
        // still goes to the search.
        EXPECT_EQ(QApplication::focusWidget(), search);
        QTest::keyClick(search, Qt::Key_Return);
    });
    QTest::keyClick(code, Qt::Key_F2);
    EXPECT_EQ(modal.seen, QStringLiteral("Captura"));
    EXPECT_EQ(focusAtOpen, QStringLiteral("edtBusqueda"));
    // Open 0, Down 1, Down 2, Up 1, Ctrl+End the last row, Ctrl+Home and Down 1.
    EXPECT_EQ(rows, (QList<int>{0, 1, 2, 1, modalities - 1, 1}));
    // Enter took the second row into the record.
    EXPECT_EQ(code->text(), second);
    // Taking a code from the lookup also fills in the name that belongs to it.
    EXPECT_FALSE(child<QLineEdit>("DBEDtfModalidad")->text().isEmpty());
    click("KNvgdrFrm", "nav_cancel");
    EXPECT_EQ(boxes.texts, QStringList());
}

TEST_F(DockedCourseForm, EscapeTakesBackWhatWasTypedInThatBoxOnly)
{
    MessageBoxWatch boxes;
    click("KNvgdrFrm", "nav_insert");
    struct Case {
        const char* box;
        const char* tab;
        QString kept;  // written to the record with Enter
        QString typed; // typed over it, then taken back with Esc
    };
    const QList<Case> cases{
        {"DBEnom_inst", "TbShBasicos", QStringLiteral("INSTITUTO"), QStringLiteral("OTRO INSTITUTO")},
        {"DBEnum_hora", "TbShBasicos", QStringLiteral("40"), QStringLiteral("12")},
        {"DBEfec_inic", "TbShBasicos", QStringLiteral("04/03/2024"), QStringLiteral("05/06/2024")},
        {"DBEval_curs", "TbShAdicionales", QStringLiteral("1500"), QStringLiteral("900")},
    };
    // All boxes are written first, so that in the second round each Esc could do harm to values
    // that are already in the record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        showTab(c.tab);
        type(c.box, c.kept);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        showTab(c.tab);
        auto* box = child<QLineEdit>(c.box);
        focus(box);
        // Read from the box instead of taken from `kept`, so the check does not depend on how a
        // box displays its value.
        const QString before = box->text();
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        // Makes sure that the typing arrived; otherwise Esc would have nothing to take back and
        // the next check would pass for nothing.
        EXPECT_NE(box->text(), before);
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(box->text(), before);
        // The other boxes keep what was written to them.
        for (const Case& other : cases) {
            // The strings are compared by content, as they are C strings. For the other boxes it
            // is enough that they did not become empty.
            if (qstrcmp(other.box, c.box) != 0) {
                EXPECT_NE(child<QLineEdit>(other.box)->text(), QString()) << other.box;
            }
        }
    }
    // The record is still being inserted: Esc in a box is not the navigator's cancel.
    EXPECT_TRUE(child<QWidget>("KNvgdrFrm")->findChild<QAbstractButton*>(QStringLiteral("nav_post"))->isEnabled());
    click("KNvgdrFrm", "nav_cancel");
    EXPECT_EQ(boxes.texts, QStringList());
}

// ---------------------------------------------------------------------------------------
// The profile grid's cell editor.

TEST_F(DockedCourseForm, ProfileCellEditorClosesOnPostWithoutQtWarnings)
{
    MessageBoxWatch boxes;
    const QVariantList key = insertRecord();
    ASSERT_EQ(boxes.texts, QStringList());
    showTab("TbShPerfiles");
    auto* grid = child<QAbstractItemView>("DBGPerfiles");
    ASSERT_GT(grid->model()->rowCount(), 0);
    // Opens the editor of a cell in the first row: the click makes the cell current, the double
    // click starts editing. The cell is scrolled into view first, because a click outside the
    // viewport would not reach it. Gives null if no editor opened.
    const auto openEditor = [grid](int column) {
        const QModelIndex cell = grid->model()->index(0, column);
        grid->scrollTo(cell);
        const QPoint at = grid->visualRect(cell).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        return grid->indexWidget(cell);
    };

    // Starts after the record was inserted, so warnings from the insert do not count, and stays
    // until the program has closed.
    WarningRecorder warnings;
    struct Case {
        const char* label;
        int column;
        QString typed; // typed into the editor before the post; empty: nothing
    };
    // -1 when the grid has fewer than two columns; the assertion below then stops the test before
    // that index is used.
    const int requirement = grid->model()->columnCount() > 1 ? 1 : -1; // COD_REQU, with its button
    const int obtained = grid->model()->columnCount() - 1;             // PUN_OBTE, a plain cell
    ASSERT_GE(requirement, 0);
    const Case cases[] = {
        {"cell with a button", requirement, QString()},
        {"plain cell, typed score", obtained, QStringLiteral("7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QWidget* editor = openEditor(c.column);
        ASSERT_NE(editor, nullptr) << "no editor in column " << c.column;
        // The view may delete the editor when it closes, and the guarded pointer turns null then.
        // Deleted and merely hidden both count as closed.
        QPointer<QWidget> open(editor);
        if (!c.typed.isEmpty()) {
            QWidget* typing = QApplication::focusWidget();
            // In a cell with more than one control the focus sits on a child of the editor, so
            // both the editor and its descendants are accepted.
            ASSERT_TRUE(typing && (typing == editor || editor->isAncestorOf(typing)));
            // Selects the old score, so the typed one replaces it instead of being added to it.
            QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(typing, c.typed);
        }
        // Posted while the editor is still open: the post itself has to take over the typed text
        // and close the editor.
        click("KNvgdrPerfiles", "nav_post");
        QApplication::processEvents();
        EXPECT_TRUE(!open || !open->isVisible()) << "the editor stays open after the post";
        EXPECT_EQ(grid->indexWidget(grid->model()->index(0, c.column)), nullptr);
        if (!c.typed.isEmpty()) {
            // Compared by its start, so a display with decimals after the 7 is accepted too.
            const QString shown = grid->model()->index(0, c.column).data().toString();
            EXPECT_TRUE(shown.startsWith(c.typed)) << shown.toStdString();
        }
    }
    // Leaving the tab and the program afterwards stays quiet too.
    showTab("TbShBasicos");
    // Closed here and not left to TearDown, so that warnings raised while the form goes away are
    // counted as well.
    window->closeProgram();
    const QStringList foreign = warnings.matching(QStringLiteral("does not belong to this view"));
    EXPECT_TRUE(foreign.isEmpty()) << foreign.size() << " warnings, the first: " << foreign.value(0).toStdString();
    EXPECT_EQ(boxes.texts, QStringList());
    // Read from the table, not from the grid: the typed 7 was really saved. `key` supplies the
    // record number and the employee in the order of the marks.
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT MAX(PUN_OBTE) FROM BI_DTPNF WHERE COD_EMPR = 1 AND RMT_ZELC = ? "
                                                        "AND COD_EMPL = ?"),
                                         key)
                  .toInt(),
              7);
}

// ---------------------------------------------------------------------------------------
// Help.

TEST_F(DockedCourseForm, AyudaFromTheMenuOpensTheInstalledHelpPage)
{
    // The desktop's opener is a script that notes what it was asked to open.
    QTemporaryDir bin;
    const QString opened = bin.filePath(QStringLiteral("opened.txt"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // Only %1 is filled in by arg; the shell's %s and $1 stay as they are. The script appends its
    // first argument, one line per call, so a second call would show up in the file.
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(opened).toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The script's folder goes in front, so its xdg-open is found before the system's.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);

    // The program's start installed the page and named its folder in help.ini.
    const QString page = QDir(SuitePaths::home()).filePath(QStringLiteral("Ayudas/KBiZelcu.html"));
    ASSERT_TRUE(QFile::exists(page)) << page.toStdString();
    QFile ini(QDir(SuitePaths::home()).filePath(QStringLiteral("Version/help.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(ini.readAll()).contains(QStringLiteral("ServidorWeb=C:\\Tarvel")));

    // "?" -> "Ayuda", with the mouse.
    auto* bar = form->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    auto* help = form->findChild<QMenu*>(QStringLiteral("N1"));
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(help->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([help] { return help->isVisible(); }));
    QAction* ayuda = nullptr;
    QStringList shown;
    for (QAction* a : help->actions()) {
        if (a->isVisible() && !a->isSeparator())
            shown << a->text();
        // Picked by object name, while the visible texts are collected separately to check what
        // the clerk sees. Separators and hidden entries are not counted.
        if (a->objectName() == QLatin1String("Ayuda1"))
            ayuda = a;
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ayuda"), QStringLiteral("Acerca de TarveL")}));
    ASSERT_NE(ayuda, nullptr);
    MessageBoxWatch boxes;
    QTest::mouseClick(help, Qt::LeftButton, Qt::NoModifier, help->actionGeometry(ayuda).center());
    // The script is a process of its own, so its file appears some time after the click.
    const bool started = QTest::qWaitFor([&] { return QFile::exists(opened); }, 5000);
    // Put back before the assertion, which may leave the test; otherwise the later tests would
    // still look for programs in a deleted folder.
    qputenv("PATH", path);
    ASSERT_TRUE(started) << boxes.texts.join(u'|').toStdString();
    QFile record(opened);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // trimmed takes off the line break the script adds. The opener must get the absolute path.
    EXPECT_EQ(QString::fromUtf8(record.readAll()).trimmed(), QFileInfo(page).absoluteFilePath());
    EXPECT_EQ(boxes.texts, QStringList());

    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    for (const char* part : {"<title>Ayuda - Educación No Formal</title>", "Datos Básicos", "Datos Adicionales", "Perfiles",
                             "Verificación", "F2</kbd> o <kbd>Alt</kbd>", "Query By Example", "Nueva Consulta",
                             "Notas / Alertas", "Próximamente"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
}

TEST_F(DockedCourseForm, AMissingPageIsInstalledAgainAndAnOwnPageIsKept)
{
    const QString page = QDir(SuitePaths::home()).filePath(QStringLiteral("Ayudas/KBiZelcu.html"));
    ASSERT_TRUE(QFile::exists(page));
    // The page is put in place when the program starts, so the program has to be closed and opened
    // again to see what a start does.
    window->closeProgram();

    // A page of the administrator's own survives the next start.
    QFile own(page);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write("<html><body>Ayuda de la empresa</body></html>");
    own.close();
    openProgram();
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    // Byte for byte the same: an existing page is neither replaced nor added to.
    EXPECT_EQ(own.readAll(), QByteArray("<html><body>Ayuda de la empresa</body></html>"));
    own.close();
    window->closeProgram();

    // A removed page comes back at the next start.
    ASSERT_TRUE(QFile::remove(page));
    openProgram();
    ASSERT_TRUE(QFile::exists(page));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    // The administrator's page above has no such mark, so finding it shows that the program wrote
    // this one.
    EXPECT_TRUE(own.readAll().contains("<meta name=\"generator\" content=\"TarveL KBiZelcu\">"));
}

// ---------------------------------------------------------------------------------------
// Exports.

TEST_F(DockedCourseForm, ExcelButtonExportsTheChosenFieldsAndOpensTheWorkbook)
{
    // The program opens with no rows: the clerk types one first.
    insertRecord();
    QTemporaryDir bin;
    const QString opened = bin.filePath(QStringLiteral("opened.txt"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(opened).toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    // The blank in the name is deliberate: the whole path must reach the opener as one argument.
    const QString file = bin.filePath(QStringLiteral("cursos docked.xlsx"));

    // The dialogs as the clerk answers them: two fields by double-click, then the file name
    // typed into the save dialog.
    QStringList chosen;
    QStringList seen;
    // Polls for the dialogs, because the click on the Excel button may not return before they have
    // been answered.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Object name and class together identify a dialog, so one that stays open for a few more
        // ticks is not answered twice.
        if (!d || !d->isVisible() || seen.contains(d->objectName() + d->metaObject()->className()))
            return;
        // A dialog counts as answered only once its controls were there to answer it: a busy
        // machine may show the save dialog before it has built its file name field.
        if (d->objectName() == u"FrmExcelex") {
            seen << d->objectName() + d->metaObject()->className();
            auto* datos = d->findChild<QListWidget*>(QStringLiteral("LstCdgDatos"));
            auto* seleccion = d->findChild<QListWidget*>(QStringLiteral("LstCdgSeleccion"));
            // The third field, then the first.
            for (int row : {2, 0}) {
                // Row 2 is taken before row 0: if a chosen field leaves the list, the rows above
                // it keep their numbers. With fewer than three fields only the first is chosen.
                if (row >= datos->count())
                    continue;
                const QPoint at = datos->visualItemRect(datos->item(row)).center();
                QTest::mouseClick(datos->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseDClick(datos->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            }
            // What the dialog shows as chosen, in its order, becomes the expected title row, so
            // the test does not depend on the names of the fields.
            for (int i = 0; i < seleccion->count(); ++i)
                chosen << seleccion->item(i)->text();
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BitBtnAceptar")), Qt::LeftButton);
        } else if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            seen << d->objectName() + d->metaObject()->className();
            name->setFocus();
            // The save dialog may propose a name; with it selected, the typed path replaces it.
            name->selectAll();
            QTest::keyClicks(name, file);
            QTest::keyClick(name, Qt::Key_Return);
        }
    });
    answer.start();
    MessageBoxWatch boxes;
    auto* excel = child<QWidget>("SpExportaExcel");
    ASSERT_TRUE(excel->isEnabled());
    QTest::mouseClick(excel, Qt::LeftButton);
    const bool started = QTest::qWaitFor([&] { return QFile::exists(opened); }, 10000);
    answer.stop();
    // Restored before the assertions, so a failure does not leave the changed PATH to the tests
    // that follow.
    qputenv("PATH", path);
    ASSERT_TRUE(started) << seen.join(u',').toStdString() << " | " << boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(boxes.texts, QStringList());
    ASSERT_FALSE(chosen.isEmpty());
    QFile record(opened);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(record.readAll()).trimmed(), file);

    const XlsxSheet sheet = XlsxSheet::read(file);
    ASSERT_EQ(sheet.error.toStdString(), "");
    ASSERT_EQ(sheet.maxColumn, chosen.size());
    // Sheet rows and columns count from 1: the first chosen field stands in row 1, column 1.
    for (int c = 0; c < chosen.size(); ++c)
        EXPECT_EQ(sheet.cell(1, c + 1).value.toString().toStdString(), chosen[c].toStdString());
    auto* grid = child<QTableView>("DBGFrm");
    // Less the title row, the sheet must have as many rows as the grid.
    EXPECT_EQ(sheet.maxRow - 1, grid->model()->rowCount());
    // One of the two chosen fields may be empty in the typed record, but not both.
    EXPECT_FALSE(sheet.cell(2, 1).value.isNull() && sheet.cell(2, 2).value.isNull()) << "the typed record's values";
    // No partly written file may stay beside the workbook; hidden files are looked at too.
    EXPECT_EQ(QDir(bin.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace

// ---------------------------------------------------------------------------------------
// Alert mail.

namespace {

// The notes window's control of that name, found in the modal window that is open.
template <typename T = QWidget>
T* inNotes(QDialog* d, const char* name)
{
    T* w = d->findChild<T*>(QString::fromLatin1(name));
    // The failure names the control but does not stop the caller, which gets null.
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

// A clerk writes an alert in the form's notes window with the mouse and the keyboard, turns
// "Correo" on and saves: the alternate user's mailbox receives it through STARTTLS with the
// clerk's mailbox login.
TEST_F(DockedCourseForm, AlertSavedWithCorreoOnReachesTheAlternateUsersMailbox)
{
    SmtpTestServer server(SmtpTestServer::Mode::StartTls);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    QFile ini(SuitePaths::toLocal(QStringLiteral("C:\\TARVEL\\Version\\Textos.ini")));
    QByteArray before;
    // The old content is kept for the restore below. If the file cannot be opened, `before` stays
    // empty and the server's section becomes its whole content.
    if (ini.open(QIODevice::ReadOnly)) {
        before = ini.readAll();
        ini.close();
    }
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(before + "\n" + server.iniSection(true, true, false).toUtf8());
    ini.close();
    // embeddedValue runs updates too, its result being ignored here. The clerk's mailbox gets the
    // account the test server accepts, since the mail is sent with that login.
    testsupport::embeddedValue(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = ?, PAS_MBOX = ? WHERE COD_USUA = 'TARVEL'"),
                               {QLatin1String(SmtpTestServer::kUser), QLatin1String(SmtpTestServer::kPassword)});
    testsupport::embeddedValue(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = 'auditor@tarvel.test' WHERE COD_USUA = 'AUDITOR'"));
    // The other tests of this process keep the demo's settings and mailboxes.
    const auto restore = qScopeGuard([&] {
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(before);
            ini.close();
        }
        testsupport::embeddedValue(QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = NULL, USU_MBOX = LOWER(COD_USUA) || '@tarvel.localhost' "
                                                  "WHERE COD_USUA IN ('TARVEL', 'AUDITOR')"));
    });

    auto* notes = child<QAbstractButton>("NotasTarvel");
    ASSERT_NE(notes, nullptr);
    MessageBoxWatch boxes;
    // An ASSERT inside the lambda leaves only the lambda. This flag, set on its last line, tells
    // the test whether all the steps were carried out.
    bool driven = false;
    NextModal modal([&](QDialog* d) {
        ASSERT_EQ(d->objectName(), QStringLiteral("FrmNotas"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        auto* nav = inNotes(d, "DBNavNotas");
        QTest::mouseClick(nav->findChild<QAbstractButton*>(QStringLiteral("nav_insert")), Qt::LeftButton);
        auto* topic = inNotes<QLineEdit>(d, "EdtTema");
        QTest::mouseClick(topic, Qt::LeftButton);
        QTest::keyClicks(topic, QStringLiteral("Revision del curso"));
        auto* line = inNotes<QLineEdit>(d, "EdtNota1");
        QTest::mouseClick(line, Qt::LeftButton);
        QTest::keyClicks(line, QStringLiteral("Confirmar asistencia"));
        auto* alert = inNotes<QAbstractButton>(d, "ChkALE_NOTA");
        // Aimed 8 pixels from the left edge, at the box of the check mark: the widget may be wider
        // than the part that reacts to a click.
        QTest::mouseClick(alert, Qt::LeftButton, {}, QPoint(8, alert->height() / 2));
        auto* date = inNotes<QLineEdit>(d, "EdtFechaAlerta");
        QTest::mouseClick(date, Qt::LeftButton);
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("02/03/2026"));
        auto* alternate = inNotes<QComboBox>(d, "CmbUsuarioAlterno");
        const int auditor = alternate->findText(QStringLiteral("Auditor"), Qt::MatchStartsWith);
        ASSERT_GE(auditor, 0);
        alternate->setFocus(Qt::MouseFocusReason);
        // One key press per step towards the wanted user, up or down. The assertion at the end of
        // the loop stops it if a press changes nothing, which would otherwise repeat for ever.
        while (alternate->currentIndex() != auditor) {
            const int was = alternate->currentIndex();
            QTest::keyClick(alternate, alternate->currentIndex() < auditor ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_NE(alternate->currentIndex(), was);
        }
        auto* mail = inNotes<QAbstractButton>(d, "ChkCOR_ALER");
        // The mail option has to be available by now, with the alert on, its date typed and the
        // alternate user chosen.
        ASSERT_TRUE(mail->isEnabled());
        QTest::mouseClick(mail, Qt::LeftButton, {}, QPoint(8, mail->height() / 2));
        QTest::mouseClick(nav->findChild<QAbstractButton*>(QStringLiteral("nav_post")), Qt::LeftButton);
        driven = true;
    });
    // Returns once the notes window is closed; NextModal dismisses it after the post if it is
    // still open.
    QTest::mouseClick(notes, Qt::LeftButton);
    ASSERT_TRUE(driven);
    EXPECT_EQ(modal.seen, QStringLiteral("FrmNotas"));
    EXPECT_EQ(boxes.texts, QStringList());
    const auto got = server.waitForMessages(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].value(QLatin1String("subject")).toString(), QStringLiteral("Revision del curso"));
    EXPECT_EQ(got[0].value(QLatin1String("login")).toString(), QLatin1String(SmtpTestServer::kUser));
    // The alternate user and nobody else: the clerk whose login was used is not among the
    // recipients.
    EXPECT_EQ(got[0].value(QLatin1String("rcpt_tos")).toArray(), QJsonArray{QStringLiteral("auditor@tarvel.test")});
    const QString body = got[0].value(QLatin1String("body")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("Fecha: 02/03/2026"))) << body.toStdString();
    // The test never touches the priority, so this is the one a new note starts with.
    EXPECT_TRUE(body.contains(QStringLiteral("Prioridad: Media"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("1: Confirmar asistencia"))) << body.toStdString();
}

// ---------------------------------------------------------------------------------------
// Group update, with the mouse and the keyboard.

// "&Edición" > "Actualizacion en Grupo" > "Log General" on the docked program: the value
// typed in the dialog's grid reaches every row of the selection the host opened, and only
// those.
TEST_F(DockedCourseForm, GroupUpdateFromTheMenuChangesTheSelection)
{
    const QVariant employee = testsupport::embeddedValue(QStringLiteral(
        "SELECT MIN(C.COD_EMPL) FROM NM_CONTR C WHERE C.COD_EMPR = 1 AND C.IND_ACTI = 'A'"));
    ASSERT_TRUE(employee.isValid());
    const int before = testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND COD_EMPL = ?"),
                                                  {employee}).toInt();
    // With no rows the counts at the end would agree even if nothing had been updated.
    ASSERT_GT(before, 0);
    window->closeProgram();
    // The helper passes no selection, so the program is opened here with one: a condition in
    // double quotes, for employee 25 "AND COD_EMPL = 25" with the quotes included.
    ASSERT_TRUE(window->openProgram(QStringLiteral("KBiZelcu"), QStringLiteral("\"AND COD_EMPL = %1\"").arg(employee.toLongLong())))
        << window->lastError().toStdString();
    // The earlier form went with the closed program.
    form = window->programForm();
    ASSERT_TRUE(form);
    QApplication::setActiveWindow(window.get());

    auto* bar = form->findChild<QMenuBar*>();
    auto* edicion = form->findChild<QMenu*>(QStringLiteral("Edicion1"));
    auto* grupo = form->findChild<QMenu*>(QStringLiteral("ActualizacionenGrupo1"));
    ASSERT_TRUE(bar && edicion && grupo);
    QAction* general = nullptr;
    for (QAction* a : grupo->actions())
        if (a->objectName() == QLatin1String("LogGeneral2"))
            general = a;
    ASSERT_NE(general, nullptr);
    auto* count = form->findChild<QLabel*>(QStringLiteral("Panel4"));
    // The entry may become available a little after the program opens. If it does not, the text of
    // the label goes into the failure message.
    ASSERT_TRUE(QTest::qWaitFor([general] { return general->isEnabled(); }, 3000)) << (count ? count->text().toStdString() : "");

    // In the dialog: find the course's value cell by typing in the search box, open it with a
    // double click, type the value and press "Si" with the mouse.
    QString dialogTitle;
    QStringList questions;
    bool typed = false;
    // Polls, since the dialog and the question after it are modal and the code that opened them
    // waits until they are answered.
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The question that follows is answered "Aceptar" with the mouse.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            questions << box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QLatin1String("Aceptar"))
                    QTest::mouseClick(b, Qt::LeftButton);
            // If no button with that text was there to click, the box is dismissed so that the
            // test can go on and fail by its checks.
            if (box->isVisible())
                box->reject();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("FrmGnUpdate") || typed)
            return;
        // Set before the dialog is driven, so later ticks that still find it open leave it alone.
        typed = true;
        dialogTitle = dialog->windowTitle();
        auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("EdtCampos"));
        auto* grid = dialog->findChild<QTableWidget*>(QStringLiteral("StrngGrdUpdate"));
        QApplication::setActiveWindow(dialog);
        // Typing part of the field's name makes its row current, which the next check confirms.
        QTest::keyClicks(search, QStringLiteral("inst"));
        const int row = grid->currentRow();
        EXPECT_EQ(grid->item(row, 1)->text().toUpper(), QStringLiteral("NOM_INST"));
        // Column 3 holds the value to set; column 1, checked above, the name of the field.
        const QRect cell = grid->visualRect(grid->model()->index(row, 3));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        // The editor is created as a child of the grid's viewport. The lambda stores it on the
        // way, so after the wait it can be typed into.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (editor = grid->viewport()->findChild<QLineEdit*>()) && editor->isVisible(); }, 2000));
        EXPECT_TRUE(editor) << grid->currentRow() << "," << grid->currentColumn();
        if (editor)
            QTest::keyClicks(editor, QStringLiteral("Instituto en grupo"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnSi")), Qt::LeftButton);
    });
    driver.start();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(edicion->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([edicion] { return edicion->isVisible(); }));
    // The arrow keys walk to the submenu and open it; the mouse picks "Log General".
    for (int i = 0; i < 20 && edicion->activeAction() != grupo->menuAction(); ++i)
        QTest::keyClick(edicion, Qt::Key_Down);
    // The loop above gives up after 20 presses; this tells a submenu that could not be reached.
    ASSERT_EQ(edicion->activeAction(), grupo->menuAction());
    QTest::keyClick(edicion, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([grupo] { return grupo->isVisible(); }));
    QTest::mouseClick(grupo, Qt::LeftButton, Qt::NoModifier, grupo->actionGeometry(general).center());
    // Waits for the end of the whole exchange: the dialog was driven and no modal window is left,
    // the question included.
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed && !QApplication::activeModalWidget(); }, 10000));
    driver.stop();

    EXPECT_TRUE(dialogTitle.endsWith(QStringLiteral(" - Actualización en Grupo."))) << dialogTitle.toStdString();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Realmente Desea Actualizar Toda La Selección?")});
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND COD_EMPL = ? "
                                                        "AND NOM_INST = 'Instituto en grupo' AND ACT_ESTA = 'M'"),
                                         {employee})
                  .toInt(),
              before);
    // The same count without the filter on company and employee: had a row outside the selection
    // been changed, this number would be higher.
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE NOM_INST = 'Instituto en grupo'")).toInt(), before);
}

// ---------------------------------------------------------------------------------------
// The mail composer of the tool bar and the tools menu.

namespace {

// The visible top-level window of that name.
QWidget* shownWindow(const char* name)
{
    // Hidden windows are skipped, so null means absent or closed, and tests also use it to wait
    // for a window to go away.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// Runs `step` once on the named window when it shows; the composer runs its own event loop.
class WhenShown {
public:
    // Unlike NextModal it looks for a window by name, modal or not, and keeps looking until it
    // shows. The name is kept as a pointer, so pass a literal. The timer is a member: destroying
    // the object ends the watch.
    WhenShown(const char* name, std::function<void(QWidget*)> step)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, name, step = std::move(step)] {
            QWidget* w = shownWindow(name);
            if (!w)
                return;
            // Stopped before the step, which may run event loops of its own; a later tick would
            // start it again.
            m_timer.stop();
            // Set before the step runs, so it tells that the window appeared, not that the step
            // came to its end.
            ran = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            QCoreApplication::processEvents();
            step(w);
        });
        m_timer.start();
    }
    bool ran = false;

private:
    QTimer m_timer;
};

} // namespace

// The clerk mails the records of the selection the host opened: the mail button opens the
// composer over exactly those rows, and the mail typed there reaches the recording server
// with the rows attached; "Herramientas" > "&Correo" opens the same composer.
TEST_F(DockedCourseForm, MailButtonAndMenuOpenTheComposerOverTheCurrentSelection)
{
    // The employee must have course records, so that the selection is not empty.
    const QVariant employee = testsupport::embeddedValue(QStringLiteral(
        "SELECT MIN(C.COD_EMPL) FROM NM_CONTR C WHERE C.COD_EMPR = 1 AND C.IND_ACTI = 'A' "
        "AND EXISTS (SELECT 1 FROM BI_ZELCU Z WHERE Z.COD_EMPR = 1 AND Z.COD_EMPL = C.COD_EMPL)"));
    ASSERT_TRUE(employee.isValid());
    const int records = testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND COD_EMPL = ?"),
                                                   {employee}).toInt();
    ASSERT_GT(records, 0);
    window->closeProgram();
    // Opened with a condition on the employee: the composer is expected to work on these rows and
    // not on all records of the company.
    ASSERT_TRUE(window->openProgram(QStringLiteral("KBiZelcu"), QStringLiteral("\"AND COD_EMPL = %1\"").arg(employee.toLongLong())))
        << window->lastError().toStdString();
    form = window->programForm();
    ASSERT_TRUE(form);
    QApplication::setActiveWindow(window.get());

    SmtpTestServer server(SmtpTestServer::Mode::StartTls);
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    QFile ini(SuitePaths::toLocal(QStringLiteral("C:\\TARVEL\\Version\\Textos.ini")));
    QByteArray before;
    if (ini.open(QIODevice::ReadOnly)) {
        before = ini.readAll();
        ini.close();
    }
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The server's section is added after the existing text, so the other settings stay in force
    // during the test.
    ini.write(before + "\n" + server.iniSection(true, true, false).toUtf8());
    ini.close();
    testsupport::embeddedValue(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = ?, PAS_MBOX = ? WHERE COD_USUA = 'TARVEL'"),
                               {QLatin1String(SmtpTestServer::kUser), QLatin1String(SmtpTestServer::kPassword)});
    // Undoes the file and the mailbox on any way out of the test; only the clerk's own user was
    // changed here.
    const auto restore = qScopeGuard([&] {
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(before);
            ini.close();
        }
        testsupport::embeddedValue(QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = NULL, USU_MBOX = LOWER(COD_USUA) || '@tarvel.localhost' "
                                                  "WHERE COD_USUA = 'TARVEL'"));
    });

    auto* button = child<QAbstractButton>("SpdBttnCorreo");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }, 3000));
    auto* tools = form->findChild<QMenu*>(QStringLiteral("Correo1"));
    ASSERT_NE(tools, nullptr);
    QAction* mailItem = nullptr;
    for (QAction* a : tools->actions())
        if (a->objectName() == QLatin1String("Correo2"))
            mailItem = a;
    ASSERT_NE(mailItem, nullptr);
    EXPECT_TRUE(mailItem->isEnabled());

    QString rowsLabel, totals;
    bool reported = false;
    // Must exist before the click on the mail button, which does not return until the composer is
    // closed.
    WhenShown composer("FrmCorreo", [&](QWidget* w) {
        rowsLabel = w->findChild<QLabel*>(QStringLiteral("LblRegistros"))->text();
        QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("RbDirecciones")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QRadioButton*>(QStringLiteral("RbTodos")), Qt::LeftButton);
        auto* typed = w->findChild<QLineEdit*>(QStringLiteral("EdtDirecciones"));
        QTest::mouseClick(typed, Qt::LeftButton);
        QTest::keyClicks(typed, QStringLiteral("jefe@tarvel.test"));
        auto* subject = w->findChild<QLineEdit*>(QStringLiteral("EdtAsunto"));
        QTest::mouseClick(subject, Qt::LeftButton);
        QTest::keyClicks(subject, QStringLiteral("Cursos del empleado"));
        auto* box = w->findChild<QCheckBox*>(QStringLiteral("ChkAdjuntar"));
        // The click goes to the check mark itself, near the left edge.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        // Set up before "BtnEnviar" is clicked, because the report shows while that click is still
        // being handled. It closes the report so that the click can return.
        auto* report = new WhenShown("FrmReporteCorreo", [&](QWidget* r) {
            totals = r->findChild<QLabel*>(QStringLiteral("LblTotales"))->text();
            QTest::mouseClick(r->findChild<QPushButton*>(QStringLiteral("BtnAceptar")), Qt::LeftButton);
        });
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnEnviar")), Qt::LeftButton);
        // Copied out before the watcher is deleted; it is false if no report came up.
        reported = report->ran;
        delete report;
        // Closes the composer, which lets the click that opened it return.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnCerrar")), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(composer.ran);
    EXPECT_EQ(rowsLabel, QStringLiteral("%1 registros").arg(records));
    EXPECT_TRUE(reported);
    EXPECT_EQ(totals, QStringLiteral("Enviados: 1    Fallidos: 0"));
    // No wait cursor may be left set once the sending is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const auto got = server.waitForMessages(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].value(QLatin1String("subject")).toString(), QStringLiteral("Cursos del empleado"));
    EXPECT_EQ(got[0].value(QLatin1String("login")).toString(), QLatin1String(SmtpTestServer::kUser));
    EXPECT_EQ(got[0].value(QLatin1String("rcpt_tos")).toArray(), QJsonArray{QStringLiteral("jefe@tarvel.test")});
    const QJsonObject csv = got[0].value(QLatin1String("attachments")).toArray().at(0).toObject();
    const QByteArray data = QByteArray::fromBase64(csv.value(QLatin1String("data")).toString().toLatin1());
    // A title line, then one line per record of the selection, each of that employee.
    const QList<QByteArray> lines = data.trimmed().split('\n');
    // With 3 records the file has 4 lines. trimmed drops the last line break, which would
    // otherwise add an empty line to the count.
    ASSERT_EQ(lines.size(), records + 1) << data.toStdString();
    // The column is found by its title, so the test does not depend on the order of the columns.
    // Trimming also removes a CR at the end of the line.
    const int column = QString::fromUtf8(lines[0]).trimmed().split(u',').indexOf(QStringLiteral("COD_EMPL"));
    ASSERT_GE(column, 0) << lines[0].toStdString();
    // Starts at 1 to pass over the titles. For a line with too few fields value() gives an empty
    // text, which fails the comparison without reading past the end.
    for (qsizetype i = 1; i < lines.size(); ++i)
        EXPECT_EQ(QString::fromUtf8(lines[i]).trimmed().split(u',').value(column), employee.toString()) << lines[i].toStdString();

    // The tools menu's item, picked with the mouse, opens the same composer.
    QApplication::setActiveWindow(window.get());
    // This time the composer is only closed, with nothing sent.
    WhenShown again("FrmCorreo", [&](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnCerrar")), Qt::LeftButton);
    });
    auto* bar = form->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(tools->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([tools] { return tools->isVisible(); }));
    QTest::mouseClick(tools, Qt::LeftButton, Qt::NoModifier, tools->actionGeometry(mailItem).center());
    // Waits for both: the composer has shown and is gone again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.ran && !shownWindow("FrmCorreo"); }, 5000));
    // Still the one message from the first composer.
    EXPECT_EQ(server.messages().size(), 1);
}

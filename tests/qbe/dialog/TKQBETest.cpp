/*
 * Drives the query-by-example dialog as a user would and checks what it hands back in its
 * arguments. run() opens the dialog through FboGn_LlamarQBE under a driver: a script fills it, the
 * driver presses the accept or cancel button, and the arguments keep conditions and filters for a
 * second run in the same test. Other dialogs opened meanwhile go to the nested handler, and
 * messages go to a recording service that gives the answers queued with expect(). Handlers and
 * answers must therefore be in place before the step that needs them.
 */
#include "calendar/TTarvelDate.h"
#include "qbe/dialog/TKQBE.h"

#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ModalRunner.h"
#include "qbe/builder/QbeSavedQueries.h"
#include "qbe/dialog/QbeUserHand.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

// The form a dialog belongs to; its class names the saved queries' folder.
class TFrmPrueba : public QWidget {
    Q_OBJECT
};

namespace {

QbeFieldDescriptor field(const char* sqlName, const char* label, QChar type, const QString& condition = {})
{
    QbeFieldDescriptor d;
    d.sqlName = QString::fromUtf8(sqlName);
    d.fieldName = d.sqlName.section(u'.', -1);
    d.label = QString::fromUtf8(label);
    d.type = type;
    d.condition = condition;
    return d;
}

// These numbers serve both as grid rows and as indexes into args.descriptors, so their order must
// match the list built in SetUp(). RowEmpleado has to stay last, because one test drops the
// employee field with removeLast().
enum Row { RowCurso, RowFecha, RowNumero, RowObs, RowEmpleado };

// Also the base of the three parameterised fixtures below.
class TKQBETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.useAsTarvelHome();
        // Opening the dialog changes the session's formats, so they are kept here and put back in
        // TearDown(); otherwise one test's date format would leak into the next.
        savedFormats = FormatSettings::current();
        args.descriptors = {field("NOM_CURS", "Nombre del Curso", QbeFieldDescriptor::Text),
                            field("FEC_INIC", "Fecha Inicial", QbeFieldDescriptor::Date),
                            field("RMT_ZELC", "Número", QbeFieldDescriptor::Other),
                            field("OBS_ERVA", "Observaciones", QbeFieldDescriptor::Memo),
                            field("COD_EMPL", "Empleado", QbeFieldDescriptor::Other)};
        args.dateFormat = QStringLiteral("dd/mm/yyyy");
        args.allowFilters = true;
        // Makes the returned text start with " where "; a test that expects " and " in front
        // switches it off.
        args.opensWhere = true;
    }
    void TearDown() override { FormatSettings::setCurrent(savedFormats); }

    // Runs the dialog: script fills it; then Aceptar is clicked (unless script closed it)
    // and a dialog still open is cancelled.
    bool run(const std::function<void(TKQBE*)>& script, bool accept = true)
    {
        // Called for the modal dialogs opened while it is in scope, including those the script
        // itself causes to open. What it returns is that dialog's result.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* dlg = qobject_cast<TKQBE*>(d);
            // Anything but the dialog under test goes to the nested handler. Without a handler it
            // is rejected, so an unexpected popup ends at once instead of blocking the test.
            if (!dlg)
                return nested ? nested(d) : int(QDialog::Rejected);
            if (script)
                script(dlg);
            if (accept && dlg->isVisible())
                click(dlg, "BtnAceptar");
            // Visibility is tested again because the dialog may have refused to be accepted.
            // Cancelling it then ends the run, so a refusal is seen by the test as run() returning
            // false.
            if (dlg->isVisible())
                click(dlg, "BtnCancelar");
            return dlg->result();
        });
        return FboGn_LlamarQBE(&form, args);
    }

    // Searches for the base class of buttons, so radio buttons such as RbDesc can be clicked too.
    // The assertion leaves only this helper; the calling script goes on after a failure.
    static void click(QWidget* w, const char* name)
    {
        auto* b = w->findChild<QAbstractButton*>(QString::fromUtf8(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    static QTableWidget* grid(TKQBE* d, const char* name = "StringGrid1")
    {
        return d->findChild<QTableWidget*>(QString::fromUtf8(name));
    }
    // Sends real mouse events to the cell. Without a grid it uses the condition grid; the filter
    // grids have to be passed in.
    static void clickCell(TKQBE* d, int row, int column, QTableWidget* g = nullptr,
                          Qt::MouseButton button = Qt::LeftButton)
    {
        qbehand::clickCell(g ? g : grid(d), row, column, button);
    }
    static void doubleClickCell(TKQBE* d, int row, int column) { qbehand::doubleClickCell(grid(d), row, column); }
    static void clickWidget(QWidget* w, QPoint pos = {}) { qbehand::clickWidget(w, pos); }
    static void typeIntoFocus(const QString& text) { qbehand::typeIntoFocus(text); }
    static void pressKey(Qt::Key key) { qbehand::pressKey(key); }
    // Returns the items from top to bottom, which is their order of priority.
    static QStringList sortItems(TKQBE* d)
    {
        QStringList out;
        auto* list = d->findChild<QListWidget*>(QStringLiteral("ListBoxO"));
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    TempDir home;
    FormatSettings savedFormats;
    RecordingDialogService dialogs;
    // Declared after the recorder because it refers to it: members are destroyed in reverse order,
    // so the scope ends while the recorder still exists.
    DialogService::Scope dialogScope{dialogs};
    // Its class name gives the saved queries' folder, so it must match the name used to look at
    // the files in the test of saved queries.
    TFrmPrueba form;
    QbeDialogArgs args;
    // Receives each dialog opened on top of the one under test and returns its result. Left empty,
    // such dialogs are rejected.
    std::function<int(QDialog*)> nested;
};

TEST_F(TKQBETest, GridShowsTheFieldsWithTheirConditions)
{
    args.descriptors[RowCurso].condition = QStringLiteral("excel");
    run([](TKQBE* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("TARVEL QBE - Query by Example Ver 20.0.7.3"));
        QTableWidget* g = grid(d);
        ASSERT_EQ(g->rowCount(), 5);
        EXPECT_EQ(g->horizontalHeaderItem(1)->text(), QStringLiteral("EXPRESION QBE"));
        EXPECT_EQ(g->item(RowCurso, 0)->text(), QStringLiteral("Nombre del Curso"));
        EXPECT_EQ(g->item(RowCurso, 1)->text(), QStringLiteral("excel"));
        // The third column holds the letter of the field's type and the fourth its SQL name.
        EXPECT_EQ(g->item(RowCurso, 2)->text(), QStringLiteral("S"));
        EXPECT_EQ(g->item(RowCurso, 3)->text(), QStringLiteral("NOM_CURS"));
        // Date rows without a condition show the date format.
        EXPECT_EQ(g->item(RowFecha, 1)->text(), QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(g->item(RowNumero, 1)->text(), QString());
    }, false);
    // The dialog's date format became the session's.
    EXPECT_EQ(FormatSettings::current().dateFormat, QStringLiteral("dd/MM/yyyy"));
}

TEST_F(TKQBETest, AcceptedConditionsAreReturnedAndRemembered)
{
    ASSERT_TRUE(run([](TKQBE* d) {
        d->setCondition(RowCurso, QStringLiteral("juan"));
        d->setCondition(RowNumero, QStringLiteral("5"));
        // This condition is dropped from the SQL text because it contains SELECT, yet the row must
        // still remember what the user typed.
        d->setCondition(RowObs, QStringLiteral("EXPR(SELECT 1)"));
    }));
    EXPECT_EQ(args.condition, QStringLiteral(" where  (UPPER(NOM_CURS) like UPPER('juan')) and (RMT_ZELC=5)"));
    EXPECT_EQ(args.descriptors[RowCurso].condition, QStringLiteral("juan"));
    // An untouched date row is returned with its placeholder as condition, although it adds
    // nothing to the SQL.
    EXPECT_EQ(args.descriptors[RowFecha].condition, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(args.descriptors[RowObs].condition, QStringLiteral("EXPR(SELECT 1)"));

    // Cancelling leaves what the button keeps untouched.
    const QbeDialogArgs before = args;
    // The script closes the dialog itself, so the driver finds it hidden and does not press the
    // accept button.
    EXPECT_FALSE(run([](TKQBE* d) { d->setCondition(RowCurso, QStringLiteral("otro")); click(d, "BtnCancelar"); }));
    EXPECT_EQ(args.descriptors, before.descriptors);
    EXPECT_EQ(args.condition, before.condition);
}

TEST_F(TKQBETest, RowsMovedByTheUserKeepTheirOrderInTheCondition)
{
    args.opensWhere = false;
    args.prefix = QStringLiteral("BI_ZELCU.");
    ASSERT_TRUE(run([](TKQBE* d) {
        d->setCondition(RowCurso, QStringLiteral("juan"));
        d->setCondition(RowNumero, QStringLiteral("> 2"));
        // The row's header is dragged above the first row.
        QHeaderView* header = grid(d)->verticalHeader();
        QWindow* window = d->windowHandle();
        // Gives a point in the dialog's coordinates, dy pixels below the top of a header section,
        // since the mouse events are sent to the window and not to the header.
        auto at = [&](int section, int dy) {
            return header->viewport()->mapTo(d, QPoint(header->width() / 2, header->sectionViewportPosition(section) + dy));
        };
        const QPoint from = at(RowNumero, header->sectionSize(RowNumero) / 2);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // Goes from the grabbed row to the target in four equal steps. A header starts moving a
        // section only after the pointer has travelled some distance with the button held, so
        // press and release alone would not drag it.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window, from + (at(RowCurso, 2) - from) * step / 4);
        // The drop is 2 pixels below the top edge of the first row, in its upper half, so the
        // dragged row lands above it.
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(RowCurso, 2));
        // Only the order on screen changes. Logical row numbers stay, which is why conditions can
        // still be set and read by Row values after the drag.
        EXPECT_EQ(header->logicalIndex(0), int(RowNumero));
    }));
    EXPECT_EQ(args.condition,
              QStringLiteral(" and (BI_ZELCU.RMT_ZELC > 2) and (UPPER(BI_ZELCU.NOM_CURS) like UPPER('juan'))"));
    EXPECT_EQ(args.descriptors[RowNumero].condition, QStringLiteral("> 2")) << "descriptors keep their own order";
}

// One way of pressing the accept button: the dialog's settings, what the user filled in, the
// answers given to its messages and the messages and outcome expected. The answers are used in the
// order listed.
struct ClosingCase {
    const char* why;
    bool restricted;
    bool askAll;
    const char* condition; // for the course row
    bool tickActive;
    std::vector<MsgButton> answers;
    QStringList messages;
    bool accepted;
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.why; }

// Takes the parameter interface rather than TestWithParam, which would bring in a second
// googletest base class next to the one of TKQBETest.
class TKQBEClosingTest : public TKQBETest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(TKQBEClosingTest, ChecksBeforeClosing)
{
    const ClosingCase& c = GetParam();
    args.restricted = c.restricted;
    args.askAll = c.askAll;
    // Queued before the run, because the dialog asks while it is closing.
    for (MsgButton b : c.answers)
        dialogs.expect(b);
    const bool accepted = run([&](TKQBE* d) {
        d->setCondition(RowCurso, QString::fromUtf8(c.condition));
        if (c.tickActive)
            d->findChild<QCheckBox*>(QStringLiteral("ChkActivos"))->setChecked(true);
    });
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(dialogs.problems(), QString());
    if (!dialogs.calls().isEmpty()) {
        // Looking at the first call is enough, since no case expects more than one message.
        const auto& call = dialogs.calls().first();
        EXPECT_EQ(call.caption, TKQBE::kCaption);
        // The restriction is a plain warning with one button; the question about all records needs
        // a yes or no.
        EXPECT_EQ(call.icon, c.restricted ? MsgIcon::Warning : MsgIcon::Confirmation);
        EXPECT_EQ(call.buttons, c.restricted ? MsgButtons::Ok : MsgButtons::YesNo);
    }
    if (c.accepted && c.tickActive) {
        EXPECT_EQ(args.filters.stateLetters, QStringLiteral("A"));
    }
}

const QStringList kRestricted = {QStringLiteral("Query Restringido a Filtrar Siempre")};
const QStringList kAskAll = {QStringLiteral("Consulta Todos los Registros ?")};

// The restriction is checked before the question: with both switched on and only blanks typed,
// just the restriction message appears. The two also differ in what satisfies them. A state letter
// is enough to avoid the question, but a restricted query needs a condition in the grid.
INSTANTIATE_TEST_SUITE_P(
    Cases, TKQBEClosingTest,
    ::testing::Values(
        ClosingCase{"restricted without a condition stays open", true, false, "", false, {MsgButton::Ok}, kRestricted, false},
        ClosingCase{"restricted with only blanks stays open", true, true, "   ", false, {MsgButton::Ok}, kRestricted, false},
        ClosingCase{"restricted with a condition closes", true, true, "excel", false, {}, {}, true},
        ClosingCase{"restricted with only a state letter stays open", true, false, "", true, {MsgButton::Ok}, kRestricted,
                    false},
        ClosingCase{"all records refused stays open", false, true, "", false, {MsgButton::No}, kAskAll, false},
        ClosingCase{"all records confirmed closes", false, true, "", false, {MsgButton::Yes}, kAskAll, true},
        ClosingCase{"a condition needs no question", false, true, "excel", false, {}, {}, true},
        ClosingCase{"a state letter needs no question", false, true, "", true, {}, {}, true},
        ClosingCase{"no question unless asked", false, false, "", false, {}, {}, true}));

TEST_F(TKQBETest, FilterBoxesTurnTheQuestionOffAndKeepOnlyFilledGrids)
{
    args.askAll = true;
    ASSERT_TRUE(run([](TKQBE* d) {
        // Ticked without filling its grid, to show that an empty filter does not survive
        // accepting.
        d->findChild<QCheckBox*>(QStringLiteral("ChkFiltEmple"))->setChecked(true);
        auto* contr = d->findChild<QCheckBox*>(QStringLiteral("ChkFiltContr"));
        contr->setChecked(true);
        QTableWidget* g = grid(d, "SGAdicContr");
        EXPECT_TRUE(g->isEnabled());
        ASSERT_EQ(g->rowCount(), 20);
        EXPECT_EQ(g->item(18, 0)->text(), QStringLiteral("Dependencia"));
        // The blanks at the ends are dropped on the way back: the test expects "100".
        g->item(1, 1)->setText(QStringLiteral(" 100 "));
        g->item(19, 1)->setText(QStringLiteral("> '01/01/2020'"));
    }));
    EXPECT_EQ(dialogs.calls().size(), 0);
    EXPECT_TRUE(args.filters.contractFiltersOn);
    EXPECT_FALSE(args.filters.employeeFiltersOn) << "an empty grid turns its box off";
    // The list has one entry for each row of the grid, blank ones included, so an index into it is
    // a grid row.
    ASSERT_EQ(args.filters.contract.size(), 20);
    EXPECT_EQ(args.filters.contract[1], QStringLiteral("100"));
    EXPECT_EQ(args.filters.contract[19], QStringLiteral("> '01/01/2020'"));
    EXPECT_EQ(args.filters.employee, QStringList(8, QString()));

    // The next run shows them again; unticking empties the grid, and with nothing left
    // to filter the question comes back.
    dialogs.expect(MsgButton::Yes);
    // Starts from the arguments left by the first run and is accepted again, this time with the
    // Yes answer queued for the question.
    run([](TKQBE* d) {
        auto* contr = d->findChild<QCheckBox*>(QStringLiteral("ChkFiltContr"));
        EXPECT_TRUE(contr->isChecked());
        QTableWidget* g = grid(d, "SGAdicContr");
        EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("100"));
        contr->setChecked(false);
        EXPECT_FALSE(g->isEnabled());
        EXPECT_EQ(g->item(1, 1)->text(), QString());
    });
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Consulta Todos los Registros ?")});
    EXPECT_FALSE(args.filters.contractFiltersOn);
    // Unticking empties the entries but keeps their number, so the indexes stay valid.
    EXPECT_EQ(args.filters.contract, QStringList(20, QString()));
}

TEST_F(TKQBETest, StateLettersComeBackInTheirOrder)
{
    // The letters are given out of order on purpose, and the script ticks the last box before the
    // second one. The result "AIJB" shows that the letters are written in the dialog's fixed
    // order, whatever order they came in or were ticked in.
    args.filters.stateLetters = QStringLiteral("JA");
    ASSERT_TRUE(run([](TKQBE* d) {
        EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("ChkActivos"))->isChecked());
        EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("ChkJubilados"))->isChecked());
        EXPECT_FALSE(d->findChild<QCheckBox*>(QStringLiteral("ChkInactivos"))->isChecked());
        d->findChild<QCheckBox*>(QStringLiteral("ChkBeneficiarios"))->setChecked(true);
        d->findChild<QCheckBox*>(QStringLiteral("ChkInactivos"))->setChecked(true);
    }));
    EXPECT_EQ(args.filters.stateLetters, QStringLiteral("AIJB"));
}

// The first four flags describe the statement and its fields, the last three what must then be
// visible: the whole filter page, its contracts tab and its biodata tab. The tabs are looked at
// only when the page is shown.
struct PagesCase {
    const char* why;
    bool allowFilters;
    bool readsContracts;
    bool readsEmployees;
    bool employeeField;
    bool page, contracts, biodata;
};

void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.why; }

class TKQBEPagesTest : public TKQBETest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(TKQBEPagesTest, FilterPagesFollowTheStatement)
{
    const PagesCase& c = GetParam();
    args.allowFilters = c.allowFilters;
    args.readsContracts = c.readsContracts;
    args.readsEmployees = c.readsEmployees;
    if (!c.employeeField)
        args.descriptors.removeLast();
    run([&](TKQBE* d) {
        auto* pages = d->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        auto* tabs = d->findChild<QTabWidget*>(QStringLiteral("PageControl2"));
        EXPECT_EQ(pages->tabText(1), QStringLiteral("&Consultas"));
        EXPECT_EQ(pages->isTabVisible(1), c.page);
        if (c.page) {
            EXPECT_EQ(tabs->isTabVisible(0), c.contracts);
            EXPECT_EQ(tabs->isTabVisible(1), c.biodata);
            // A widget on a page that is not current counts as hidden, so the page has to be
            // brought to the front before the visibility of the state boxes means anything.
            pages->setCurrentIndex(1);
            EXPECT_EQ(d->findChild<QWidget*>(QStringLiteral("GrpBxEstados"))->isVisible(), c.contracts);
        }
    }, false);
}

// A tab is hidden when the statement already reads that kind of record. The second case shows the
// page without an employee field because the statement reads contracts; the last has neither and
// loses the page.
INSTANTIATE_TEST_SUITE_P(
    Cases, TKQBEPagesTest,
    ::testing::Values(PagesCase{"filters not allowed", false, false, false, true, false, false, false},
                      PagesCase{"statement on contracts: biodata only", true, true, false, false, true, false, true},
                      PagesCase{"employee field: both tabs", true, false, false, true, true, true, true},
                      PagesCase{"statement on employees: contracts only", true, false, true, true, true, true, false},
                      PagesCase{"no employee field: no page", true, false, false, false, false, false, false}));

TEST_F(TKQBETest, OperatorsReplaceFromTheListAndAppendFromTheMenu)
{
    run([](TKQBE* d) {
        QTableWidget* g = grid(d);
        clickCell(d, RowNumero, 1);
        typeIntoFocus(QStringLiteral("7"));
        // The list, by keyboard: each step chooses the next operator for the current row.
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("KsCmbCodigo1"));
        ASSERT_EQ(combo->count(), 14);
        // Takes the focus away from the cell editor. The grid's current row stays, and that is the
        // row the operators go to.
        combo->setFocus();
        // The list starts with nothing chosen, so four steps lead to index 3. Each step replaces
        // the whole condition, which leaves ">= " and nothing of the typed 7 or the operators
        // passed on the way.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(combo->currentIndex(), 3);
        EXPECT_EQ(d->condition(RowNumero), QStringLiteral(">= "));
        EXPECT_EQ(g->currentRow(), int(RowNumero));

        // The menu, by a right click on the cell: "Entre" is appended.
        auto* menu = d->findChild<QMenu*>(QStringLiteral("PpOperadores"));
        // Index counts the choices from 0. A menu opened with the mouse has no item marked yet, so
        // index 9 takes ten presses of the down key. Waiting for the menu first keeps the keys
        // from being sent before it is on screen.
        auto chooseFromMenu = [menu](int index) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            for (int i = 0; i <= index; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        };
        clickCell(d, RowNumero, 1, nullptr, Qt::RightButton);
        chooseFromMenu(9);
        // The menu text is added after the existing ">= ", inner blanks included.
        EXPECT_EQ(d->condition(RowNumero), QStringLiteral(">= between    and"));

        // A right click on the cell being edited brings the same menu; the code goes into
        // the text being edited, caret at its end.
        clickCell(d, RowCurso, 1);
        typeIntoFocus(QStringLiteral("A"));
        // A guarded pointer, because the grid may delete the editor while the menu choice is
        // applied; the caret is checked only if the editor still exists.
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        clickCell(d, RowCurso, 1, nullptr, Qt::RightButton);
        chooseFromMenu(11);
        EXPECT_EQ(d->condition(RowCurso), QStringLiteral("A or "));
        if (editor) {
            // "A or " is five characters long, so 5 is the position after the last one.
            EXPECT_EQ(editor->cursorPosition(), 5);
        }
    });
    EXPECT_EQ(args.descriptors[RowCurso].condition, QStringLiteral("A or "));
}

TEST_F(TKQBETest, GridAidsSearchAndDoubleClicks)
{
    run([](TKQBE* d) {
        QTableWidget* g = grid(d);
        auto* search = d->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        clickWidget(search);
        // Matches the description "Observaciones" whatever the letter case.
        QTest::keyClicks(search, QStringLiteral("observ"));
        EXPECT_EQ(g->currentRow(), int(RowObs));
        QTest::keyClicks(search, QStringLiteral(" no existe"));
        // A text that matches no row leaves the current row where it was.
        EXPECT_EQ(g->currentRow(), int(RowObs));

        // The first click of a double click opens the cell's editor; the second reaches
        // the editor, and still appends the field's name.
        d->setCondition(RowNumero, QStringLiteral("EXPR("));
        doubleClickCell(d, RowNumero, 1);
        // The name is added directly after the existing text, with no blank between them.
        EXPECT_EQ(d->condition(RowNumero), QStringLiteral("EXPR(RMT_ZELC"));
        EXPECT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the cell is being edited";
        // Once more while the editor is open.
        doubleClickCell(d, RowNumero, 1);
        EXPECT_EQ(d->condition(RowNumero), QStringLiteral("EXPR(RMT_ZELCRMT_ZELC"));
        // The cell that was already current.
        doubleClickCell(d, RowCurso, 1);
        doubleClickCell(d, RowCurso, 1);
        // This row started empty: the first double click made its cell current, and the second
        // found it current already. Both added the name.
        EXPECT_EQ(d->condition(RowCurso), QStringLiteral("NOM_CURSNOM_CURS"));
    }, false);
}

// Typed into a condition at the dialog's smallest usual size, and moved down to the last
// row, the grid does not scroll sideways: the descriptions stay in view; the search box and
// the date format button keep their texts whole.
TEST_F(TKQBETest, TypingAConditionKeepsTheDescriptionsInView)
{
    run([&](TKQBE* d) {
        d->resize(640, 480);
        // Lets the new size reach the layout before positions are read.
        QApplication::processEvents();
        QTableWidget* g = grid(d);
        clickCell(d, RowCurso, 1);
        // Long on purpose, so that an editor trying to show its caret would push the grid
        // sideways.
        typeIntoFocus(QStringLiteral("LIKE '%administracion de personal y nomina%'"));
        QApplication::processEvents();
        EXPECT_EQ(g->horizontalScrollBar()->value(), 0);
        // The position turns negative as soon as the grid scrolls to the right.
        EXPECT_EQ(g->columnViewportPosition(0), 0) << "the description column is in view";
        EXPECT_LT(g->columnViewportPosition(1), g->viewport()->width()) << "the condition being typed is in view";
        // Four steps from the first row lead to the fifth and last.
        for (int i = 0; i < 4; ++i)
            pressKey(Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(g->currentRow(), RowEmpleado);
        EXPECT_EQ(g->columnViewportPosition(0), 0) << "the descriptions stay in view on the last row";
        auto* search = d->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        // The width is compared with the text measured in the box's own font, so the check holds
        // for whatever font the platform uses.
        EXPECT_GE(search->width(), search->fontMetrics().horizontalAdvance(search->placeholderText()));
        auto* format = d->findChild<QToolButton*>(QStringLiteral("BtnFormatoFecha"));
        EXPECT_GE(format->width(), format->sizeHint().width());
        pressKey(Qt::Key_Escape);
    }, false);
}

// The grid is given by its object name, and the row counts within that grid.
struct EnterCase {
    const char* why;
    const char* grid;
    int row;
    const char* text;
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.why; }

class TKQBEEnterTest : public TKQBETest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(TKQBEEnterTest, OneEnterInAnEditingCellAccepts)
{
    const EnterCase& c = GetParam();
    const QString gridName = QString::fromUtf8(c.grid);
    const bool accepted = run([&](TKQBE* d) {
        // The contract grid lies on the second page and is disabled until its box is ticked, so
        // both steps come before the click on its cell.
        if (gridName != u"StringGrid1") {
            d->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
            auto* box = d->findChild<QCheckBox*>(QStringLiteral("ChkFiltContr"));
            // Aims 6 pixels from the left edge at half height, which is on the box itself; the
            // centre of a wide check box may be empty space that does not react.
            clickWidget(box, QPoint(6, box->height() / 2));
            ASSERT_TRUE(box->isChecked());
        }
        QTableWidget* g = grid(d, c.grid);
        clickCell(d, c.row, 1, g);
        typeIntoFocus(QString::fromUtf8(c.text));
        ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "typing into the cell's editor";
        // The same key press has to store the text being edited and accept the dialog. The run is
        // started without the driver's own accept, so a true result can come only from this key.
        pressKey(Qt::Key_Return);
        EXPECT_FALSE(d->isVisible()) << "one Enter closes the dialog";
    }, false);
    EXPECT_TRUE(accepted);
    if (gridName == u"StringGrid1") {
        EXPECT_EQ(args.condition, QStringLiteral(" where  (RMT_ZELC > 2)"));
    } else {
        // value() returns an empty text for an index out of range, so a list that is too short
        // fails the check instead of stopping the program.
        EXPECT_EQ(args.filters.contract.value(c.row), QString::fromUtf8(c.text));
        EXPECT_TRUE(args.filters.contractFiltersOn);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TKQBEEnterTest,
                         ::testing::Values(EnterCase{"a condition cell", "StringGrid1", RowNumero, "> 2"},
                                           EnterCase{"a contract filter cell", "SGAdicContr", 1, "100"}));

TEST_F(TKQBETest, PickedDatesFillDateRows)
{
    nested = [](QDialog* popup) {
        auto* calendar = qobject_cast<TTarvelDate*>(popup);
        // Prints the class of the dialog that came up if it is not the calendar.
        EXPECT_NE(calendar, nullptr) << popup->metaObject()->className();
        if (!calendar)
            return int(QDialog::Rejected);
        // The date is set on the calendar directly, but accepted through its real button, so the
        // result is the one a user would cause.
        calendar->calendar()->setSelectedDate(QDate(2024, 3, 9));
        clickWidget(calendar->findChild<QPushButton*>(QStringLiteral("BitBtnAceptar")));
        return calendar->result();
    };
    run([](TKQBE* d) {
        // A double click in the type column of a date row opens the picker; the
        // placeholder is replaced.
        doubleClickCell(d, RowFecha, 2);
        // The picked 9 March 2024, written day first.
        EXPECT_EQ(d->condition(RowFecha), QStringLiteral("09/03/2024"));
        clickCell(d, RowFecha, 1);
        typeIntoFocus(QStringLiteral("between"));
        clickWidget(d->findChild<QWidget*>(QStringLiteral("KsFchQBE")));
        // With an operator already typed, the date is added after a blank and in quotes instead of
        // replacing the text, so two picks can complete a "between".
        EXPECT_EQ(d->condition(RowFecha), QStringLiteral("between '09/03/2024'"));
        // Another format of the menu formats the next date, and date rows still showing
        // the old format show the new one.
        d->setCondition(RowFecha, QStringLiteral("dd/mm/yyyy"));
        auto* menu = d->findChild<QMenu*>(QStringLiteral("PpFormatoFecha"));
        // The first entry of the menu is the month-first format.
        menu->actions().at(0)->trigger();
        EXPECT_EQ(d->dateFormat(), QStringLiteral("mm/dd/yyyy"));
        EXPECT_EQ(d->condition(RowFecha), QStringLiteral("mm/dd/yyyy"));
        clickWidget(d->findChild<QWidget*>(QStringLiteral("KsFchQBE")));
        // The same 9 March as before, now written month first, replacing the new placeholder.
        EXPECT_EQ(d->condition(RowFecha), QStringLiteral("03/09/2024"));
        // A double click in the type column of another row opens nothing.
        doubleClickCell(d, RowNumero, 2);
        EXPECT_EQ(d->condition(RowNumero), QString());
    });
    // The date picked selects its day, read in the format it was written in.
    EXPECT_EQ(args.condition, QStringLiteral(" where  (FEC_INIC >= '2024-03-09' AND FEC_INIC < '2024-03-10')"));
}

TEST_F(TKQBETest, DateButtonOpensOnTheLastDateChosen)
{
    QList<QDate> openedOn;
    // An invalid date stands for cancelling. Once the list is used up the handler cancels every
    // further opening, which is what the fourth click relies on.
    QList<QDate> picks = {QDate(2024, 3, 9), QDate(), QDate(2023, 12, 31)};
    nested = [&](QDialog* popup) {
        auto* calendar = qobject_cast<TTarvelDate*>(popup);
        EXPECT_NE(calendar, nullptr);
        if (!calendar)
            return int(QDialog::Rejected);
        // Recorded before any date is chosen, so it is the date the calendar opened with.
        openedOn << calendar->calendar()->selectedDate();
        const QDate pick = picks.isEmpty() ? QDate() : picks.takeFirst();
        if (!pick.isValid())
            return int(QDialog::Rejected);
        calendar->calendar()->setSelectedDate(pick);
        clickWidget(calendar->findChild<QPushButton*>(QStringLiteral("BitBtnAceptar")));
        return calendar->result();
    };
    args.descriptors[RowCurso].condition = QStringLiteral("x");
    run([](TKQBE* d) {
        auto* button = d->findChild<QWidget*>(QStringLiteral("KsFchQBE"));
        clickCell(d, RowFecha, 1);
        clickWidget(button); // picks 9/3/2024
        clickWidget(button); // cancelled
        clickWidget(button); // picks 31/12/2023
        clickWidget(button);
    }, false);
    ASSERT_EQ(openedOn.size(), 4);
    EXPECT_EQ(openedOn[0], Clock::today()) << "nothing chosen yet: today";
    EXPECT_EQ(openedOn[1], QDate(2024, 3, 9));
    // Both the second and the third opening show 9 March, as the second was cancelled.
    EXPECT_EQ(openedOn[2], QDate(2024, 3, 9)) << "a cancelled choice keeps the last date";
    EXPECT_EQ(openedOn[3], QDate(2023, 12, 31));

    // A new dialog starts on the date the row already holds.
    openedOn.clear();
    picks.clear();
    args.descriptors[RowFecha].condition = QStringLiteral("> '15/01/2023'");
    run([](TKQBE* d) {
        clickCell(d, RowFecha, 1);
        clickWidget(d->findChild<QWidget*>(QStringLiteral("KsFchQBE")));
    }, false);
    ASSERT_EQ(openedOn.size(), 1);
    // The date is found inside the operator and quotes and read day first: 15 January.
    EXPECT_EQ(openedOn[0], QDate(2023, 1, 15));
}

TEST_F(TKQBETest, ADateThatDoesNotReadKeepsTheDialogOpen)
{
    dialogs.expect(MsgButton::Ok);
    const bool accepted = run([](TKQBE* d) {
        clickCell(d, RowFecha, 1);
        // February has no 31st day, so the text has the right form but is not a date.
        typeIntoFocus(QStringLiteral("31/02/2024"));
        pressKey(Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
    }, false);
    // Still open after the message, the dialog was closed by the driver's cancel button.
    EXPECT_FALSE(accepted);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("'31/02/2024' no es una fecha válida para FEC_INIC")});
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST_F(TKQBETest, ClosingTheCalendarLeavesTheConditionAlone)
{
    nested = [](QDialog* popup) {
        popup->reject();
        return popup->result();
    };
    run([](TKQBE* d) {
        // An unfinished condition, so that a change made by a rejected calendar would show.
        d->setCondition(RowFecha, QStringLiteral(">"));
        // Emits the grid's signal directly, as only the reaction to a double click on the type
        // column matters here and not the path of the mouse.
        emit grid(d)->cellDoubleClicked(RowFecha, 2);
        EXPECT_EQ(d->condition(RowFecha), QStringLiteral(">"));
    }, false);
}

TEST_F(TKQBETest, SortButtonsBuildTheOrder)
{
    ASSERT_TRUE(run([](TKQBE* d) {
        QTableWidget* g = grid(d);
        g->setCurrentCell(RowCurso, 1);
        click(d, "BtnOrdenar");
        // Adding the same field again changes nothing: the list below has it once.
        click(d, "BtnOrdenar");
        // Checking the button from code does not count as a click, so the item already listed
        // stays ascending and only fields added from now on are descending.
        d->findChild<QRadioButton*>(QStringLiteral("RbDesc"))->setChecked(true);
        g->setCurrentCell(RowFecha, 1);
        click(d, "BtnOrdenar");
        EXPECT_EQ(sortItems(d), (QStringList{"NOM_CURS - ASC", "FEC_INIC - DESC"}));
        // Moves up the item just added, which is the selected one.
        click(d, "BtnAumentar");
        EXPECT_EQ(sortItems(d), (QStringList{"FEC_INIC - DESC", "NOM_CURS - ASC"}));
        // The direction buttons switch the selected item.
        d->findChild<QListWidget*>(QStringLiteral("ListBoxO"))->setCurrentRow(1);
        click(d, "RbDesc");
        EXPECT_EQ(sortItems(d), (QStringList{"FEC_INIC - DESC", "NOM_CURS - DESC"}));
        // The selected item is already the last, so the list stays as it is.
        click(d, "BtnDisminuir");
        EXPECT_EQ(sortItems(d), (QStringList{"FEC_INIC - DESC", "NOM_CURS - DESC"}));
        g->setCurrentCell(RowNumero, 1);
        // The descending button is still checked, which is why this field comes in as DESC.
        click(d, "BtnOrdenar");
        d->findChild<QListWidget*>(QStringLiteral("ListBoxO"))->setCurrentRow(0);
        click(d, "BtnEliminar");
        EXPECT_EQ(sortItems(d), (QStringList{"NOM_CURS - DESC", "RMT_ZELC - DESC"}));
    }));
    // No row has a condition, so the text has no "where" although the arguments ask for it to be
    // opened.
    EXPECT_EQ(args.condition, QStringLiteral(" order by NOM_CURS DESC,RMT_ZELC DESC"));
}

TEST_F(TKQBETest, LimpiarClearsConditionsAndFilters)
{
    args.descriptors[RowCurso].condition = QStringLiteral("excel");
    args.filters.stateLetters = QStringLiteral("A");
    args.filters.contractFiltersOn = true;
    // Shorter than the grid's 20 rows; its one entry goes to the first row.
    args.filters.contract = QStringList{QStringLiteral("1")};
    ASSERT_TRUE(run([](TKQBE* d) {
        EXPECT_EQ(grid(d, "SGAdicContr")->item(0, 1)->text(), QStringLiteral("1"));
        click(d, "BtnLimpiar");
        EXPECT_EQ(d->condition(RowCurso), QString());
        EXPECT_FALSE(d->findChild<QCheckBox*>(QStringLiteral("ChkActivos"))->isChecked());
        EXPECT_FALSE(d->findChild<QCheckBox*>(QStringLiteral("ChkFiltContr"))->isChecked());
        EXPECT_EQ(grid(d, "SGAdicContr")->item(0, 1)->text(), QString());
    }));
    // Clearing must also hold after accepting: neither the old condition nor the filters come back
    // in the arguments.
    EXPECT_EQ(args.condition, QString());
    EXPECT_FALSE(args.filters.any());
}

TEST_F(TKQBETest, SavedQueriesFromTheDialog)
{
    // Looks at the same folder as the dialog, so the test can check the files themselves.
    QbeSavedQueries saved(QStringLiteral("TFrmPrueba"));
    run([&](TKQBE* d) {
        EXPECT_EQ(d->ownerClassName(), QStringLiteral("TFrmPrueba"));
        auto* list = d->findChild<QListWidget*>(QStringLiteral("LstVwConsulta"));
        d->setCondition(RowCurso, QStringLiteral("excel"));
        grid(d)->setCurrentCell(RowCurso, 1);
        click(d, "BtnOrdenar");
        // Saves the conditions and the sort order now in the dialog under the next free name.
        click(d, "BtnNueva");
        d->setCondition(RowCurso, QStringLiteral("word"));
        d->setCondition(RowNumero, QStringLiteral("> 3"));
        click(d, "BtnNueva");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("SQL002"));
        EXPECT_TRUE(QFile::exists(saved.fileName(QStringLiteral("SQL001"))));

        // Empties the dialog first, so what appears after the next step can only come from the
        // file.
        click(d, "BtnLimpiar");
        click(d, "BtnAnterior");
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(d->condition(RowCurso), QStringLiteral("excel"));
        EXPECT_EQ(d->condition(RowNumero), QString());
        EXPECT_EQ(d->condition(RowFecha), QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(sortItems(d), QStringList{QStringLiteral("NOM_CURS - ASC")});
        click(d, "BtnSiguiente");
        EXPECT_EQ(d->condition(RowNumero), QStringLiteral("> 3"));

        // Renaming through the list renames the file; a taken name is refused.
        list->item(0)->setText(QStringLiteral(" Excel "));
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Excel"));
        EXPECT_TRUE(QFile::exists(saved.fileName(QStringLiteral("Excel"))));
        // Queued here because the refusal is reported while setText() is still running.
        dialogs.expect(MsgButton::Ok);
        // Differs from the renamed first query only in case and is still refused, and the list
        // takes back the old name.
        list->item(1)->setText(QStringLiteral("excel"));
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("SQL002"));
        EXPECT_EQ(dialogs.calls().size(), 1);

        list->setCurrentRow(0);
        click(d, "BtnBorrar");
        EXPECT_EQ(list->count(), 1);
        EXPECT_FALSE(QFile::exists(saved.fileName(QStringLiteral("Excel"))));
    }, false);
    // The dialog was cancelled, yet the files stay changed: saving, renaming and deleting queries
    // take effect at once and do not wait for the dialog to be accepted.
    EXPECT_EQ(saved.names(), QStringList{QStringLiteral("SQL002")});
    EXPECT_EQ(dialogs.problems(), QString());
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Error);

    // The next dialog lists what is in the folder.
    run([](TKQBE* d) {
        auto* list = d->findChild<QListWidget*>(QStringLiteral("LstVwConsulta"));
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("SQL002"));
    }, false);
}

} // namespace

#include "TKQBETest.moc"

/*
 * Exercises the grid, its table model and the navigator against a live dataset of three records.
 * The DataAwareTest fixture supplies the dataset, the source that links it to the controls, and
 * the helpers field() and editing(). Changes are driven from both ends: calls on the dataset must
 * show in the model and the grid, while keys, clicks and index changes in the controls must reach
 * the dataset. Dataset record numbers start at 1 and model rows at 0, so record 2 is row 1. Tests
 * that type into a cell show the grid and give it focus first, since the in-place editor needs
 * both.
 */
#include "DataAwareFixture.h"

#include "platform/core/RecordingDialogService.h"
#include "platform/core/DialogService.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TDBNavigator.h"
#include "platform/ui/TSpeedButton.h"

#include "platform/core/Exception.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QSignalSpy>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {
// Reads the display text of one column from top to bottom, through the model alone, so calling it
// must not disturb the dataset's current record.
QStringList column(const TDataSetTableModel& m, int col)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, col).data().toString();
    return out;
}
} // namespace

TEST_F(DataAwareTest, ModelReadsRowsWithoutMovingTheCursor)
{
    TDataSetTableModel model;
    model.setDataSource(source.get());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "NOM_CURS");
    EXPECT_EQ(column(model, 0), (QStringList{"ALGEBRA", "BIOLOGIA", "CALCULO"}));
    EXPECT_EQ(column(model, 3), (QStringList{"40", "12", ""}));
    // Every row of two columns has been read by now, and the dataset still stands on its first
    // record. The row header marks that record with ">".
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), ">");
}

TEST_F(DataAwareTest, ModelFollowsInsertPostCancelDelete)
{
    TDataSetTableModel model;
    model.setDataSource(source.get());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // Moves to the end first, so the new record is expected as row 3, below the three existing
    // ones.
    ds->last();
    ds->append();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.headerData(3, Qt::Vertical).toString(), "*");
    field("NOM_CURS")->setAsString("DERECHO");
    EXPECT_EQ(model.index(3, 0).data().toString(), "DERECHO") << "the edit buffer shows";
    ds->post();
    EXPECT_EQ(model.rowCount(), 4);
    // The row is asked from the dataset and not taken to be 3, so the check does not depend on
    // where the posted record ends up.
    EXPECT_EQ(model.index(ds->currentRow(), 0).data().toString(), "DERECHO");

    ds->append();
    // Cancelling an append must take the extra row away again, back to the 4 rows from before it.
    ds->cancel();
    EXPECT_EQ(model.rowCount(), 4);

    ds->first();
    ds->deleteRecord();
    EXPECT_EQ(model.rowCount(), 3);
    // With ALGEBRA deleted, the record after it moves up into row 0.
    EXPECT_EQ(model.index(0, 0).data().toString(), "BIOLOGIA");
    EXPECT_FALSE(inserted.isEmpty());
    EXPECT_FALSE(removed.isEmpty());

    ds->edit();
    field("NOM_CURS")->setAsString("BOTANICA");
    // A record being edited is marked "I", while a newly appended one was marked "*" above.
    EXPECT_EQ(model.headerData(ds->currentRow(), Qt::Vertical).toString(), "I");
    ds->cancel();
    EXPECT_EQ(model.index(0, 0).data().toString(), "BIOLOGIA");
}

TEST_F(DataAwareTest, GridRowFollowsTheCursorAndMovesIt)
{
    TDBGrid grid;
    grid.setDataSource(source.get());
    ds->last();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // The link works both ways: last() on the dataset moved the grid to row 2, and choosing row 1
    // in the grid moves the dataset to record 2.
    grid.setCurrentIndex(grid.model()->index(1, 0));
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(grid.selectedField(), field("NOM_CURS"));
    // Changes the column and leaves the row alone, so the selected field becomes NUM_HORA while
    // the record number stays 2.
    grid.setSelectedIndex(3);
    EXPECT_EQ(grid.selectedField(), field("NUM_HORA"));
    EXPECT_EQ(ds->recNo(), 2);
}

TEST_F(DataAwareTest, GridColumnsOfItsOwnAndHooks)
{
    TDBGrid grid;
    // Columns added by hand replace the five the model would take from the dataset. They are
    // defined before the source is set and find their fields by name once it is.
    TColumn* c = grid.columns()->add();
    c->setFieldName("NUM_HORA");
    c->setTitleCaption("Horas");
    c = grid.columns()->add();
    c->setFieldName("NOM_CURS");
    c->setPickList({"ALGEBRA", "BIOLOGIA"});
    grid.setDataSource(source.get());
    EXPECT_EQ(grid.model()->columnCount(), 2);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Horas");
    // The role holds horizontal and vertical flags together, so the mask picks out the right
    // alignment expected of a number.
    EXPECT_EQ(grid.model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    int titles = 0;
    grid.setOptions(grid.options() | TDBGrid::Option::TitleClick);
    // Adds 1 for NOM_CURS and 0 for another column, so a click reported with the wrong column
    // would leave the count at 0.
    grid.OnTitleClick = [&](TDBGrid*, TColumn* col) { titles += col->fieldName() == "NOM_CURS"; };
    emit grid.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(titles, 1);

    // A hidden column leaves the model altogether, so a position in items() need not be the same
    // as a model column.
    grid.columns()->items(0)->setVisible(false);
    EXPECT_EQ(grid.model()->columnCount(), 1);
}

// Columns without a width of their own are measured in the grid font's characters: the
// field's display width or the title, whichever is wider, up to 40 characters; a width
// given or dragged stays.
TEST_F(DataAwareTest, ColumnWidthsFollowTheFieldTitleAndFont)
{
    TDBGrid grid;
    const QStringList fields{"NOM_CURS", "EST_ACTU", "NUM_HORA"};
    for (const QString& f : fields)
        grid.columns()->add()->setFieldName(f);
    grid.columns()->items(1)->setTitleCaption("Estudia actualmente");
    grid.setDataSource(source.get());
    const int cw = grid.fontMetrics().averageCharWidth();
    // Measures at the moment of the call, so the same lambda gives the wider result after the font
    // is changed further down.
    const auto titleWidth = [&grid](const QString& t) { return grid.columns()->titleWidth(t); };
    // A title is measured with the header's margins on both sides of its text.
    const int margins = 2 * grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid.horizontalHeader());
    EXPECT_GE(titleWidth("Estudia actualmente"),
              grid.horizontalHeader()->fontMetrics().horizontalAdvance("Estudia actualmente") + margins);
    // NOM_CURS is reckoned at 20 characters and NUM_HORA at 10, each giving way to a wider title,
    // and 8 pixels are added at the end. With characters 7 pixels wide and a title of 80, NOM_CURS
    // would get 140 + 8 = 148.
    const int expected[] = {qMax(20 * cw, titleWidth("NOM_CURS")) + 8, titleWidth("Estudia actualmente") + 8,
                            qMax(10 * cw, titleWidth("NUM_HORA")) + 8};
    // The expectation for EST_ACTU names the title alone, which is right just as long as the title
    // is wider than the field; this guards that with a field of 4 characters.
    ASSERT_GT(titleWidth("Estudia actualmente"), 4 * cw);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grid.columns()->items(i)->width(), expected[i]) << i;
        EXPECT_EQ(grid.horizontalHeader()->sectionSize(i), expected[i]) << i;
    }
    // 200 characters are cut to the limit of 40, and the column takes the new width without being
    // rebuilt by the test.
    field("NOM_CURS")->setDisplayWidth(200);
    EXPECT_EQ(grid.columns()->items(0)->width(), qMax(40 * cw, titleWidth("NOM_CURS")) + 8);

    // A width set by hand stops the measuring for this column, so it is still 90 after the larger
    // font has widened the other two.
    grid.columns()->items(2)->setWidth(90);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(2), 90);
    QFont bigger = grid.font();
    bigger.setPixelSize(30);
    grid.setFont(bigger);
    const int wide = grid.fontMetrics().averageCharWidth();
    ASSERT_GT(wide, cw);
    EXPECT_GT(grid.horizontalHeader()->sectionSize(1), expected[1]);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), qMax(40 * wide, titleWidth("NOM_CURS")) + 8);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(2), 90);
}

TEST_F(DataAwareTest, GridEditsInPlaceThroughTheField)
{
    TDBGrid grid;
    grid.setDataSource(source.get());
    QModelIndex cell = grid.model()->index(1, 0);
    grid.setCurrentIndex(cell);
    // Writing through the model puts the dataset in edit mode and fills the field, but posts
    // nothing. That is why Escape can still bring BIOLOGIA back.
    EXPECT_TRUE(grid.model()->setData(cell, "ZOOLOGIA"));
    EXPECT_TRUE(editing());
    EXPECT_EQ(field("NOM_CURS")->asString(), "ZOOLOGIA");
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_FALSE(editing());
    EXPECT_EQ(grid.model()->index(1, 0).data().toString(), "BIOLOGIA");

    // Read-only on the field is enough to make its cells refuse an editor. Without columns of its
    // own the grid shows the dataset's fields, and NUM_HORA is model column 3.
    field("NUM_HORA")->setReadOnly(true);
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 3)) & Qt::ItemIsEditable);
}

// A column with an ellipsis over a value that cannot be written (a calculated name, a
// read-only column) still shows its button: the editor opens read-only and the record
// stays as it was.
TEST_F(DataAwareTest, EllipsisOfAReadOnlyColumnStaysWithinReach)
{
    TDBGrid grid;
    TColumn* c = grid.columns()->add();
    c->setFieldName("NOM_CURS");
    c->setReadOnly(true);
    c->setButtonStyle(TColumn::ButtonStyle::Ellipsis);
    grid.setDataSource(source.get());
    int clicks = 0;
    grid.OnEditButtonClick = [&](TDBGrid*) { ++clicks; };
    grid.resize(400, 200);
    grid.show();
    grid.setFocus();
    const QModelIndex cell = grid.model()->index(0, 0);
    grid.setCurrentIndex(cell);
    // F2 must open an editor even here, because the button lives inside it.
    QTest::keyClick(&grid, Qt::Key_F2);

    auto* button = grid.findChild<QToolButton*>(QStringLiteral("EditButton"));
    ASSERT_NE(button, nullptr);
    auto* line = grid.findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isReadOnly());
    // Opening the editor must not start an edit, or merely reaching for the button would leave the
    // record changed or locked in edit mode.
    EXPECT_FALSE(editing());
    button->click();
    EXPECT_EQ(clicks, 1);
    // The model refuses the write as well, so read-only does not rest on the line edit alone.
    EXPECT_FALSE(grid.model()->setData(cell, "OTRO"));
    EXPECT_EQ(field("NOM_CURS")->asString(), "ALGEBRA");
}

// The keyboard's way to a column's button: Alt+Down on the cell, F2 or Alt+Down inside its
// editor; F2 on the cell still opens the editor.
TEST_F(DataAwareTest, ButtonOfAColumnFromTheKeyboard)
{
    TDBGrid grid;
    TColumn* c = grid.columns()->add();
    c->setFieldName("NOM_CURS");
    c->setButtonStyle(TColumn::ButtonStyle::Ellipsis);
    grid.setDataSource(source.get());
    int clicks = 0;
    grid.OnEditButtonClick = [&](TDBGrid*) { ++clicks; };
    grid.resize(400, 200);
    grid.show();
    // The check on focusWidget below needs a window that is exposed and active; without these
    // steps the editor might not get the keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 0));

    QTest::keyClick(&grid, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(grid.currentIndex().row(), 0) << "Alt+Down does not move the row";
    // On the cell, F2 opens the editor and does not press the button, so the count stays at 1.
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_EQ(clicks, 1);
    auto* line = grid.findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), line);
    QTest::keyClick(line, Qt::Key_F2);
    QTest::keyClick(line, Qt::Key_Down, Qt::AltModifier);
    // One click from the cell, one from F2 and one from Alt+Down inside the editor.
    EXPECT_EQ(clicks, 3);
}

// The in-place editor and a post or a reopen that come from elsewhere (the navigator, the
// form): the typed text goes into the row, the editor closes, and Qt hears of no editor it
// does not know, for a plain cell and a cell with a button alike.
TEST_F(DataAwareTest, EditorOpenWhenTheRowIsPostedOrTheDataReopened)
{
    // The handler has to be a plain function, so the lambda can capture nothing and writes to a
    // static list. The list outlives the test, hence the clear().
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    TDBGrid grid;
    grid.columns()->add()->setFieldName("NOM_CURS");
    TColumn* button = grid.columns()->add();
    button->setFieldName("OBS_ERVA");
    button->setButtonStyle(TColumn::ButtonStyle::Ellipsis);
    grid.setDataSource(source.get());
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QApplication::setActiveWindow(&grid);

    enum class Then { Post, Cancel, Reset };
    struct Case {
        const char* label;
        int column;
        const char* field;
        Then then;
    };
    const Case cases[] = {
        {"plain cell, post", 0, "NOM_CURS", Then::Post},
        {"cell with a button, post", 1, "OBS_ERVA", Then::Post},
        {"plain cell, cancel", 0, "NOM_CURS", Then::Cancel},
        {"cell with a button, cancel", 1, "OBS_ERVA", Then::Cancel},
        {"plain cell, columns rebuilt", 0, "NOM_CURS", Then::Reset},
        {"cell with a button, columns rebuilt", 1, "OBS_ERVA", Then::Reset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, c.column));
        // Read anew for each case because the earlier ones change the record: after the first post
        // NOM_CURS holds NUEVO, and that is what a later cancel must give back.
        const QString before = field(c.field)->asString();
        QTest::keyClick(&grid, Qt::Key_F2);
        QWidget* editor = grid.indexWidget(grid.currentIndex());
        ASSERT_NE(editor, nullptr);
        // Becomes null when the editor is deleted, so the check after the switch can tell a
        // deleted editor from a hidden one without touching freed memory.
        QPointer<QWidget> open(editor);
        // The keys go to the widget with the focus, which in a cell with a button may be a part of
        // the editor and not the editor itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("NUEVO"));
        ASSERT_TRUE(editing());
        switch (c.then) {
        case Then::Post:
            ds->post();
            EXPECT_EQ(field(c.field)->asString(), "NUEVO");
            break;
        case Then::Cancel:
            ds->cancel();
            EXPECT_EQ(field(c.field)->asString(), before);
            break;
        case Then::Reset:
            // The grid's columns change under the open editor: the view lets it go.
            grid.columns()->items(c.column)->setVisible(false);
            // Shown again at once, so that the column numbers in the remaining cases and in the
            // check below still fit the model.
            grid.columns()->items(c.column)->setVisible(true);
            break;
        }
        QApplication::processEvents();
        // Qt views hide an editor on closing and may delete it later, so a hidden editor counts as
        // closed too.
        EXPECT_TRUE(!open || !open->isVisible());
        EXPECT_EQ(grid.indexWidget(grid.model()->index(0, c.column)), nullptr);
        // Rebuilding the columns neither posts nor cancels the record, so an edit may still be
        // open. It is dropped here to let the next case start from a record at rest.
        if (editing())
            ds->cancel();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.filter(QStringLiteral("does not belong to this view")).isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(DataAwareTest, NumberCellsRefuseLettersWhileTyping)
{
    TDBGrid grid;
    TColumn* c = grid.columns()->add();
    c->setFieldName("NUM_HORA");
    grid.setDataSource(source.get());
    grid.resize(400, 200);
    grid.show();
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 0));
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* line = grid.findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // The letters are dropped one by one, and with the old text selected the first digit replaces
    // it: 4a5b gives 45.
    QTest::keyClicks(line, "4a5b");
    EXPECT_EQ(line->text(), "45");
    // Leaving the cell writes it.
    grid.setCurrentIndex(grid.model()->index(1, 0));
    // The grid now stands on row 1, so the value is read by row number, which leaves the current
    // record where it is.
    EXPECT_EQ(ds->valueAt(0, ds->fieldByName("NUM_HORA")->index()).toInt(), 45);
}

TEST_F(DataAwareTest, DoubleClickRunsTheGridCommandWithoutStartingAnEdit)
{
    TDBGrid grid;
    grid.setDataSource(source.get());
    grid.resize(400, 200);
    grid.show();
    const QModelIndex cell = grid.model()->index(1, 0);
    grid.setCurrentIndex(cell);
    // Taken after show(), when the grid is laid out and the cell has its place in the viewport.
    const QPoint at = grid.visualRect(cell).center();

    int commands = 0;
    grid.OnDblClick = [&](TDBGrid*) { ++commands; };
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(commands, 1);
    // With a command set, the double click must not open the editor as well; otherwise the command
    // would run over a record in edit mode.
    EXPECT_FALSE(editing());

    // Without a command the double click edits the cell, as the edit triggers say.
    grid.OnDblClick = nullptr;
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(editing());
}

TEST_F(DataAwareTest, NavigatorFollowsTheDataset)
{
    TDBNavigator nav;
    nav.setDataSource(source.get());
    auto enabled = [&](TNavigateBtn b) { return nav.button(b)->isEnabled(); };
    // On the first record there is nowhere to go back to. After nbLast the same holds for nbNext,
    // and in edit mode nbPost is enabled while nbEdit is not.
    EXPECT_FALSE(enabled(TNavigateBtn::nbPrior));
    EXPECT_TRUE(enabled(TNavigateBtn::nbNext));
    nav.btnClick(TNavigateBtn::nbLast);
    EXPECT_EQ(ds->recNo(), 3);
    EXPECT_FALSE(enabled(TNavigateBtn::nbNext));
    nav.btnClick(TNavigateBtn::nbEdit);
    EXPECT_TRUE(enabled(TNavigateBtn::nbPost));
    EXPECT_FALSE(enabled(TNavigateBtn::nbEdit));
    nav.btnClick(TNavigateBtn::nbCancel);
    EXPECT_FALSE(editing());

    RecordingDialogService dialogs;
    // Sends the navigator's question to the recording service while the scope lives, so no real
    // dialog opens and waits for an answer.
    DialogService::Scope scope(dialogs);
    // The answer has to be lined up before the click that asks. Cancel keeps all 3 records; Ok,
    // given next, deletes the last one and leaves 2.
    dialogs.expect(MsgButton::Cancel);
    nav.btnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(ds->recordCount(), 3);
    dialogs.expect(MsgButton::Ok);
    nav.btnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(ds->recordCount(), 2);

    std::vector<TNavigateBtn> before;
    nav.BeforeAction = [&](TDBNavigator*, TNavigateBtn b) {
        before.push_back(b);
        // Abort() leaves the handler by an exception, after the button has been noted. The test
        // catches nothing, so btnClick itself must end the action quietly, with the cursor still
        // on record 2.
        Abort();
    };
    nav.btnClick(TNavigateBtn::nbFirst);
    EXPECT_EQ(before.size(), 1u);
    EXPECT_EQ(ds->recNo(), 2) << "an abort in BeforeAction stops the move";
}

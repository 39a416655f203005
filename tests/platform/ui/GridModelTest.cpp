#include "DataAwareFixture.h"

#include "platform/core/RecordingDialogService.h"
#include "platform/core/DialogService.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TDBNavigator.h"
#include "platform/ui/TSpeedButton.h"

#include "platform/core/Exception.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {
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
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), ">");
}

TEST_F(DataAwareTest, ModelFollowsInsertPostCancelDelete)
{
    TDataSetTableModel model;
    model.setDataSource(source.get());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    ds->last();
    ds->append();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.headerData(3, Qt::Vertical).toString(), "*");
    field("NOM_CURS")->setAsString("DERECHO");
    EXPECT_EQ(model.index(3, 0).data().toString(), "DERECHO") << "the edit buffer shows";
    ds->post();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(ds->currentRow(), 0).data().toString(), "DERECHO");

    ds->append();
    ds->cancel();
    EXPECT_EQ(model.rowCount(), 4);

    ds->first();
    ds->deleteRecord();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), "BIOLOGIA");
    EXPECT_FALSE(inserted.isEmpty());
    EXPECT_FALSE(removed.isEmpty());

    ds->edit();
    field("NOM_CURS")->setAsString("BOTANICA");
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
    grid.setCurrentIndex(grid.model()->index(1, 0));
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(grid.selectedField(), field("NOM_CURS"));
    grid.setSelectedIndex(3);
    EXPECT_EQ(grid.selectedField(), field("NUM_HORA"));
    EXPECT_EQ(ds->recNo(), 2);
}

TEST_F(DataAwareTest, GridColumnsOfItsOwnAndHooks)
{
    TDBGrid grid;
    TColumn* c = grid.columns()->add();
    c->setFieldName("NUM_HORA");
    c->setTitleCaption("Horas");
    c = grid.columns()->add();
    c->setFieldName("NOM_CURS");
    c->setPickList({"ALGEBRA", "BIOLOGIA"});
    grid.setDataSource(source.get());
    EXPECT_EQ(grid.model()->columnCount(), 2);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Horas");
    EXPECT_EQ(grid.model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    int titles = 0;
    grid.setOptions(grid.options() | TDBGrid::Option::TitleClick);
    grid.OnTitleClick = [&](TDBGrid*, TColumn* col) { titles += col->fieldName() == "NOM_CURS"; };
    emit grid.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(titles, 1);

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
    const auto titleWidth = [&grid](const QString& t) { return grid.horizontalHeader()->fontMetrics().horizontalAdvance(t) + 4; };
    const int expected[] = {qMax(20 * cw, titleWidth("NOM_CURS")) + 8, titleWidth("Estudia actualmente") + 8,
                            qMax(10 * cw, titleWidth("NUM_HORA")) + 8};
    ASSERT_GT(titleWidth("Estudia actualmente"), 4 * cw);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grid.columns()->items(i)->width(), expected[i]) << i;
        EXPECT_EQ(grid.horizontalHeader()->sectionSize(i), expected[i]) << i;
    }
    field("NOM_CURS")->setDisplayWidth(200);
    EXPECT_EQ(grid.columns()->items(0)->width(), qMax(40 * cw, titleWidth("NOM_CURS")) + 8);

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
    EXPECT_TRUE(grid.model()->setData(cell, "ZOOLOGIA"));
    EXPECT_TRUE(editing());
    EXPECT_EQ(field("NOM_CURS")->asString(), "ZOOLOGIA");
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_FALSE(editing());
    EXPECT_EQ(grid.model()->index(1, 0).data().toString(), "BIOLOGIA");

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
    QTest::keyClick(&grid, Qt::Key_F2);

    auto* button = grid.findChild<QToolButton*>(QStringLiteral("EditButton"));
    ASSERT_NE(button, nullptr);
    auto* line = grid.findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isReadOnly());
    EXPECT_FALSE(editing());
    button->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(grid.model()->setData(cell, "OTRO"));
    EXPECT_EQ(field("NOM_CURS")->asString(), "ALGEBRA");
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
    QTest::keyClicks(line, "4a5b");
    EXPECT_EQ(line->text(), "45");
    // Leaving the cell writes it.
    grid.setCurrentIndex(grid.model()->index(1, 0));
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
    const QPoint at = grid.visualRect(cell).center();

    int commands = 0;
    grid.OnDblClick = [&](TDBGrid*) { ++commands; };
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(commands, 1);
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
    DialogService::Scope scope(dialogs);
    dialogs.expect(MsgButton::Cancel);
    nav.btnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(ds->recordCount(), 3);
    dialogs.expect(MsgButton::Ok);
    nav.btnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(ds->recordCount(), 2);

    std::vector<TNavigateBtn> before;
    nav.BeforeAction = [&](TDBNavigator*, TNavigateBtn b) {
        before.push_back(b);
        Abort();
    };
    nav.btnClick(TNavigateBtn::nbFirst);
    EXPECT_EQ(before.size(), 1u);
    EXPECT_EQ(ds->recNo(), 2) << "an abort in BeforeAction stops the move";
}

// The code combo boxes: descriptions shown, codes returned, and the data-aware one bound
// to a field.
#include "components/TDBCmbCodigoBox.h"
#include "components/TKsCmbCodigo.h"

#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/UiErrors.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// Checks two combo boxes that pair a list of shown items with a parallel list of codes, matched by
// position. The first tests drive the plain box directly: filling, looking up, selecting and
// painting. The rest use a fixture that chains a dataset, a data source and the data-aware box,
// where moving to a record changes the selection and a choice by the user flows back into the
// field only when the record is posted.
TEST(TKsCmbCodigo, FillsFromCommaSeparatedPairs)
{
    // An empty code drops the name at its position, so "1,,3," keeps Uno and Tres. A missing name
    // becomes an empty item, and a name beyond the last code is dropped.
    struct Case {
        const char* name;
        const char* codes;
        const char* names;
        QStringList items;
        QStringList codigos;
    } cases[] = {
        {"pairs, trimmed", "1, 2 ,3", "Tarvel Ltda, Brisol SA ,Demo", {"Tarvel Ltda", "Brisol SA", "Demo"}, {"1", "2", "3"}},
        {"empty codes skipped", "1,,3,", "Uno,Dos,Tres,Cuatro", {"Uno", "Tres"}, {"1", "3"}},
        {"fewer names", "1,2", "Uno", {"Uno", ""}, {"1", "2"}},
        {"more names", "1", "Uno,Dos", {"Uno"}, {"1"}},
        {"nothing", "", "", {}, {}},
    };
    TKsCmbCodigo cmb;
    // An item already there shows that filling replaces the lists and does not add to them.
    cmb.addItemCodigo("previous", "9");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cmb.fillPairs(QString::fromUtf8(c.codes), QString::fromUtf8(c.names));
        EXPECT_EQ(cmb.items(), c.items);
        EXPECT_EQ(cmb.codigos(), c.codigos);
    }
}

TEST(TKsCmbCodigo, SelectedCodeFollowsTheItemIndex)
{
    TKsCmbCodigo cmb;
    cmb.setItems({"x=y Igual", "x<>y No Igual", "x >y Mayor que", "Otro", "Sin código"});
    // One code fewer than items, so index 4 has no code and gives an empty text; "=" stands twice
    // to test which one a search finds.
    cmb.setCodigos({"=", "<>", ">", "="});
    struct Case {
        int index;
        const char* code;
    } cases[] = {{0, "="}, {2, ">"}, {3, "="}, {4, ""}, {-1, ""}};
    for (const Case& c : cases) {
        cmb.setItemIndex(c.index);
        EXPECT_EQ(cmb.codigo(), QString::fromLatin1(c.code)) << c.index;
    }

    // The first match wins and blanks around the code are ignored. A code that is not found, or is
    // empty, clears the selection to -1.
    struct Find {
        const char* code;
        int index;
    } finds[] = {{"=", 0}, {" <> ", 1}, {">", 2}, {"<", -1}, {"", -1}};
    for (const Find& f : finds) {
        SCOPED_TRACE(f.code);
        EXPECT_EQ(cmb.indexOfCodigo(QString::fromLatin1(f.code)), f.index);
        EXPECT_EQ(cmb.selectCodigo(QString::fromLatin1(f.code)), f.index >= 0);
        EXPECT_EQ(cmb.itemIndex(), f.index);
    }
}

TEST(TKsCmbCodigo, AssigningCodigosCopiesTheList)
{
    TKsCmbCodigo cmb;
    QStringList codes{"A", "B"};
    cmb.setItems({"Alfa", "Beta"});
    cmb.setCodigos(codes);
    // Changing the caller's list afterwards must not reach the box.
    codes[0] = "Z";
    cmb.setItemIndex(0);
    EXPECT_EQ(cmb.codigo(), QStringLiteral("A"));
}

TEST(TKsCmbCodigo, OwnerDrawnItemsUseTheirColoursAndBoldFont)
{
    TKsCmbCodigo cmb;
    cmb.fillPairs("1,2", "Uno,Dos");
    cmb.setOwnerDrawn(QColor(0, 0, 128), QColor(255, 255, 225), true);
    EXPECT_TRUE(cmb.font().bold());
    EXPECT_EQ(cmb.palette().color(QPalette::Text), QColor(0, 0, 128));
    EXPECT_EQ(cmb.palette().color(QPalette::Base), QColor(255, 255, 225));
    cmb.resize(200, 24);
    // The picture without a selection serves as background; pixels that differ from it later
    // belong to the drawn text.
    cmb.setCurrentIndex(-1);
    const QImage shot = cmb.grab().toImage();
    bool navy = false;
    cmb.setCurrentIndex(0);
    const QImage withText = cmb.grab().toImage();
    // Navy has 128 more blue than red, while the pale background has less blue than red, so a
    // margin of 40 also accepts edge pixels blended between the two. The loops stop at the first
    // hit.
    for (int y = 0; y < withText.height() && !navy; ++y)
        for (int x = 0; x < withText.width() && !navy; ++x)
            navy = withText.pixel(x, y) != shot.pixel(x, y) && qBlue(withText.pixel(x, y)) > qRed(withText.pixel(x, y)) + 40;
    EXPECT_TRUE(navy) << "the selected description is drawn in navy";
}

// The data-aware combo on a unit field.
class CodeBoxTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ds = std::make_unique<TClientDataSet>();
        ds->fieldDefs() = FieldDefs{
            FieldDef{"UNI_TIEM", FieldType::String, 2},
            FieldDef{"NUM_HORA", FieldType::Integer, 0},
        };
        ds->createDataSet();
        // These become records 1 to 6, the numbers the tests pass to setRecNo. The invalid value
        // leaves its field null, and "Z" is missing from the codes below.
        for (const QVariant& v : {QVariant("H"), QVariant("D"), QVariant("Z"), QVariant(), QVariant("x"), QVariant("d")}) {
            ds->append();
            if (v.isValid())
                ds->fieldByName("UNI_TIEM")->setValue(v);
            ds->post();
        }
        ds->first();
        source = std::make_unique<TDataSource>();
        source->setDataSet(ds.get());
        cmb = std::make_unique<TDBCmbCodigoBox>();
        cmb->setItems({"Horas", "Días", "Semanas", "Equis", "Equis bis"});
        // The last two items share a code on purpose, to show that the first one is selected.
        cmb->setCodigos({"H", "D", "S", "X", "X"});
        cmb->setDataSource(source.get());
        cmb->setDataField("UNI_TIEM");
    }
    // The box goes first, while the data source and dataset it is linked to still exist.
    void TearDown() override { cmb.reset(); }

    TField* unit() const { return ds->fieldByName("UNI_TIEM"); }
    bool editing() const { return ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert; }
    // Imitates a choice by the user: setCurrentIndex alone does not emit activated, which Qt keeps
    // for user interaction.
    void choose(int index)
    {
        cmb->setCurrentIndex(index);
        emit cmb->activated(index);
    }

    // Members are destroyed in reverse order, so the dataset outlives the source that points to
    // it.
    std::unique_ptr<TClientDataSet> ds;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<TDBCmbCodigoBox> cmb;
};

TEST_F(CodeBoxTest, ShowsTheItemOfTheFieldsCode)
{
    struct Case {
        int recNo;
        int index;
        const char* note;
    } cases[] = {
        {1, 0, "H"}, {2, 1, "D"}, {3, -1, "not among the codes"}, {4, -1, "null"},
        {5, 3, "two items share the code: the first"}, {6, 1, "without regard to case"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ds->setRecNo(c.recNo);
        EXPECT_EQ(cmb->itemIndex(), c.index);
        if (c.index < 0) {
            EXPECT_EQ(cmb->currentText(), QString());
        }
    }
    EXPECT_FALSE(editing()) << "showing never edits";
}

TEST_F(CodeBoxTest, ChoosingAnItemEditsAndWritesItsCodeOnUpdate)
{
    choose(2);
    EXPECT_TRUE(editing());
    // The choice has opened the edit but still waits in the box; the post below moves "S" into the
    // field.
    EXPECT_EQ(unit()->asString(), QStringLiteral("H")) << "written when the record is updated";
    ds->post();
    EXPECT_EQ(unit()->asString(), QStringLiteral("S"));
    EXPECT_EQ(cmb->itemIndex(), 2);
}

TEST_F(CodeBoxTest, AValueNotAmongTheCodesStaysUnlessTheUserChangesIt)
{
    ds->setRecNo(3);
    // The box shows nothing for "Z", yet an edit and post without a user change must not write
    // that empty selection over it.
    ds->edit();
    ds->post();
    EXPECT_EQ(unit()->asString(), QStringLiteral("Z"));

    // Opening the list counts as a change: nothing selected is written as empty.
    cmb->show();
    cmb->showPopup();
    cmb->hidePopup();
    EXPECT_TRUE(editing());
    ds->post();
    // Either form of empty is accepted, null or an empty string.
    EXPECT_TRUE(unit()->isNull() || unit()->asString().isEmpty());
}

TEST_F(CodeBoxTest, ItemsAndCodesAssignedLaterShowTheFieldAgain)
{
    ds->setRecNo(3);
    EXPECT_EQ(cmb->itemIndex(), -1);
    // "Z" now stands at position 2, which has an item, so the record is shown without moving in
    // the dataset.
    cmb->setCodigos({"H", "D", "Z"});
    EXPECT_EQ(cmb->itemIndex(), 2);
    cmb->setItems({"Horas", "Días"});
    EXPECT_EQ(cmb->itemIndex(), -1) << "a code without an item selects nothing";
}

TEST_F(CodeBoxTest, EscapeTakesBackTheChoice)
{
    choose(1);
    EXPECT_EQ(cmb->itemIndex(), 1);
    // Escape drops the pending choice and brings back the field's own item, so the post cannot
    // write "D".
    QTest::keyClick(cmb.get(), Qt::Key_Escape);
    EXPECT_EQ(cmb->itemIndex(), 0);
    ds->post();
    EXPECT_EQ(unit()->asString(), QStringLiteral("H"));
}

TEST_F(CodeBoxTest, WithoutEditingNothingChanges)
{
    // Without automatic editing the source refuses to open an edit, so choosing, moving by key and
    // opening the list must each leave the record alone.
    source->setAutoEdit(false);
    choose(1);
    EXPECT_FALSE(editing());
    EXPECT_EQ(cmb->itemIndex(), 0) << "the field's item comes back";
    QTest::keyClick(cmb.get(), Qt::Key_Down);
    EXPECT_EQ(cmb->itemIndex(), 0);
    cmb->show();
    cmb->showPopup();
    EXPECT_FALSE(cmb->view()->isVisible()) << "the list does not open";
    EXPECT_FALSE(editing());
}

TEST_F(CodeBoxTest, EditPartIsReadOnlyUnlessEditing)
{
    // The default style has an edit part, which the read-only checks below depend on.
    ASSERT_NE(cmb->lineEdit(), nullptr);
    EXPECT_TRUE(cmb->lineEdit()->isReadOnly());
    ds->edit();
    EXPECT_FALSE(cmb->lineEdit()->isReadOnly());
    // Leaving the edit by cancel must lock the edit part again.
    ds->cancel();
    EXPECT_TRUE(cmb->lineEdit()->isReadOnly());
    // This style has no edit part, and switching to it must keep the item of the current record.
    cmb->setStyle(TDBCmbCodigoBox::Style::DropDownList);
    EXPECT_EQ(cmb->lineEdit(), nullptr);
    EXPECT_EQ(cmb->itemIndex(), 0);
}

TEST_F(CodeBoxTest, CharactersTheFieldRejectsAreDiscarded)
{
    // An integer field takes digits only, so the letter must not even open an edit. The digit
    // does, although "5" is not among the codes.
    cmb->setDataField("NUM_HORA");
    cmb->setCodigos({"1", "2", "3"});
    QTest::keyClick(cmb.get(), Qt::Key_X);
    EXPECT_FALSE(editing());
    QTest::keyClick(cmb.get(), Qt::Key_5);
    EXPECT_TRUE(editing()) << "a digit puts the link into edit";
}

TEST_F(CodeBoxTest, RemovingTheDataSourceClearsTheLink)
{
    EXPECT_EQ(cmb->itemIndex(), 0);
    // The source is destroyed while the box still points to it; the box must drop the link, its
    // field and the shown item.
    source.reset();
    EXPECT_EQ(cmb->dataSource(), nullptr);
    EXPECT_EQ(cmb->field(), nullptr);
    EXPECT_EQ(cmb->itemIndex(), -1);
}

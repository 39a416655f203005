/*
 * Drives data-aware widgets with simulated keys and clicks and checks both directions: the cursor
 * moves and the widget shows the record, or the user acts and the field changes. Text typed into
 * an edit stays pending until Return, loss of focus or a post writes it, while check boxes and
 * radio buttons write at once. Most tests bind a widget to the fixture's table, so expected values
 * follow its three rows; the last one builds its own table for a calculated field.
 */
#include "DataAwareFixture.h"

#include "platform/core/Variant.h"
#include "platform/ui/TDBCheckBox.h"
#include "platform/ui/TDBComboBox.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBMemo.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/TDBText.h"
#include "platform/ui/UiErrors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

template <typename W>
std::unique_ptr<W> bound(TDataSource* source, const char* fieldName)
{
    auto w = std::make_unique<W>();
    w->setDataSource(source);
    w->setDataField(fieldName);
    return w;
}

// Selects the whole text of an edit or editable combo, so typing replaces it.
void selectAll(QWidget* w)
{
    // Other widgets are left as they are. A combo must be editable, since a list-only one has no
    // line edit to select in.
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->lineEdit()->selectAll();
}

// Types into an edit and leaves it, as the user would, without showing a window.
void typeAndLeave(QWidget* w, const QString& text)
{
    selectAll(w);
    QTest::keyClicks(w, text);
    // No window is shown, so no real focus change occurs. sendEvent() delivers the event directly,
    // and the field has been written or refused by the time it returns.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

} // namespace

TEST_F(DataAwareTest, EditFollowsTheCursorAndShowsNullEmpty)
{
    auto edit = bound<TDBEdit>(source.get(), "NUM_HORA");
    EXPECT_EQ(edit->text(), "40");
    ds->next();
    EXPECT_EQ(edit->text(), "12");
    ds->next();
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(edit->valueIsNull());
    // Closing must clear the widget and lock it, as there is no record left to edit.
    ds->close();
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(DataAwareTest, TypingEditsTheDatasetAndExitWritesTheField)
{
    auto edit = bound<TDBEdit>(source.get(), "NOM_CURS");
    int changes = 0;
    edit->OnChange = [&](IDataAwareWidget*) { ++changes; };
    typeAndLeave(edit.get(), "GEOMETRIA");
    EXPECT_TRUE(editing());
    EXPECT_GT(changes, 0);
    // Leaving the edit writes the field while the record is still being edited; the stored row is
    // checked after the post.
    EXPECT_EQ(field("NOM_CURS")->asString(), "GEOMETRIA");
    ds->post();
    EXPECT_EQ(ds->valueAt(0, 0).toString(), "GEOMETRIA");
}

TEST_F(DataAwareTest, EnterWritesAndPostTakesPendingText)
{
    auto edit = bound<TDBEdit>(source.get(), "NOM_CURS");
    selectAll(edit.get());
    QTest::keyClicks(edit.get(), "QUIMICA");
    // Return writes the field though the focus stays in the edit.
    QTest::keyClick(edit.get(), Qt::Key_Return);
    EXPECT_EQ(field("NOM_CURS")->asString(), "QUIMICA");

    selectAll(edit.get());
    QTest::keyClicks(edit.get(), "FISICA");
    // Post asks the controls for their data first.
    ds->post();
    EXPECT_EQ(ds->valueAt(0, 0).toString(), "FISICA");
}

TEST_F(DataAwareTest, EscapeShowsTheFieldAgain)
{
    auto edit = bound<TDBEdit>(source.get(), "NOM_CURS");
    selectAll(edit.get());
    QTest::keyClicks(edit.get(), "OTRO");
    QTest::keyClick(edit.get(), Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "ALGEBRA");
    // Escape dropped the typed text, so the post finds nothing pending and the stored name stays.
    ds->post();
    EXPECT_EQ(ds->valueAt(0, 0).toString(), "ALGEBRA");
}

TEST_F(DataAwareTest, ReadOnlyCases)
{
    struct Case {
        const char* what;
        std::function<void(DataAwareTest&, TDBEdit&)> arrange;
    };
    const Case cases[] = {
        {"read-only field", [](DataAwareTest& t, TDBEdit&) { t.field("NOM_CURS")->setReadOnly(true); }},
        {"read-only widget", [](DataAwareTest&, TDBEdit& e) { e.setReadOnly(true); }},
        {"no auto-edit in browse", [](DataAwareTest& t, TDBEdit&) { t.source->setAutoEdit(false); }},
        {"unknown field", [](DataAwareTest&, TDBEdit& e) { e.setDataField("NO_SUCH"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework ran SetUp() once for the whole test, but each case alters a field, the
        // source or the widget. Rebuilding keeps one case from deciding the next; the edit lives
        // inside the loop, so it is gone before its table is replaced.
        SetUp();
        auto edit = bound<TDBEdit>(source.get(), "NOM_CURS");
        c.arrange(*this, *edit);
        // Makes the widget take in the changed settings before its state is checked.
        edit->dataLink().refresh();
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_FALSE(edit->canEdit());
        QTest::keyClicks(edit.get(), "ZZ");
        EXPECT_FALSE(editing());
    }
}

TEST_F(DataAwareTest, RejectedTextKeepsTheEditAndReportsTheError)
{
    QStringList shown;
    // While the scope lives, errors reported by the widgets land in this list.
    UiErrors::Scope scope([&](const Exception& e) { shown << e.message(); });
    field("NOM_CURS")->OnValidate = [](TField* f) {
        // During validation the field already answers with the new value; once the handler throws
        // it is back to ALGEBRA, as checked below.
        if (f->asString() == "MALO")
            throw EDatabaseError("Nombre no válido");
    };
    auto edit = bound<TDBEdit>(source.get(), "NOM_CURS");
    // The exception does not escape from the focus event; it arrives through the scope instead.
    typeAndLeave(edit.get(), "MALO");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "Nombre no válido");
    EXPECT_EQ(field("NOM_CURS")->asString(), "ALGEBRA");
    EXPECT_EQ(edit->text(), "MALO") << "the typed text stays for correction";
}

TEST_F(DataAwareTest, MemoKeepsLineBreaks)
{
    auto memo = bound<TDBMemo>(source.get(), "OBS_ERVA");
    EXPECT_EQ(memo->toPlainText(), "primera linea\nsegunda");
    ds->next();
    EXPECT_TRUE(memo->valueIsNull());
    QTest::keyClicks(memo.get(), "uno");
    // In a memo Return is part of the text, unlike in an edit, where it writes the field. The text
    // is still pending here and the post collects it.
    QTest::keyClick(memo.get(), Qt::Key_Return);
    QTest::keyClicks(memo.get(), "dos");
    EXPECT_TRUE(editing());
    ds->post();
    EXPECT_EQ(ds->valueAt(1, 4).toString(), "uno\ndos");
}

TEST_F(DataAwareTest, CheckBoxShowsYesNoAndNeither)
{
    auto box = bound<TDBCheckBox>(source.get(), "EST_ACTU");
    box->setValueChecked("S");
    box->setValueUnchecked("N");
    // In row order: "S" is checked, "N" is unchecked, and "X" matches neither value and shows as
    // partial.
    const Qt::CheckState expected[] = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
    for (Qt::CheckState state : expected) {
        EXPECT_EQ(box->checkState(), state) << "record " << ds->recNo();
        ds->next();
    }
}

TEST_F(DataAwareTest, CheckBoxClickWritesTheFieldAtOnce)
{
    auto box = bound<TDBCheckBox>(source.get(), "EST_ACTU");
    box->setValueChecked("S");
    box->setValueUnchecked("N");
    QString seen;
    // Reads the field inside the handler, so "N" proves that the write comes before OnClick.
    box->OnClick = [&](TDBCheckBox*) { seen = field("EST_ACTU")->asString(); };
    box->click();
    EXPECT_TRUE(editing());
    EXPECT_EQ(seen, "N");
    box->click();
    EXPECT_EQ(field("EST_ACTU")->asString(), "S");

    // Drops the pending edit first, so moving to the last row does not store it.
    ds->cancel();
    ds->last(); // "X": neither value; a click checks it
    box->click();
    EXPECT_EQ(field("EST_ACTU")->asString(), "S");
}

TEST_F(DataAwareTest, CheckBoxOnReadOnlyFieldIgnoresClicks)
{
    field("EST_ACTU")->setReadOnly(true);
    auto box = bound<TDBCheckBox>(source.get(), "EST_ACTU");
    box->setValueChecked("S");
    box->setValueUnchecked("N");
    box->click();
    // The record holds "S", so the box must still show it after the click and not a state the
    // field lacks.
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_FALSE(editing());
}

TEST_F(DataAwareTest, RadioGroupMapsValuesBothWays)
{
    auto group = bound<TDBRadioGroup>(source.get(), "CUR_INEX");
    // Items and values pair up by position: the button "&Interno" stands for "I". The ampersand
    // marks the shortcut letter.
    group->setItems({"&Interno", "&Externo"});
    group->setValues({"I", "E"});
    EXPECT_EQ(group->itemIndex(), 0);
    ds->next();
    EXPECT_EQ(group->itemIndex(), 1);
    ds->next();
    EXPECT_EQ(group->itemIndex(), -1) << "a value no button stands for";
    // Null here describes the widget, not the field, which holds "Z".
    EXPECT_TRUE(group->valueIsNull());

    group->button(0)->click();
    EXPECT_TRUE(editing());
    EXPECT_EQ(field("CUR_INEX")->asString(), "I");
    QTest::keyClick(group.get(), Qt::Key_Escape);
    // Cancelling brings back "Z", and the group must clear its button again.
    ds->cancel();
    EXPECT_EQ(group->itemIndex(), -1);
}

TEST_F(DataAwareTest, ComboBoxStyles)
{
    auto list = bound<TDBComboBox>(source.get(), "NOM_CURS");
    // In this style the combo can show just its items, so a field value missing from the list
    // gives index -1.
    list->setStyle(TDBComboBox::Style::DropDownList);
    list->setItems({"ALGEBRA", "BIOLOGIA"});
    EXPECT_EQ(list->currentIndex(), 0);
    ds->last();
    EXPECT_EQ(list->currentIndex(), -1) << "CALCULO is not an item";

    // A combo left in its default style is editable and shows CALCULO though its list lacks it;
    // typeAndLeave() depends on that line edit.
    auto typed = bound<TDBComboBox>(source.get(), "NOM_CURS");
    typed->setItems({"ALGEBRA"});
    EXPECT_EQ(typed->currentText(), "CALCULO");
    typeAndLeave(typed.get(), "DIBUJO");
    EXPECT_EQ(field("NOM_CURS")->asString(), "DIBUJO");
}

TEST_F(DataAwareTest, TextLabelShowsDisplayText)
{
    auto label = bound<TDBText>(source.get(), "NOM_CURS");
    EXPECT_EQ(label->text(), "ALGEBRA");
    ds->edit();
    // The label must follow a value set in code before the record is posted.
    field("NOM_CURS")->setAsString("NUEVO");
    EXPECT_EQ(label->text(), "NUEVO");
}

// Calculated fields (employee and place names of the course form) show in edits and labels
// as the cursor moves, though they are never stored.
TEST(DataAwareCalculated, EditAndLabelShowACalculatedField)
{
    // Declared ahead of the source and widgets, so it outlives them when the test ends.
    TClientDataSet ds;
    ds.fieldDefs() = FieldDefs{FieldDef{"COD_EMPL", FieldType::Integer, 0}};
    // The calculated field and its handler are in place before the dataset is created and the
    // first row is added.
    TField* name = ds.createField(FieldType::String, "NOM_EMPL", FieldKind::Calculated, 40);
    ds.OnCalcFields = [](TDataSet* d) {
        d->fieldByName("NOM_EMPL")->setAsString(QStringLiteral("Empleado %1").arg(d->fieldByName("COD_EMPL")->asInteger()));
    };
    ds.createDataSet();
    for (int code : {7, 9}) {
        ds.append();
        ds.fieldByName("COD_EMPL")->setValue(code);
        ds.post();
    }
    ds.first();
    // Checks the calculation by itself, so a later mismatch points at the widgets.
    ASSERT_EQ(name->asString(), QStringLiteral("Empleado 7"));
    TDataSource source;
    source.setDataSet(&ds);
    auto edit = bound<TDBEdit>(&source, "NOM_EMPL");
    auto label = bound<TDBText>(&source, "NOM_EMPL");
    EXPECT_EQ(edit->text(), QStringLiteral("Empleado 7"));
    EXPECT_EQ(label->text(), QStringLiteral("Empleado 7"));
    // A calculated field cannot be typed into, even with a writable dataset behind it.
    EXPECT_TRUE(edit->isReadOnly());
    ds.next();
    EXPECT_EQ(edit->text(), QStringLiteral("Empleado 9"));
    EXPECT_EQ(label->text(), QStringLiteral("Empleado 9"));

    // Changing the code while editing shows the new name at once, not after the post.
    ds.edit();
    ds.fieldByName("COD_EMPL")->setValue(12);
    EXPECT_EQ(edit->text(), QStringLiteral("Empleado 12"));
    EXPECT_EQ(label->text(), QStringLiteral("Empleado 12"));
    // With the code back at 9 the name must be worked out again, not left at 12.
    ds.cancel();
    EXPECT_EQ(edit->text(), QStringLiteral("Empleado 9"));
}

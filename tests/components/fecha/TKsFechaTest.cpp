/*
 * Drives a date button through a scripted calendar window and checks which date the window opens
 * on, what the button reports through fecha(), and whether the choice reaches a bound dataset
 * field. The fixture freezes the clock, fixes the short date format and builds a two-row dataset,
 * with the cursor on the row that has a date. A test optionally binds the button, sets the
 * script's pick, installs the driver and clicks. The click handler logs fecha(), so both its value
 * and its timing relative to the write can be checked.
 */
#include "CalendarScript.h"

#include "components/TKsFecha.h"
#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/UiErrors.h"

#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The frozen "today" is a leap day and differs from kStored, so a calendar opened on the fallback
// date cannot be confused with one opened on the field's date.
const QDate kToday(2024, 2, 29);
const QDate kStored(2023, 12, 5);

class KsFechaTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The format settings are shared state outside the fixture, so they are saved here and put
        // back in TearDown; otherwise a test that changes the format would affect later ones.
        savedFormats = FormatSettings::current();
        FormatSettings fs;
        fs.dateFormat = QStringLiteral("dd/MM/yyyy");
        FormatSettings::setCurrent(fs);

        ds = std::make_unique<TClientDataSet>();
        ds->setName("QryBiZelcu");
        ds->fieldDefs() = FieldDefs{
            FieldDef{"NOM_CURS", FieldType::String, 20},
            FieldDef{"FEC_INIC", FieldType::Date, 0},
        };
        // The field definitions must be in place before the dataset is created from them.
        ds->createDataSet();
        addRow("ALGEBRA", kStored);
        addRow("BIOLOGIA", QVariant());
        // After the two appends the cursor is on the undated row; going back to the first makes
        // kStored the current value the tests expect.
        ds->first();
        source = std::make_unique<TDataSource>();
        source->setDataSet(ds.get());

        form = std::make_unique<QWidget>();
        button = new TKsFecha(form.get());
        // Logging fecha() inside the handler shows what a form would read at that moment, not just
        // the value after the click has finished.
        button->OnClick = [this] { clicks << button->fecha(); };
    }

    void TearDown() override { FormatSettings::setCurrent(savedFormats); }

    void addRow(const QString& name, const QVariant& date)
    {
        ds->append();
        ds->fieldByName("NOM_CURS")->setAsString(name);
        // An invalid variant leaves the field unset, so the second row is posted without a date.
        if (date.isValid())
            ds->fieldByName("FEC_INIC")->setValue(date);
        ds->post();
    }

    void bind()
    {
        button->setDataSource(source.get());
        button->setDatField("FEC_INIC");
    }

    TField* fecInic() const { return ds->fieldByName("FEC_INIC"); }

    FormatSettings savedFormats;
    // As a member initializer this fixes the time before SetUp creates the button, and it lasts
    // until the fixture is destroyed.
    Clock::Scope clock{QDateTime(kToday, QTime(9, 15))};
    std::unique_ptr<TClientDataSet> ds;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<QWidget> form;
    TKsFecha* button = nullptr;
    QStringList clicks; // fecha() as OnClick saw it
    // install() captures this object by pointer and returns a scope. Tests hold that scope in a
    // local, so it ends before the fixture does, and they may change pick between clicks.
    CalendarScript calendar;
};

TEST_F(KsFechaTest, IsTheFlatCalendarButtonOfTheForms)
{
    EXPECT_EQ(button->hint(), "Fecha");
    EXPECT_TRUE(button->flat());
    EXPECT_EQ(button->size(), QSize(28, 28));
    // Lowercasing the name keeps the check independent of how the glyph's name is capitalised.
    EXPECT_EQ(button->glyphName().toLower(), "fecha");
    EXPECT_EQ(button->numGlyphs(), 2);
    EXPECT_FALSE(button->icon().isNull());
}

TEST_F(KsFechaTest, PickingADateWritesTheBoundFieldAndPutsTheDatasetIntoEdit)
{
    bind();
    calendar.pick = QDate(2024, 1, 17);
    auto driver = calendar.install();

    button->click();

    EXPECT_EQ(calendar.runs, 1);
    EXPECT_EQ(calendar.parent, form.get());
    // The field holds 5 December 2023, so the window opens there and not on the frozen today.
    EXPECT_EQ(calendar.openedOn, kStored);
    EXPECT_EQ(ds->state(), TDataSetState::Edit);
    EXPECT_EQ(fecInic()->value(), QVariant(QDate(2024, 1, 17)));
    EXPECT_EQ(button->fecha(), "17/01/2024");
    // OnClick runs once, after the choice.
    EXPECT_EQ(clicks, QStringList{"17/01/2024"});
}

// Whether the chosen date reaches the field depends on the source's AutoEdit and on the
// dataset's state; fecha() takes it in every case.
struct WriteCase {
    const char* name;
    bool autoEdit;
    TDataSetState before;
    bool written;
    TDataSetState after;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class KsFechaWriteTest : public KsFechaTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(KsFechaWriteTest, WritesAccordingToAutoEditAndState)
{
    const WriteCase& c = GetParam();
    source->setAutoEdit(c.autoEdit);
    if (c.before == TDataSetState::Edit)
        ds->edit();
    else if (c.before == TDataSetState::Insert)
        ds->insert();
    // The old value is read after the state change, because insert() changes the current record.
    // It matters in the cases where nothing is written.
    const QVariant old = fecInic()->value();
    bind();
    calendar.pick = QDate(2024, 2, 3);
    auto driver = calendar.install();

    button->click();

    EXPECT_EQ(button->fecha(), "03/02/2024");
    EXPECT_EQ(ds->state(), c.after);
    EXPECT_EQ(fecInic()->value(), c.written ? QVariant(QDate(2024, 2, 3)) : old);
    EXPECT_EQ(clicks, QStringList{"03/02/2024"});
}

// With AutoEdit on, a browsing dataset goes into Edit and takes the date. With it off, the date is
// written only while inserting: ManualEditing keeps its old value although the dataset is already
// in Edit.
INSTANTIATE_TEST_SUITE_P(
    Cases, KsFechaWriteTest,
    ::testing::Values(WriteCase{"AutoEditBrowse", true, TDataSetState::Browse, true, TDataSetState::Edit},
                      WriteCase{"AutoEditEditing", true, TDataSetState::Edit, true, TDataSetState::Edit},
                      WriteCase{"AutoEditInserting", true, TDataSetState::Insert, true, TDataSetState::Insert},
                      WriteCase{"ManualBrowse", false, TDataSetState::Browse, false, TDataSetState::Browse},
                      WriteCase{"ManualEditing", false, TDataSetState::Edit, false, TDataSetState::Edit},
                      WriteCase{"ManualInserting", false, TDataSetState::Insert, true, TDataSetState::Insert}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(KsFechaTest, AFieldValidationThatRejectsTheDateKeepsTheOldValueAndReportsIt)
{
    QStringList reported;
    // The exception does not leave click(); it arrives at this handler, which collects the text
    // instead of showing it.
    UiErrors::Scope errors([&](const Exception& e) { reported << e.message(); });
    // The rule compares with the frozen clock, so the outcome does not depend on the day the test
    // runs.
    fecInic()->OnValidate = [](TField* f) {
        if (f->value().toDate() > Clock::today())
            throw EDatabaseError("La fecha no puede ser mayor a la fecha actual");
    };
    bind();
    auto driver = calendar.install();

    // 1 March 2024 is the day after the frozen today, so validation throws.
    calendar.pick = QDate(2024, 3, 1);
    button->click();

    EXPECT_EQ(reported, QStringList{"La fecha no puede ser mayor a la fecha actual"});
    EXPECT_EQ(fecInic()->value(), QVariant(kStored));
    // The dataset entered Edit before the write failed and stays there, and fecha() already holds
    // the refused date. Only the field keeps its old value.
    EXPECT_EQ(ds->state(), TDataSetState::Edit);
    EXPECT_EQ(button->fecha(), "01/03/2024");
    // The rejected write ends the click before the form's handler.
    EXPECT_TRUE(clicks.isEmpty());

    // A second choice through the same driver works normally: 28 February passes the rule, no
    // further error is added, and the handler runs for the first time.
    calendar.pick = QDate(2024, 2, 28);
    button->click();

    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(fecInic()->value(), QVariant(QDate(2024, 2, 28)));
    EXPECT_EQ(clicks, QStringList{"28/02/2024"});
}

TEST_F(KsFechaTest, ADateTheFieldCannotTakeIsReported)
{
    QStringList reported;
    UiErrors::Scope errors([&](const Exception& e) { reported << e.message(); });
    // The source is detached while the dataset is closed and rebuilt with an Integer field, then
    // attached again so that bind() meets the new field type.
    source->setDataSet(nullptr);
    ds->close();
    ds->fieldDefs() = FieldDefs{FieldDef{"FEC_INIC", FieldType::Integer, 0}};
    ds->createDataSet();
    source->setDataSet(ds.get());
    bind();
    calendar.pick = QDate(2024, 1, 2);
    auto driver = calendar.install();

    button->click();

    EXPECT_EQ(reported.size(), 1);
    // The failed conversion must not leave a partial or zero value in the field.
    EXPECT_TRUE(fecInic()->isNull());
}

TEST_F(KsFechaTest, CancelLeavesTheFieldAndGivesUnknown)
{
    bind();
    // pick is left empty, so the script presses the close button instead of choosing a date.
    auto driver = calendar.install();

    button->click();

    EXPECT_EQ(button->fecha(), "Unknown");
    EXPECT_EQ(ds->state(), TDataSetState::Browse);
    EXPECT_EQ(fecInic()->value(), QVariant(kStored));
    EXPECT_EQ(clicks, QStringList{"Unknown"});
}

TEST_F(KsFechaTest, WithoutAFieldTheDateIsKeptInFecha)
{
    auto driver = calendar.install();
    // Without bind(), the text in fecha() is the source of the starting date: "10/01/2024" reads
    // as 10 January under dd/MM/yyyy.
    button->setFecha("10/01/2024");

    calendar.pick = QDate(2024, 1, 25);
    button->click();
    EXPECT_EQ(calendar.openedOn, QDate(2024, 1, 10));
    EXPECT_EQ(button->fecha(), "25/01/2024");

    // The next choice starts from the last one; after a cancel, from today.
    calendar.pick.reset();
    button->click();
    EXPECT_EQ(calendar.openedOn, QDate(2024, 1, 25));
    EXPECT_EQ(button->fecha(), "Unknown");

    calendar.pick = QDate(2024, 2, 2);
    button->click();
    EXPECT_EQ(calendar.openedOn, kToday);
    EXPECT_EQ(button->fecha(), "02/02/2024");

    EXPECT_EQ(clicks, (QStringList{"25/01/2024", "Unknown", "02/02/2024"}));
    // The fixture's dataset exists but was not bound, so three clicks must leave its state and
    // value untouched.
    EXPECT_EQ(ds->state(), TDataSetState::Browse);
    EXPECT_EQ(fecInic()->value(), QVariant(kStored));
}

TEST_F(KsFechaTest, AFreedDataSourceLeavesTheButtonOnFecha)
{
    bind();
    // The source is destroyed while the button still refers to it. The button must drop both the
    // source and the field, and then behave as an unbound one.
    source.reset();
    EXPECT_EQ(button->dataSource(), nullptr);
    EXPECT_EQ(button->field(), nullptr);
    button->setFecha("07/02/2024");
    calendar.pick = QDate(2024, 2, 9);
    auto driver = calendar.install();

    button->click();

    EXPECT_EQ(calendar.openedOn, QDate(2024, 2, 7));
    EXPECT_EQ(button->fecha(), "09/02/2024");
    EXPECT_EQ(fecInic()->value(), QVariant(kStored));
}

// The date the calendar opens on: the field's text when a data source is set, else
// fecha(); today when that is empty, "Unknown" or not a date in the short date format.
struct StartCase {
    const char* name;
    bool bound;
    QVariant fieldValue; // on the active record when bound
    QString fecha;
    QDate expected;
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class KsFechaStartTest : public KsFechaTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(KsFechaStartTest, OpensOnTheStartingDate)
{
    const StartCase& c = GetParam();
    if (c.bound) {
        bind();
        ds->edit();
        fecInic()->setValue(c.fieldValue);
        ds->post();
    }
    // fecha is set in the bound cases too. FieldDate therefore proves that the field wins over
    // "10/01/2024", and NullFieldIsToday that an empty field does not fall back to fecha.
    button->setFecha(c.fecha);
    auto driver = calendar.install();

    button->click();

    EXPECT_EQ(calendar.openedOn, c.expected);
}

// "31/02/2024" has the right shape but names no real day, so it ends on today just like "pronto";
// it is not rolled over into March.
INSTANTIATE_TEST_SUITE_P(
    Cases, KsFechaStartTest,
    ::testing::Values(StartCase{"FieldDate", true, QDate(2022, 7, 4), "10/01/2024", QDate(2022, 7, 4)},
                      StartCase{"NullFieldIsToday", true, QVariant(), "10/01/2024", kToday},
                      StartCase{"FechaText", false, {}, "10/01/2024", QDate(2024, 1, 10)},
                      StartCase{"EmptyFechaIsToday", false, {}, "", kToday},
                      StartCase{"UnknownIsToday", false, {}, "Unknown", kToday},
                      StartCase{"NotADateIsToday", false, {}, "pronto", kToday},
                      StartCase{"ImpossibleDateIsToday", false, {}, "31/02/2024", kToday}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(KsFechaTest, AFieldDisplayFormatThatDoesNotReadAsADateOpensOnToday)
{
    // The start date is parsed from the field's displayed text. This format no longer reads as
    // dd/MM/yyyy, so the stored date is passed over although the field has a value.
    fecInic()->setDisplayFormat("d 'de' MMMM yyyy");
    bind();
    auto driver = calendar.install();

    button->click();

    EXPECT_EQ(calendar.openedOn, kToday);
}

TEST_F(KsFechaTest, UsesTheSessionsShortDateFormat)
{
    // The format changes after the button was created, so the button has to use the current
    // setting for both reading and writing, not a copy from construction.
    FormatSettings fs = FormatSettings::current();
    fs.dateFormat = QStringLiteral("yyyy/MM/dd");
    FormatSettings::setCurrent(fs);
    button->setFecha("2023/11/30");
    calendar.pick = QDate(2024, 1, 5);
    auto driver = calendar.install();

    button->click();

    EXPECT_EQ(calendar.openedOn, QDate(2023, 11, 30));
    EXPECT_EQ(button->fecha(), "2024/01/05");
}

TEST_F(KsFechaTest, AnEmptyShortDateFormatBecomesDayMonthYear)
{
    FormatSettings fs = FormatSettings::current();
    fs.dateFormat.clear();
    FormatSettings::setCurrent(fs);
    bind();
    calendar.pick = QDate(2024, 1, 5);
    auto driver = calendar.install();

    button->click();

    // The default is written back to the shared settings, not just used for this one click;
    // TearDown restores the saved format afterwards.
    EXPECT_EQ(FormatSettings::current().dateFormat, "dd/MM/yyyy");
    EXPECT_EQ(calendar.openedOn, kStored);
    EXPECT_EQ(button->fecha(), "05/01/2024");
    EXPECT_EQ(fecInic()->value(), QVariant(QDate(2024, 1, 5)));
}

} // namespace

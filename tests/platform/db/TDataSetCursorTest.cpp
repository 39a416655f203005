/*
 * Checks how a client dataset finds, orders, calculates and shows rows, and what it tells the
 * objects attached to it. Five course rows are loaded before each fixture test, which then moves,
 * edits or re-sorts them, or builds datasets of its own. The search cases are table driven: one
 * body runs over a list of keys, values and options. The last tests attach sources and links that
 * write to a log or a counter as the dataset changes, and clear it between steps so that a
 * comparison covers just the calls since then.
 */
#include "DbTestSupport.h"

#include "platform/db/TDataSource.h"
#include "platform/db/TFieldDataLink.h"

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

class Cursor : public ::testing::Test {
protected:
    // Record numbers used below follow this order: Excel is 1, excel avanzado 2, Word 3, Access 4,
    // EXCEL 5. Three names share the same letters in different case or length, so that the locate
    // options give different answers.
    void SetUp() override { ds.loadPacket(coursePacket({"Excel", "excel avanzado", "Word", "Access", "EXCEL"})); }
    TClientDataSet ds;
};

struct LocateCase {
    // Becomes the last part of the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* label;
    // Several fields are separated by semicolons; values then holds a list with one value per
    // field, in the same order.
    const char* keys;
    QVariant values;
    LocateOptions options;
    int expectedRecNo; // 0: not found
};

class Locate : public Cursor, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(Locate, FindsTheFirstMatchInOrder)
{
    const LocateCase& c = GetParam();
    // Starting on row 5 shows that the search covers the whole dataset from the top: a
    // case-insensitive EXCEL gives 1 although the current row matches too. It also gives a failed
    // search a known row to stay on.
    ds.last();
    const bool found = ds.locate(c.keys, c.values, c.options);
    EXPECT_EQ(found, c.expectedRecNo > 0);
    EXPECT_EQ(ds.recNo(), c.expectedRecNo > 0 ? c.expectedRecNo : 5) << "not found stays where it was";
}

// The prefix "exc" skips row 1 because of its capital E and finds row 2; with case ignored it
// finds row 1. "excel a" is longer than the text of row 1, so it goes on to row 2. The text "2" is
// converted to match a number, while "dos" cannot be and counts as not found instead of raising.
// The five names are set, so a null value finds no row.
INSTANTIATE_TEST_SUITE_P(
    Cases, Locate,
    ::testing::Values(
        LocateCase{"exact", "NOM_CURS", QVariant("Word"), {}, 3},
        LocateCase{"case_matters_by_default", "NOM_CURS", QVariant("word"), {}, 0},
        LocateCase{"case_insensitive", "NOM_CURS", QVariant("word"), LocateOption::CaseInsensitive, 3},
        LocateCase{"partial_is_a_prefix", "NOM_CURS", QVariant("exc"), LocateOption::PartialKey, 2},
        LocateCase{"partial_is_not_a_substring", "NOM_CURS", QVariant("avanzado"), LocateOption::PartialKey, 0},
        LocateCase{"partial_and_case_insensitive", "NOM_CURS", QVariant("exc"),
                   LocateOptions(LocateOption::PartialKey) | LocateOption::CaseInsensitive, 1},
        LocateCase{"partial_second_match", "NOM_CURS", QVariant("excel a"),
                   LocateOptions(LocateOption::PartialKey) | LocateOption::CaseInsensitive, 2},
        LocateCase{"without_partial_whole_text", "NOM_CURS", QVariant("EXCEL"), LocateOption::CaseInsensitive, 1},
        LocateCase{"two_fields", "COD_EMPR;RMT_ZELC", QVariant(QVariantList{1, 4}), {}, 4},
        LocateCase{"two_fields_no_match", "COD_EMPR;RMT_ZELC", QVariant(QVariantList{2, 4}), {}, 0},
        LocateCase{"number_given_as_text", "RMT_ZELC", QVariant("2"), {}, 2},
        LocateCase{"value_not_of_the_type", "RMT_ZELC", QVariant("dos"), {}, 0},
        LocateCase{"date_field", "FEC_INIC", QVariant(QDate(2024, 1, 4)), {}, 4},
        LocateCase{"null_matches_null", "NOM_CURS", var::null(), {}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// One result field gives a plain value, several give a list in the order named, and a key without
// a match gives null. The cursor is put on row 2, away from the match on row 4, so that a move
// would show.
TEST_F(Cursor, LookupDoesNotMove)
{
    ds.setRecNo(2);
    EXPECT_EQ(ds.lookup("RMT_ZELC", 4, "NOM_CURS"), QVariant("Access"));
    EXPECT_EQ(ds.lookup("RMT_ZELC", 4, "NOM_CURS;HOR_CURS"), QVariant(QVariantList{"Access", 40.0}));
    EXPECT_TRUE(var::isNull(ds.lookup("RMT_ZELC", 99, "NOM_CURS")));
    EXPECT_EQ(ds.recNo(), 2);
}

TEST_F(Cursor, BookmarksSurviveReorderingAndDieWithTheirRow)
{
    ds.setRecNo(3); // Word
    const TBookmark word = ds.bookmark();
    ds.setRecNo(4); // Access
    const TBookmark access = ds.bookmark();
    // The comparison follows the current order, not the order of creation: Word (3) is before
    // Access (4) here, but after it once the rows are sorted by name.
    EXPECT_LT(ds.compareBookmarks(word, access), 0);
    ds.setIndexFieldNames("NOM_CURS");
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->asString(), "Access") << "the active record stays active";
    EXPECT_GT(ds.compareBookmarks(word, access), 0);
    ds.gotoBookmark(word);
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->asString(), "Word");
    ds.deleteRecord();
    EXPECT_FALSE(ds.bookmarkValid(word));
    EXPECT_TRUE(ds.bookmarkValid(access));
    EXPECT_THROW(ds.gotoBookmark(word), EDatabaseError);
    ds.gotoBookmark(access);
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->asString(), "Access");
    // Loading a packet replaces the rows even when it holds the same data, so a bookmark that was
    // valid a moment ago no longer is.
    const DataPacket p = ds.toPacket();
    ds.loadPacket(p);
    EXPECT_FALSE(ds.bookmarkValid(access)) << "reopening invalidates bookmarks";
    EXPECT_EQ(ds.compareBookmarks(TBookmark{}, TBookmark{}), 0);
}

TEST_F(Cursor, IndexOrderPlacesPostedRecords)
{
    ds.setIndexFieldNames("NOM_CURS");
    EXPECT_EQ(column(&ds, "NOM_CURS"), (QStringList{"Access", "EXCEL", "Excel", "Word", "excel avanzado"}));
    ds.first();
    // Appending fixes no final place while an index is active: post puts Calc between Access and
    // EXCEL, which makes it record 2. Renaming it to Zeta moves it again, and the cursor goes with
    // it.
    ds.append();
    ds.fieldByName("NOM_CURS")->setAsString("Calc");
    ds.post();
    EXPECT_EQ(ds.recNo(), 2);
    ds.edit();
    ds.fieldByName("NOM_CURS")->setAsString("Zeta");
    ds.post();
    EXPECT_EQ(ds.recNo(), 5) << "upper case sorts before lower case";
    EXPECT_EQ(column(&ds, "NOM_CURS"), (QStringList{"Access", "EXCEL", "Excel", "Word", "Zeta", "excel avanzado"}));
    ds.setIndexFieldNames("");
    EXPECT_EQ(column(&ds, "NOM_CURS").first(), "Excel");
    EXPECT_THROW(ds.setIndexFieldNames("NOPE"), EDatabaseError);
}

TEST_F(Cursor, CalculatedFieldsAreComputedPerRowOnDemand)
{
    TClientDataSet calc;
    // Created before the load; opening then adds the five data fields ahead of it, which makes
    // six.
    TField* label = calc.createField(FieldType::String, "DtfLabel", FieldKind::Calculated, 40);
    int runs = 0;
    QList<int> recNos;
    calc.OnCalcFields = [&](TDataSet* d) {
        ++runs;
        EXPECT_EQ(d->state(), TDataSetState::CalcFields);
        // Collects the record number seen inside the callback, which is that of the row being
        // calculated and not that of the cursor. Reading the third row must therefore add a 3.
        recNos << d->recNo();
        d->fieldByName("DtfLabel")->setAsString(d->fieldByName("NOM_CURS")->asString() + "/" +
                                                d->fieldByName("RMT_ZELC")->asString());
        // While calculating, data fields are read-only; just the calculated ones accept a value.
        EXPECT_THROW(d->fieldByName("NOM_CURS")->setAsString("x"), EDatabaseError);
    };
    calc.loadPacket(coursePacket({"A", "B", "C"}));
    EXPECT_EQ(calc.fieldCount(), 6);
    EXPECT_EQ(calc.fields().last(), label) << "data fields first, then the calculated ones";
    EXPECT_EQ(label->asString(), "A/1");
    // valueAt counts rows from 0 whereas recNo counts from 1, so row 2 is the record with C and 3.
    EXPECT_EQ(calc.valueAt(2, label->index()), QVariant("C/3"));
    EXPECT_EQ(calc.displayTextAt(1, label->index()), "B/2");
    EXPECT_EQ(calc.recNo(), 1) << "reading other rows does not move the cursor";
    EXPECT_TRUE(recNos.contains(3));
    EXPECT_EQ(calc.state(), TDataSetState::Browse);
    calc.edit();
    calc.fieldByName("NOM_CURS")->setAsString("Z");
    EXPECT_EQ(label->asString(), "Z/1") << "recomputed as the record changes";
    EXPECT_EQ(calc.valueAt(0, label->index()), QVariant("Z/1")) << "the row being edited shows its buffer";
    calc.cancel();
    EXPECT_EQ(label->asString(), "A/1");
    calc.close();
    calc.loadPacket(coursePacket({"Q"}));
    EXPECT_EQ(calc.findField("DtfLabel"), label) << "calculated fields stay over close and open";
    EXPECT_EQ(label->asString(), "Q/1");
    // The exact number of runs is left open, so a change in how results are cached does not break
    // the test.
    EXPECT_GT(runs, 0);
}

TEST_F(Cursor, LookupFieldsReadAnotherDataset)
{
    // Declared before main, which refers to it, and so destroyed after it.
    TClientDataSet names;
    FieldDefs defs;
    defs << FieldDef{"COD", FieldType::Integer} << FieldDef{"NOMBRE", FieldType::String, 20};
    names.fieldDefs() = defs;
    names.createDataSet();
    for (auto [cod, nombre] : {std::pair{1, "Uno"}, std::pair{3, "Tres"}}) {
        names.append();
        names.fieldByName("COD")->setAsInteger(cod);
        names.fieldByName("NOMBRE")->setAsString(nombre);
        names.post();
    }
    TClientDataSet main;
    TField* lk = main.createField(FieldType::String, "DtfNombre", FieldKind::Lookup, 20);
    // The key field belongs to main; the lookup key and result fields belong to names. The value 2
    // in the second row has no partner there, while 1 and 3 do.
    lk->setKeyFields("RMT_ZELC");
    lk->setLookupDataSet(&names);
    lk->setLookupKeyFields("COD");
    lk->setLookupResultField("NOMBRE");
    main.loadPacket(coursePacket({"a", "b", "c"}));
    EXPECT_EQ(dbtest::column(&main, "DtfNombre"), (QStringList{"Uno", "", "Tres"}));
    EXPECT_TRUE(main.locate("DtfNombre", "Tres"));
    EXPECT_EQ(main.recNo(), 3);
}

TEST_F(Cursor, ValueAtDuringInsertShowsTheNewRowInPlace)
{
    ds.setRecNo(2);
    // The pending row takes index 1 and pushes the later ones down by one, so the fifth stored row
    // is read at index 5. Index 6 is past the end and gives null. Cancelling closes the gap.
    ds.insert();
    ds.fieldByName("NOM_CURS")->setAsString("Nuevo");
    const int fi = ds.fieldByName("NOM_CURS")->index();
    EXPECT_EQ(ds.valueAt(0, fi), QVariant("Excel"));
    EXPECT_EQ(ds.valueAt(1, fi), QVariant("Nuevo"));
    EXPECT_EQ(ds.valueAt(2, fi), QVariant("excel avanzado"));
    EXPECT_EQ(ds.valueAt(5, fi), QVariant("EXCEL"));
    EXPECT_TRUE(var::isNull(ds.valueAt(6, fi)));
    ds.cancel();
    EXPECT_EQ(ds.valueAt(1, fi), QVariant("excel avanzado"));
}

// A data link that records what it is told.
class RecordingLink : public TDataLink {
public:
    QStringList calls;

protected:
    void activeChanged() override { calls << QStringLiteral("active:%1").arg(active()); }
    void dataSetChanged() override { calls << "dataSetChanged"; }
    void dataSetScrolled(int d) override { calls << QStringLiteral("scrolled:%1").arg(d); }
    void editingChanged() override { calls << QStringLiteral("editing:%1").arg(editing()); }
    // A null field means that the whole record may have changed; it is logged as a dash.
    void recordChanged(TField* f) override { calls << QStringLiteral("record:%1").arg(f ? f->fieldName() : "-"); }
    void updateData() override
    {
        calls << "updateData";
        dataSet()->fieldByName("HOR_CURS")->setAsFloat(99); // not echoed back as recordChanged
    }
};

TEST_F(Cursor, DataLinksFollowTheDataset)
{
    TDataSource src;
    RecordingLink link;
    link.setDataSource(&src);
    src.setDataSet(&ds);
    // Attaching the link to a source without a dataset logs nothing; the single call comes when
    // the open dataset arrives.
    EXPECT_EQ(link.calls, QStringList{"active:1"});
    link.calls.clear();
    ds.next();
    ds.edit();
    ds.fieldByName("NOM_CURS")->setAsString("x");
    ds.post();
    // next gives the scroll, edit the next two entries, and the assignment the one with the field
    // name. post asks the links for pending values before it leaves edit state, which is how the
    // 99 written in updateData gets stored.
    EXPECT_EQ(link.calls, (QStringList{"scrolled:1", "editing:1", "record:-", "record:NOM_CURS", "updateData",
                                       "editing:0", "dataSetChanged"}));
    EXPECT_EQ(ds.fieldByName("HOR_CURS")->asFloat(), 99);
    link.calls.clear();
    // Disabling is counted, so two calls need two enables. The move, edit and cancel in between
    // are not replayed; one dataSetChanged stands for them.
    ds.disableControls();
    ds.disableControls();
    ds.next();
    ds.edit();
    ds.cancel();
    ds.enableControls();
    EXPECT_TRUE(link.calls.isEmpty()) << "still disabled once";
    ds.enableControls();
    EXPECT_EQ(link.calls, QStringList{"dataSetChanged"});
    EXPECT_FALSE(ds.controlsDisabled());
    link.calls.clear();
    // A disabled source looks inactive to its links and reports Inactive itself, although the
    // dataset stays open.
    src.setEnabled(false);
    EXPECT_EQ(link.calls, QStringList{"active:0"});
    EXPECT_EQ(src.state(), TDataSetState::Inactive);
}

TEST_F(Cursor, FieldDataLinkBindsByNameAndAutoEdits)
{
    TDataSource src;
    src.setDataSet(&ds);
    TFieldDataLink link;
    int shown = 0, writes = 0, states = 0;
    link.OnDataChange = [&] { ++shown; };
    link.OnUpdateData = [&] {
        ++writes;
        link.field()->setAsString("desde control");
    };
    link.OnEditingChange = [&] { ++states; };
    // The name is set while there is no dataset; the field is resolved, ignoring case, once the
    // source supplies one.
    link.setFieldName("nom_curs");
    link.setDataSource(&src);
    ASSERT_NE(link.field(), nullptr);
    EXPECT_EQ(link.field()->fieldName(), "NOM_CURS");
    EXPECT_TRUE(link.canModify());
    shown = 0;
    ds.next();
    EXPECT_EQ(shown, 1);
    ds.fieldByName("HOR_CURS"); // no change of the bound field
    // With automatic editing off, edit() refuses and leaves the dataset browsing; with it on, the
    // same call switches the dataset to edit state.
    src.setAutoEdit(false);
    EXPECT_FALSE(link.edit());
    src.setAutoEdit(true);
    EXPECT_TRUE(link.edit());
    EXPECT_EQ(ds.state(), TDataSetState::Edit);
    shown = 0;
    ds.fieldByName("HOR_CURS")->setAsFloat(1);
    EXPECT_EQ(shown, 0) << "a change of another field does not redisplay";
    // Posting runs OnUpdateData first, so the text from the handler is what gets stored.
    ds.post();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->asString(), "desde control");
    ds.close();
    EXPECT_EQ(link.field(), nullptr);
    EXPECT_GT(states, 0);
}

TEST_F(Cursor, DataSourceEvents)
{
    TDataSource src;
    QStringList seen;
    // The state is logged as a number, so the expected lists depend on the enum values: 0
    // inactive, 1 browse, 2 edit.
    src.OnStateChange = [&](TDataSource* s) { seen << QStringLiteral("state:%1").arg(int(s->state())); };
    src.OnDataChange = [&](TDataSource*, TField* f) { seen << QStringLiteral("data:%1").arg(f ? f->fieldName() : "-"); };
    src.setDataSet(&ds);
    ds.edit();
    ds.fieldByName("NOM_CURS")->setAsString("n");
    ds.cancel();
    EXPECT_EQ(seen, (QStringList{"state:1", "state:2", "data:-", "data:NOM_CURS", "state:1", "data:-"}));
    seen.clear();
    {
        TClientDataSet gone;
        gone.loadPacket(coursePacket({"x"}));
        src.setDataSet(&gone);
        // Drops the entries caused by switching datasets, which leaves just what the destruction
        // at the end of this block produces.
        seen.clear();
    }
    EXPECT_EQ(src.dataSet(), nullptr) << "a destroyed dataset leaves its sources";
    EXPECT_EQ(seen, QStringList{"state:0"});
}

} // namespace

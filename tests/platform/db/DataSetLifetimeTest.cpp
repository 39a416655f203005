// Components of the dataset graph destroyed while others still point at them, often from
// inside an event handler (a detail window closing on a scroll). Run under AddressSanitizer
// these fail with a use-after-free report when a freed object is still called.
#include "DbTestSupport.h"

#include "platform/db/TDataLink.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TFieldDataLink.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace dbtest;

namespace {

// The dataset is a fixture member, so it outlives the sources and links that a test body declares
// as locals. A test that needs the dataset to go first makes another one on the heap.
class Lifetime : public ::testing::Test {
protected:
    // Three rows leave room for two real moves from the first one, 1 to 2 and 2 to 3, and no test
    // here calls next() more than twice.
    void SetUp() override { ds.loadPacket(coursePacket({"Excel", "Word", "Access"})); }
    TClientDataSet ds;
};

// Three data sources on one dataset; on the first scroll the handler of source `killer`
// deletes source `victim`.
struct SourceKillCase {
    const char* label;
    // Killer and victim are positions in the order in which the sources were attached to the
    // dataset.
    int killer;
    int victim;
};

class SourceDeletedDuringScroll : public Lifetime, public ::testing::WithParamInterface<SourceKillCase> {};

TEST_P(SourceDeletedDuringScroll, IsNotCalledAgainAndTheOthersAre)
{
    const SourceKillCase& c = GetParam();
    std::array<TDataSource*, 3> sources{};
    std::array<int, 3> calls{};
    TComponent window; // owns the sources that were not deleted
    for (int i = 0; i < 3; ++i) {
        sources[i] = new TDataSource(&window);
        // Attached before the handler is set, so a notification sent by attaching cannot enter the
        // counts.
        sources[i]->setDataSet(&ds);
        // The index is captured by value because the loop variable is gone when the handler runs;
        // the arrays are captured by reference so that the handlers see each other's changes.
        sources[i]->OnDataChange = [&, i](TDataSource*, TField*) {
            ++calls[i];
            // The killer runs again on the second scroll. The null check keeps it from deleting
            // the victim twice.
            if (i == c.killer && sources[c.victim]) {
                delete sources[c.victim];
                sources[c.victim] = nullptr;
            }
        };
    }
    ds.next();
    // The victim is called only if its turn comes before the killer's: with killer 2 and victim 0
    // the count is 1, with killer 0 and victim 1 it is 0.
    EXPECT_EQ(calls[c.victim], c.victim < c.killer ? 1 : 0) << "a deleted source is not called";
    for (int i = 0; i < 3; ++i)
        if (i != c.victim) {
            EXPECT_EQ(calls[i], 1) << "source " << i;
        }
    // The second scroll starts from the list as the deletion left it, so a survivor that was
    // dropped or registered twice shows up here.
    ds.next();
    for (int i = 0; i < 3; ++i)
        if (i != c.victim) {
            EXPECT_EQ(calls[i], 2) << "source " << i << " after the deletion";
        }
}

// The victim stands right after the killer, further on, or before it. The last position differs
// because removing an entry already passed can shift the ones still to be visited.
INSTANTIATE_TEST_SUITE_P(Cases, SourceDeletedDuringScroll,
                         ::testing::Values(SourceKillCase{"later_by_earlier", 0, 1},
                                           SourceKillCase{"last_by_first", 0, 2},
                                           SourceKillCase{"earlier_by_later", 2, 0},
                                           SourceKillCase{"next_by_middle", 1, 2}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Lifetime, ASourceAddedByAHandlerHearsFromTheNextEventOn)
{
    TDataSource first;
    TDataSource added;
    int addedCalls = 0;
    // Set before the source is attached, so the 0 expected below also covers a call made by
    // attaching itself.
    added.OnDataChange = [&](TDataSource*, TField*) { ++addedCalls; };
    // This runs on the second scroll too, with the dataset already set. The final count of 1
    // requires that the repeated assignment adds no further call.
    first.OnDataChange = [&](TDataSource*, TField*) { added.setDataSet(&ds); };
    first.setDataSet(&ds);
    ds.next();
    EXPECT_EQ(addedCalls, 0) << "not part of the event that was being sent";
    ds.next();
    EXPECT_EQ(addedCalls, 1);
}

// A link that can delete another object when it hears of a scroll.
class KillingLink : public TDataLink {
public:
    // The callback may delete other links or the source, but not the link that holds it, since the
    // function object has to live until the call returns.
    std::function<void()> onScroll;
    int scrolls = 0;
    QStringList states;

protected:
    // The flag is written as a digit, so a link that was opened and then cut off reads "active:1",
    // "active:0".
    void activeChanged() override { states << QStringLiteral("active:%1").arg(active()); }
    void dataSetScrolled(int) override
    {
        ++scrolls;
        if (onScroll)
            onScroll();
    }
};

TEST_F(Lifetime, ALinkDeletedByAnotherLinkDuringAScrollIsNotCalled)
{
    TDataSource src;
    src.setDataSet(&ds);
    KillingLink first;
    // Attached between two survivors: the first does the deleting, and the third shows that the
    // round goes on past the gap.
    auto* second = new KillingLink;
    KillingLink third;
    first.setDataSource(&src);
    second->setDataSource(&src);
    third.setDataSource(&src);
    first.onScroll = [&] {
        delete second;
        second = nullptr;
    };
    ds.next();
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first.scrolls, 1);
    EXPECT_EQ(third.scrolls, 1);
}

TEST_F(Lifetime, ASourceDeletedByOneOfItsLinksLeavesTheOthersInactive)
{
    // Attached ahead of the master, so the dataset still has a source to notify after this one has
    // been freed.
    auto* detail = new TDataSource;
    detail->setDataSet(&ds);
    TDataSource master;
    master.setDataSet(&ds);
    int masterCalls = 0;
    master.OnDataChange = [&](TDataSource*, TField*) { ++masterCalls; };
    KillingLink closing;
    KillingLink grid;
    closing.setDataSource(detail);
    grid.setDataSource(detail);
    // The detail window closes when its row goes away, taking its data source with it.
    closing.onScroll = [&] {
        // The source is freed while its own notification is still on the call stack, so on return
        // neither it nor its list of links may be read.
        delete detail;
        detail = nullptr;
    };
    ds.next();
    EXPECT_EQ(grid.scrolls, 0) << "a link of the freed source is not called";
    EXPECT_FALSE(grid.active());
    EXPECT_EQ(grid.dataSource(), nullptr);
    EXPECT_EQ(grid.states.last(), QStringLiteral("active:0"));
    EXPECT_EQ(masterCalls, 1) << "the dataset goes on with its other sources";
}

TEST_F(Lifetime, ADataLinkWhoseSourceIsDeletedGoesInactive)
{
    auto* src = new TDataSource;
    src->setDataSet(&ds);
    KillingLink link;
    TFieldDataLink fieldLink;
    // The name is given before there is a dataset; the field is looked up when the source arrives.
    fieldLink.setFieldName("NOM_CURS");
    link.setDataSource(src);
    fieldLink.setDataSource(src);
    ASSERT_TRUE(link.active());
    ASSERT_NE(fieldLink.field(), nullptr);
    delete src;
    EXPECT_FALSE(link.active());
    EXPECT_EQ(link.dataSource(), nullptr);
    EXPECT_EQ(link.dataSet(), nullptr);
    // The whole list is compared, so a second "inactive" notice for the same loss would fail the
    // test.
    EXPECT_EQ(link.states, (QStringList{"active:1", "active:0"}));
    EXPECT_FALSE(fieldLink.active());
    EXPECT_EQ(fieldLink.field(), nullptr);
    ds.next(); // nothing left to tell
    EXPECT_EQ(link.scrolls, 0);
}

TEST_F(Lifetime, ASourceDeletedWhileTheDatasetIsDestroyedIsNotTouched)
{
    auto* dying = new TClientDataSet;
    dying->loadPacket(coursePacket({"x"}));
    TDataSource master;
    auto* detail = new TDataSource;
    master.setDataSet(dying);
    detail->setDataSet(dying);
    QStringList seen;
    // The master was attached first, so it hears of the closing before the detail source and
    // deletes it while that source is still due to be told.
    master.OnStateChange = [&](TDataSource* s) {
        seen << QStringLiteral("master:%1").arg(int(s->state()));
        if (s->state() == TDataSetState::Inactive && detail) {
            delete detail;
            detail = nullptr;
        }
    };
    // The destructor must report the Inactive state while the sources are still attached; that
    // report is what triggers the deletion.
    delete dying;
    EXPECT_EQ(detail, nullptr);
    EXPECT_EQ(master.dataSet(), nullptr);
    EXPECT_EQ(seen, QStringList{"master:0"});
}

// The lookup dataset is a member of the derived fixture, so it is destroyed before the dataset
// whose field refers to it, even when a test does not reset it.
class LookupLifetime : public Lifetime {
protected:
    void SetUp() override
    {
        Lifetime::SetUp();
        names = std::make_unique<TClientDataSet>();
        FieldDefs defs;
        defs << FieldDef{"COD", FieldType::Integer} << FieldDef{"NOMBRE", FieldType::String, 20};
        names->fieldDefs() = defs;
        names->createDataSet();
        for (auto [cod, nombre] : {std::pair{1, "Uno"}, std::pair{2, "Dos"}, std::pair{3, "Tres"}}) {
            names->append();
            names->fieldByName("COD")->setAsInteger(cod);
            names->fieldByName("NOMBRE")->setAsString(nombre);
            names->post();
        }
        // The lookup field is created with the dataset closed, and the packet is loaded again
        // afterwards so that its values are worked out. RMT_ZELC runs from 1 to 3 and matches COD,
        // giving "Uno", "Dos" and "Tres".
        ds.close();
        lookup = ds.createField(FieldType::String, "DtfNombre", FieldKind::Lookup, 20);
        lookup->setKeyFields("RMT_ZELC");
        lookup->setLookupDataSet(names.get());
        lookup->setLookupKeyFields("COD");
        lookup->setLookupResultField("NOMBRE");
        ds.loadPacket(coursePacket({"Excel", "Word", "Access"}));
    }
    std::unique_ptr<TClientDataSet> names;
    TField* lookup = nullptr;
};

TEST_F(LookupLifetime, ReadsEmptyOnceItsLookupDatasetIsDestroyed)
{
    ASSERT_EQ(lookup->asString(), "Uno");
    ASSERT_EQ(column(&ds, "DtfNombre"), (QStringList{"Uno", "Dos", "Tres"}));
    names.reset();
    EXPECT_EQ(lookup->lookupDataSet(), nullptr);
    EXPECT_TRUE(lookup->isNull()) << "the active record does not keep the old value";
    // This reads row by row through valueAt, while the check above goes through the field and the
    // active record; both ways must forget the old texts.
    EXPECT_EQ(column(&ds, "DtfNombre"), (QStringList{"", "", ""}));
    ds.next(); // recalculates the active record
    EXPECT_TRUE(lookup->isNull());
    ds.edit();
    // Key 3 found "Tres" while the lookup dataset existed, so a remembered table or pointer would
    // show here.
    ds.fieldByName("RMT_ZELC")->setAsInteger(3); // recalculates on each change
    EXPECT_TRUE(lookup->isNull());
    ds.cancel();
}

TEST_F(LookupLifetime, ALookupFieldDestroyedBeforeItsLookupDatasetLeavesNothingBehind)
{
    ds.close();
    ds.removeField(lookup);
    lookup = nullptr;
    names.reset(); // would tell the removed field
    ds.loadPacket(coursePacket({"a"}));
    EXPECT_EQ(ds.findField("DtfNombre"), nullptr);
}

} // namespace

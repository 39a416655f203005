/*
 * Checks which events a dataset fires and in what order, and what state it is left in when a
 * handler or a rule stops an operation. A recorder hooked to the dataset logs event names and can
 * raise EAbort on a chosen one. Two table-driven tests share a pattern: an optional step prepares
 * the state, one action runs, and log, state or position are compared. The remaining tests replace
 * or chain single handlers and look at error messages, required fields, read-only mode and record
 * numbers.
 */
#include "DbTestSupport.h"

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Error messages begin with this name, and tests below compare the whole text.
        ds.setName("QryBiZelcu");
        ds.loadPacket(coursePacket({"Excel", "Word", "Access"}));
        // Created after the load, so the events of the first opening are not logged. It keeps a
        // pointer to ds and is declared after it, so it is destroyed first.
        rec = std::make_unique<EventRecorder>(&ds);
    }
    TClientDataSet ds;
    std::unique_ptr<EventRecorder> rec;
};

struct OrderCase {
    const char* label;
    std::function<void(TDataSet*)> prepare; // not recorded
    std::function<void(TDataSet*)> act;
    QStringList expected;
    TDataSetState stateAfter;
};

class EventOrder : public Events, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(EventOrder, FollowsTheClassicSequence)
{
    const OrderCase& c = GetParam();
    if (c.prepare)
        c.prepare(&ds);
    // Clearing after the preparation leaves just the events of the action in the log.
    rec->events.clear();
    c.act(&ds);
    EXPECT_EQ(rec->events, c.expected);
    EXPECT_EQ(ds.state(), c.stateAfter);
}

// Leaves the dataset in edit state with a changed buffer. The change matters: moving away posts a
// modified record but cancels an unmodified one.
void editName(TDataSet* ds)
{
    ds->edit();
    ds->fieldByName("NOM_CURS")->setAsString("Changed");
}

// BeforeScroll announces an attempt, AfterScroll a completed move: next on the last row and a
// failed locate fire just the first. first() fires both even on row 1. Leaving a modified record
// posts it before the move begins, so the post events precede the scroll events. Deleting during
// an insert drops the pending row and fires cancel events, with no delete events.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventOrder,
    ::testing::Values(
        OrderCase{"insert", nullptr, [](TDataSet* d) { d->insert(); },
                  {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}, TDataSetState::Insert},
        OrderCase{"append", nullptr, [](TDataSet* d) { d->append(); },
                  {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}, TDataSetState::Insert},
        OrderCase{"edit", nullptr, [](TDataSet* d) { d->edit(); }, {"BeforeEdit", "AfterEdit"}, TDataSetState::Edit},
        OrderCase{"post_edit", editName, [](TDataSet* d) { d->post(); }, {"BeforePost", "AfterPost"},
                  TDataSetState::Browse},
        OrderCase{"cancel_edit", editName, [](TDataSet* d) { d->cancel(); }, {"BeforeCancel", "AfterCancel"},
                  TDataSetState::Browse},
        OrderCase{"cancel_insert", [](TDataSet* d) { d->insert(); }, [](TDataSet* d) { d->cancel(); },
                  {"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}, TDataSetState::Browse},
        OrderCase{"delete", nullptr, [](TDataSet* d) { d->deleteRecord(); },
                  {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}, TDataSetState::Browse},
        OrderCase{"delete_while_inserting_cancels", [](TDataSet* d) { d->insert(); },
                  [](TDataSet* d) { d->deleteRecord(); }, {"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"},
                  TDataSetState::Browse},
        OrderCase{"next", nullptr, [](TDataSet* d) { d->next(); }, {"BeforeScroll", "AfterScroll"}, TDataSetState::Browse},
        OrderCase{"next_at_end_does_not_scroll", [](TDataSet* d) { d->last(); }, [](TDataSet* d) { d->next(); },
                  {"BeforeScroll"}, TDataSetState::Browse},
        OrderCase{"first_always_scrolls", nullptr, [](TDataSet* d) { d->first(); }, {"BeforeScroll", "AfterScroll"},
                  TDataSetState::Browse},
        OrderCase{"next_while_editing_posts", editName, [](TDataSet* d) { d->next(); },
                  {"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}, TDataSetState::Browse},
        OrderCase{"next_after_unmodified_edit_cancels", [](TDataSet* d) { d->edit(); }, [](TDataSet* d) { d->next(); },
                  {"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}, TDataSetState::Browse},
        OrderCase{"insert_while_editing_posts_first", editName, [](TDataSet* d) { d->insert(); },
                  {"BeforePost", "AfterPost", "BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"},
                  TDataSetState::Insert},
        OrderCase{"locate_found", nullptr, [](TDataSet* d) { d->locate("NOM_CURS", "Access"); },
                  {"BeforeScroll", "AfterScroll"}, TDataSetState::Browse},
        OrderCase{"locate_not_found", nullptr, [](TDataSet* d) { d->locate("NOM_CURS", "Nada"); }, {"BeforeScroll"},
                  TDataSetState::Browse},
        OrderCase{"close_then_open", nullptr,
                  [](TDataSet* d) {
                      // The callback receives the base type; the cast holds because the fixture's
                      // dataset is a TClientDataSet.
                      auto* cds = static_cast<TClientDataSet*>(d);
                      const DataPacket p = cds->toPacket();
                      // Loading into an open dataset closes it first, which is why the close
                      // events come before the open events. The packet is taken beforehand, while
                      // the rows are still there.
                      cds->loadPacket(p);
                  },
                  {"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen", "AfterScroll"}, TDataSetState::Browse},
        OrderCase{"refresh", nullptr, [](TDataSet* d) { d->refresh(); }, {"BeforeRefresh", "AfterRefresh"},
                  TDataSetState::Browse},
        OrderCase{"edit_of_empty_inserts",
                  [](TDataSet* d) {
                      // With no row to edit, edit() turns into an insert, so the action ends in
                      // Insert state with the insert events.
                      while (!d->isEmpty())
                          d->deleteRecord();
                  },
                  [](TDataSet* d) { d->edit(); },
                  {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}, TDataSetState::Insert}),
    [](const auto& info) { return std::string(info.param.label); });

struct AbortCase {
    // Serves both as the event to abort on and as the test name, so an event can appear once in
    // the table.
    const char* event;
    std::function<void(TDataSet*)> prepare;
    std::function<void(TDataSet*)> act;
    TDataSetState stateAfter;
    // Rows expected after the abort; a stopped insert or delete must leave the three loaded ones.
    int recordCount;
};

class AbortInBeforeEvent : public Events, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortInBeforeEvent, StopsTheOperationAndPropagatesSilently)
{
    const AbortCase& c = GetParam();
    if (c.prepare)
        c.prepare(&ds);
    // Taken after the preparation, so in the post and cancel cases the name to be kept is
    // "Changed" and not the stored one.
    const int row = ds.currentRow();
    const QString name = ds.fieldByName("NOM_CURS")->asString();
    // Armed last, so that the preparation cannot trip it.
    rec->abortOn = c.event;
    EXPECT_THROW(c.act(&ds), EAbort);
    EXPECT_EQ(ds.state(), c.stateAfter);
    EXPECT_EQ(ds.recordCount(), c.recordCount);
    EXPECT_EQ(ds.currentRow(), row);
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->asString(), name);
}

// An abort leaves the state as it was before the call: Edit for the post and cancel cases, which
// start from a changed record, and Browse for the others.
INSTANTIATE_TEST_SUITE_P(
    Cases, AbortInBeforeEvent,
    ::testing::Values(
        AbortCase{"BeforeInsert", nullptr, [](TDataSet* d) { d->insert(); }, TDataSetState::Browse, 3},
        AbortCase{"BeforeEdit", nullptr, [](TDataSet* d) { d->edit(); }, TDataSetState::Browse, 3},
        AbortCase{"BeforePost", editName, [](TDataSet* d) { d->post(); }, TDataSetState::Edit, 3},
        AbortCase{"BeforeCancel", editName, [](TDataSet* d) { d->cancel(); }, TDataSetState::Edit, 3},
        AbortCase{"BeforeDelete", nullptr, [](TDataSet* d) { d->deleteRecord(); }, TDataSetState::Browse, 3},
        AbortCase{"BeforeScroll", nullptr, [](TDataSet* d) { d->next(); }, TDataSetState::Browse, 3},
        AbortCase{"BeforeRefresh", nullptr, [](TDataSet* d) { d->refresh(); }, TDataSetState::Browse, 3}),
    [](const auto& info) { return std::string(info.param.event); });

TEST_F(Events, AbortInBeforePostKeepsTheChangeInTheBuffer)
{
    editName(&ds);
    rec->abortOn = "BeforePost";
    EXPECT_THROW(ds.post(), EAbort);
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->asString(), "Changed");
    // Changes are counted when a post succeeds. The stopped post leaves 0 while the buffer keeps
    // its text, and the second post, with the abort switched off, brings the count to 1.
    EXPECT_EQ(ds.changeCount(), 0);
    rec->abortOn.clear();
    ds.post();
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST_F(Events, BeforeCloseAbortKeepsItOpen)
{
    // BeforeClose runs before anything is released, so raising there leaves the dataset active.
    rec->abortOn = "BeforeClose";
    EXPECT_THROW(ds.close(), EAbort);
    EXPECT_TRUE(ds.active());
}

TEST_F(Events, ErrorInOnNewRecordCancelsTheInsert)
{
    // Takes the place of the recorder's handler. OnNewRecord runs when the insert is already under
    // way, so the error has to undo it: the state returns to Browse, and the original exception
    // reaches the caller.
    ds.OnNewRecord = [](TDataSet*) { throw EDatabaseError("no"); };
    EXPECT_THROW(ds.insert(), EDatabaseError);
    EXPECT_EQ(ds.state(), TDataSetState::Browse);
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(Events, OnNewRecordSetsValuesWithoutMarkingModified)
{
    // Values set here are defaults. They do not count as a change by the user, which is why moving
    // away discards the new row instead of posting it.
    ds.OnNewRecord = [](TDataSet* d) { d->fieldByName("COD_EMPR")->setAsInteger(9); };
    ds.append();
    EXPECT_FALSE(ds.modified());
    EXPECT_EQ(ds.fieldByName("COD_EMPR")->asInteger(), 9);
    ds.next(); // unmodified: cancelled, not posted
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(Events, RequiredFieldsAreCheckedAfterBeforePost)
{
    ds.fieldByName("NOM_CURS")->setRequired(true);
    // The message names the field by its display label, not by its field name.
    ds.fieldByName("NOM_CURS")->setDisplayLabel("Nombre");
    ds.append();
    ds.fieldByName("COD_EMPR")->setAsInteger(1);
    rec->events.clear();
    try {
        ds.post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Field 'Nombre' must have a value");
    }
    // The required check comes after BeforePost, which gives a handler the chance to fill in
    // missing values. When it fails there is no AfterPost, and the record stays in Insert state to
    // be corrected and posted again.
    EXPECT_EQ(rec->events, QStringList{"BeforePost"});
    EXPECT_EQ(ds.state(), TDataSetState::Insert);
    ds.fieldByName("NOM_CURS")->setAsString("Nuevo");
    ds.post();
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST_F(Events, PostErrorHandlerCanRetryOrAbort)
{
    ds.fieldByName("NOM_CURS")->setRequired(true);
    ds.append();
    int calls = 0;
    // The missing name makes the first post fail. The handler fills it in and asks for a retry,
    // which succeeds without a second call. In the next insert the counter reaches 2, so the
    // handler answers Abort: post raises EAbort and the new record remains pending.
    ds.OnPostError = [&](TDataSet* d, const Exception&) {
        ++calls;
        if (calls == 1) {
            d->fieldByName("NOM_CURS")->setAsString("Fixed");
            return DataAction::Retry;
        }
        return DataAction::Abort;
    };
    ds.post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.recordCount(), 4);
    ds.append();
    EXPECT_THROW(ds.post(), EAbort);
    EXPECT_EQ(ds.state(), TDataSetState::Insert);
}

TEST_F(Events, PostInBrowseStateRaises)
{
    try {
        ds.post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "QryBiZelcu: Dataset not in edit or insert mode");
    }
    // Emptied to reach the second error: deleting with no rows raises, unlike edit, which starts
    // an insert.
    while (!ds.isEmpty())
        ds.deleteRecord();
    try {
        ds.deleteRecord();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "QryBiZelcu: Cannot perform this operation on an empty dataset");
    }
}

TEST_F(Events, ReadOnlyDatasetRefusesChanges)
{
    ds.setReadOnly(true);
    EXPECT_THROW(ds.edit(), EDatabaseError);
    EXPECT_THROW(ds.insert(), EDatabaseError);
    EXPECT_THROW(ds.deleteRecord(), EDatabaseError);
    // The restriction reaches the fields too, so a control can ask its field without trying an
    // edit.
    EXPECT_FALSE(ds.fieldByName("NOM_CURS")->canModify());
}

TEST_F(Events, WatchersChainToTheCallbackThatWasThere)
{
    // Installed after the recorder: runs the recorder's callback first.
    QStringList order;
    // Copied before the assignment below. Reading ds.BeforeEdit inside the new handler would find
    // that handler itself and recurse.
    TDataSet::Event previous = ds.BeforeEdit;
    ds.BeforeEdit = [&, previous](TDataSet* d) {
        previous(d);
        order << "watcher";
    };
    ds.edit();
    EXPECT_EQ(rec->events.first(), "BeforeEdit");
    EXPECT_EQ(order, QStringList{"watcher"});
}

TEST_F(Events, NavigationFlagsAndRecordNumbers)
{
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.recNo(), 1);
    // moveBy returns the rows actually moved, with sign. From record 1 a request for 5 moves 2 and
    // stops at record 3; later, from record 2, a request for -9 moves -1. Hitting an end sets eof
    // or bof, and moving back clears it.
    EXPECT_EQ(ds.moveBy(5), 2);
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(ds.moveBy(-1), -1);
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.moveBy(-9), -1);
    EXPECT_TRUE(ds.bof());
    ds.setRecNo(2);
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->asString(), "Word");
    ds.insert();
    // A pending insert has no record number, but it does have a place: currentRow counts from 0,
    // so 1 is the position in front of Word. Posting there makes New record 2.
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_EQ(ds.currentRow(), 1);
    EXPECT_EQ(ds.recordCount(), 3) << "an inserted record counts once posted";
    ds.fieldByName("NOM_CURS")->setAsString("New");
    ds.post();
    EXPECT_EQ(column(&ds, "NOM_CURS"), (QStringList{"Excel", "New", "Word", "Access"}));
    EXPECT_EQ(ds.recNo(), 2);
}

TEST_F(Events, FieldNotFoundNamesTheDataset)
{
    try {
        ds.fieldByName("NOPE");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "QryBiZelcu: Field 'NOPE' not found");
    }
    // Names are matched without regard to case, and both calls return the same field object.
    EXPECT_EQ(ds.findField("nom_curs"), ds.fieldByName("NOM_CURS"));
}

} // namespace

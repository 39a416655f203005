/*
 * Checks which navigator buttons are enabled for a given dataset state, without any widget or
 * dataset. Small builder functions fill a NavigatorState, the table pairs each state with the
 * exact set of buttons expected, and one parameterized test compares that set with
 * enabledButtons(). A separate test covers the button set type itself: its standard contents, its
 * count and its insert and remove operations.
 */
#include "platform/ui/NavigatorState.h"

#include <gtest/gtest.h>

namespace {

using B = TNavigateBtn;

// Writes a set as a braced list of button names for failure messages. It probes each value from 0
// to kNavigateBtnCount - 1, so the enumerators have to be consecutive from 0.
std::string describe(const TNavButtonSet& s)
{
    std::string out;
    for (int i = 0; i < kNavigateBtnCount; ++i)
        if (s.contains(B(i)))
            out += (out.empty() ? "" : ", ") + navigateBtnName(B(i)).toStdString();
    return "{" + out + "}";
}

struct StateCase {
    // Rows have no test name of their own, so this text in the failure message is what identifies
    // the row.
    const char* what;
    NavigatorState state;
    TNavButtonSet enabled;
};

// An open dataset that is not being edited. Passing true for both bof and eof describes an empty
// one, since no record lies on either side.
NavigatorState browse(bool bof, bool eof, bool canModify = true, int changes = 0)
{
    NavigatorState s;
    s.active = true;
    s.bof = bof;
    s.eof = eof;
    s.canModify = canModify;
    s.changeCount = changes;
    return s;
}

NavigatorState editing(bool bof, bool eof, int changes = 0)
{
    NavigatorState s = browse(bof, eof, true, changes);
    s.editing = true;
    return s;
}

NavigatorState disabledNavigator()
{
    // Otherwise the same state as the row "in the middle", so the empty result comes from the
    // enabled flag alone.
    NavigatorState s = browse(false, false);
    s.enabled = false;
    return s;
}

NavigatorState noRefresh()
{
    NavigatorState s = browse(false, false, false);
    s.canRefresh = false;
    return s;
}

// The rows fix these rules: bof takes away First and Prior, eof takes away Next and Last, and both
// together also take away Delete, though Insert and Edit stay. Editing swaps Edit for Post and
// Cancel. The two update buttons need waiting changes and a modifiable dataset: with 2 changes on
// a read-only one, Refresh alone is left.
const StateCase kCases[] = {
    {"closed dataset", NavigatorState{}, {}},
    {"navigator disabled", disabledNavigator(), {}},
    {"empty, modifiable", browse(true, true), {B::nbInsert, B::nbEdit, B::nbRefresh}},
    {"empty, read-only", browse(true, true, false), {B::nbRefresh}},
    {"on the first of many", browse(true, false),
        {B::nbNext, B::nbLast, B::nbInsert, B::nbDelete, B::nbEdit, B::nbRefresh}},
    {"in the middle", browse(false, false),
        {B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbInsert, B::nbDelete, B::nbEdit, B::nbRefresh}},
    {"on the last", browse(false, true),
        {B::nbFirst, B::nbPrior, B::nbInsert, B::nbDelete, B::nbEdit, B::nbRefresh}},
    {"middle, read-only", browse(false, false, false),
        {B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbRefresh}},
    {"middle, read-only, cannot refresh", noRefresh(), {B::nbFirst, B::nbPrior, B::nbNext, B::nbLast}},
    {"editing in the middle", editing(false, false),
        {B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbInsert, B::nbDelete, B::nbPost, B::nbCancel,
            B::nbRefresh}},
    {"inserting into an empty dataset", editing(true, true), {B::nbInsert, B::nbPost, B::nbCancel, B::nbRefresh}},
    {"changes waiting", browse(false, false, true, 3),
        {B::nbFirst, B::nbPrior, B::nbNext, B::nbLast, B::nbInsert, B::nbDelete, B::nbEdit, B::nbRefresh,
            B::nbApplyUpdates, B::nbCancelUpdates}},
    {"changes waiting while editing", editing(true, false, 1),
        {B::nbNext, B::nbLast, B::nbInsert, B::nbDelete, B::nbPost, B::nbCancel, B::nbRefresh, B::nbApplyUpdates,
            B::nbCancelUpdates}},
    {"changes waiting on a read-only dataset", browse(true, true, false, 2), {B::nbRefresh}},
};

class NavigatorStates : public ::testing::TestWithParam<StateCase> {};

} // namespace

TEST_P(NavigatorStates, EnablesTheButtonsThatCanAct)
{
    const StateCase& c = GetParam();
    const TNavButtonSet got = c.state.enabledButtons();
    EXPECT_EQ(got, c.enabled) << c.what << ": got " << describe(got) << ", expected " << describe(c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Table, NavigatorStates, ::testing::ValuesIn(kCases));

TEST(NavButtonSet, StandardSetLeavesOutTheUpdateButtons)
{
    const TNavButtonSet s = TNavButtonSet::standard();
    EXPECT_TRUE(s.contains(B::nbFirst));
    EXPECT_TRUE(s.contains(B::nbRefresh));
    EXPECT_FALSE(s.contains(B::nbApplyUpdates));
    EXPECT_FALSE(s.contains(B::nbCancelUpdates));
    EXPECT_EQ(s.count(), 10);
    EXPECT_EQ(TNavButtonSet::all().count(), kNavigateBtnCount);

    // Post and Cancel, minus Post, plus Edit, leaves Cancel and Edit. The expected set lists them
    // the other way round, so equality must not depend on insertion order.
    TNavButtonSet t{B::nbPost, B::nbCancel};
    t.remove(B::nbPost);
    t.insert(B::nbEdit);
    EXPECT_EQ(t, (TNavButtonSet{B::nbEdit, B::nbCancel}));
}

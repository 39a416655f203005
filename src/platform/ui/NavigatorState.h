#pragma once
// Which buttons of a data navigator are enabled for a given state of its dataset, kept
// apart from the widget so the rules are plain values that tests can table.
#include <QString>
#include <array>

// The buttons of the navigator, in their order.
enum class TNavigateBtn : int {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
    nbApplyUpdates,
    nbCancelUpdates,
};
constexpr int kNavigateBtnCount = 12;

// A set of navigator buttons.
class TNavButtonSet {
public:
    constexpr TNavButtonSet() = default;
    constexpr TNavButtonSet(std::initializer_list<TNavigateBtn> buttons)
    {
        for (TNavigateBtn b : buttons)
            m_bits |= bit(b);
    }
    static constexpr TNavButtonSet all() { return fromBits((1u << kNavigateBtnCount) - 1); }
    // The buttons from nbFirst to nbRefresh: the set shown unless told otherwise.
    static constexpr TNavButtonSet standard() { return fromBits((1u << (int(TNavigateBtn::nbRefresh) + 1)) - 1); }

    constexpr bool contains(TNavigateBtn b) const { return (m_bits & bit(b)) != 0; }
    constexpr void insert(TNavigateBtn b) { m_bits |= bit(b); }
    constexpr void remove(TNavigateBtn b) { m_bits &= ~bit(b); }
    constexpr int count() const
    {
        int n = 0;
        for (unsigned v = m_bits; v; v &= v - 1)
            ++n;
        return n;
    }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr bool operator==(const TNavButtonSet&) const = default;

private:
    static constexpr unsigned bit(TNavigateBtn b) { return 1u << int(b); }
    static constexpr TNavButtonSet fromBits(unsigned bits)
    {
        TNavButtonSet s;
        s.m_bits = bits;
        return s;
    }
    unsigned m_bits = 0;
};

// What the navigator needs to know of its dataset.
struct NavigatorState {
    bool enabled = true;    // the navigator and its data source are enabled
    bool active = false;    // the dataset is open
    bool editing = false;   // edit or insert state
    bool bof = true;
    bool eof = true;
    bool canModify = false; // the dataset is not read-only
    bool canRefresh = true;
    int changeCount = 0;    // changes waiting to be applied

    // The buttons that can act in this state:
    //  - moving back needs an open dataset not at its start, moving on one not at its end;
    //  - insert needs a modifiable dataset, delete one that has a record;
    //  - edit needs browse state (on an empty dataset it starts a new record), post and
    //    cancel an edit in progress;
    //  - applying or cancelling updates needs changes waiting.
    TNavButtonSet enabledButtons() const;
};

// A short name of a button ("first", "apply updates"...), for messages and test output.
QString navigateBtnName(TNavigateBtn b);

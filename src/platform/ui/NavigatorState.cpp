/*
 * Builds the set of usable navigator buttons from plain state flags, starting from an empty set,
 * and names buttons for messages.
 */
#include "platform/ui/NavigatorState.h"

TNavButtonSet NavigatorState::enabledButtons() const
{
    TNavButtonSet on;
    if (!enabled || !active)
        return on;
    using B = TNavigateBtn;
    // Both flags together mean there is no record, so nbDelete stays out while nbInsert remains.
    const bool empty = bof && eof;
    if (!bof) {
        on.insert(B::nbFirst);
        on.insert(B::nbPrior);
    }
    if (!eof) {
        on.insert(B::nbNext);
        on.insert(B::nbLast);
    }
    if (canModify) {
        on.insert(B::nbInsert);
        if (!empty)
            on.insert(B::nbDelete);
        if (editing) {
            on.insert(B::nbPost);
            on.insert(B::nbCancel);
        } else {
            on.insert(B::nbEdit);
        }
        if (changeCount > 0) {
            on.insert(B::nbApplyUpdates);
            on.insert(B::nbCancelUpdates);
        }
    }
    if (canRefresh)
        on.insert(B::nbRefresh);
    return on;
}

QString navigateBtnName(TNavigateBtn b)
{
    static const char* const names[kNavigateBtnCount] = {
        "first", "prior", "next", "last", "insert", "delete",
        "edit", "post", "cancel", "refresh", "apply updates", "cancel updates",
    };
    // The names follow the enum's order; a value outside 0 to 11 gives an empty string instead of
    // reading past the table.
    const int i = int(b);
    return i >= 0 && i < kNavigateBtnCount ? QString::fromLatin1(names[i]) : QString();
}

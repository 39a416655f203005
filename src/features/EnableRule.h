#pragma once
// When an item a feature contributes to the master form is enabled: the permission letters
// it needs, the states of the main dataset it works in, whether it needs a row, and any
// further condition of the feature's own. A default rule enables always. The form applies
// the rules from the start-up on (before it, items stay as they were built), again on
// every state change of the main dataset and whenever a feature asks.
//
//     EnableRule::needs(EnableRule::Permission::Print)
//         .inStates({TDataSetState::Browse})
//         .withRecords();
#include "features/MasterFormState.h"

#include <QList>
#include <functional>
#include <initializer_list>

class EnableRule {
public:
    // The nine permission letters of the session, P1 to P9.
    enum class Permission {
        Edit,           // P1
        Insert,         // P2
        Delete,         // P3
        Consult,        // P4
        Print,          // P5
        UpdateByRecord, // P6
        UpdateGeneral,  // P7
        DeleteByRecord, // P8
        DeleteGeneral,  // P9
    };
    using Condition = std::function<bool(const MasterFormState&)>;

    EnableRule() = default;
    static EnableRule needs(Permission permission);

    EnableRule& andNeeds(Permission permission);
    // Enabled only while the main dataset is in one of these states.
    EnableRule& inStates(std::initializer_list<TDataSetState> states);
    // Enabled only while the main dataset is open and not empty.
    EnableRule& withRecords();
    EnableRule& when(Condition condition);

    // True for the default rule: nothing to follow.
    bool always() const;
    bool allows(const MasterFormState& state) const;

    static bool granted(const UserPermissions& permissions, Permission permission);

private:
    QList<Permission> m_permissions;
    QList<TDataSetState> m_states;
    bool m_withRecords = false;
    Condition m_condition;
};

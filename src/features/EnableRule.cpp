/*
 * Builds a rule from optional parts and tests a form's state against it. needs starts a rule with
 * one permission, the chained calls extend that same object, and allows requires every part that
 * was set to hold.
 */
#include "features/EnableRule.h"

EnableRule EnableRule::needs(Permission permission)
{
    EnableRule rule;
    rule.m_permissions << permission;
    return rule;
}

EnableRule& EnableRule::andNeeds(Permission permission)
{
    m_permissions << permission;
    return *this;
}

EnableRule& EnableRule::inStates(std::initializer_list<TDataSetState> states)
{
    // Replaces any earlier list, whereas andNeeds adds to the permissions already there.
    m_states = states;
    return *this;
}

EnableRule& EnableRule::withRecords()
{
    m_withRecords = true;
    return *this;
}

EnableRule& EnableRule::when(Condition condition)
{
    m_condition = std::move(condition);
    return *this;
}

bool EnableRule::always() const
{
    // True when no part is set, in which case allows accepts every state.
    return m_permissions.isEmpty() && m_states.isEmpty() && !m_withRecords && !m_condition;
}

bool EnableRule::allows(const MasterFormState& state) const
{
    for (Permission p : m_permissions) {
        if (!granted(state.permissions, p))
            return false;
    }
    // An empty list means any dataset state will do.
    if (!m_states.isEmpty() && !m_states.contains(state.state))
        return false;
    if (m_withRecords && !state.hasRecords)
        return false;
    // The condition runs last, only once the other parts have passed.
    return !m_condition || m_condition(state);
}

bool EnableRule::granted(const UserPermissions& permissions, Permission permission)
{
    switch (permission) {
    case Permission::Edit:
        return permissions.edit;
    case Permission::Insert:
        return permissions.insert;
    case Permission::Delete:
        return permissions.remove;
    case Permission::Consult:
        return permissions.consult;
    case Permission::Print:
        return permissions.print;
    case Permission::UpdateByRecord:
        return permissions.updateByRecord;
    case Permission::UpdateGeneral:
        return permissions.updateGeneral;
    case Permission::DeleteByRecord:
        return permissions.deleteByRecord;
    case Permission::DeleteGeneral:
        return permissions.deleteGeneral;
    }
    // A value outside the enumerators is refused.
    return false;
}

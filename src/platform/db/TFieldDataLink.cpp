/*
 * Keeps a control's field pointer in step with its dataset. Changes of name, active state or
 * layout go through updateField, which looks the field up again and refreshes the control only
 * when the pointer differs. Record changes and flushes of input both end with the modified flag
 * cleared.
 */
#include "platform/db/TFieldDataLink.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

void TFieldDataLink::setFieldName(const QString& name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    updateField();
}

bool TFieldDataLink::canModify() const { return !readOnly() && m_field && m_field->canModify(); }

bool TFieldDataLink::edit()
{
    if (canModify())
        TDataLink::edit();
    return editing();
}

void TFieldDataLink::reset() { recordChanged(nullptr); }

void TFieldDataLink::updateField()
{
    TField* f = nullptr;
    if (active() && !m_fieldName.isEmpty())
        if (TDataSet* ds = dataSet())
            f = ds->findField(m_fieldName);
    if (f == m_field)
        return;
    m_field = f;
    if (OnEditingChange)
        OnEditingChange();
    recordChanged(nullptr);
}

void TFieldDataLink::activeChanged()
{
    updateField();
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::editingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::layoutChanged() { updateField(); }

void TFieldDataLink::recordChanged(TField* field)
{
    // Null stands for the whole record; a change of another field leaves the user's pending input
    // marked.
    if (field && field != m_field)
        return;
    m_modified = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::updateData()
{
    // The handler runs before the flag is cleared, so it can still test isModified().
    if (m_field && OnUpdateData)
        OnUpdateData();
    m_modified = false;
}

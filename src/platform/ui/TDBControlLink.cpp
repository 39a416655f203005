/*
 * Carries values between one widget and its field and keeps the state both directions share.
 * Dataset events arrive through the four callbacks on m_link: three refresh the widget, the fourth
 * asks for its pending value. User changes go through beginEdit(), markModified() and then
 * writePending(). m_modified says there is something to write, and m_writing keeps the link from
 * reacting to its own write.
 */
#include "platform/ui/TDBControlLink.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/IDataAwareWidget.h"
#include "platform/ui/UiErrors.h"

TDBControlLink::TDBControlLink(IDataAwareWidget* owner) : m_owner(owner)
{
    m_link.OnDataChange = [this] { dataChanged(); };
    m_link.OnEditingChange = [this] { updateReadOnly(); };
    m_link.OnActiveChange = [this] { dataChanged(); };
    m_link.OnUpdateData = [this] { writePending(); };
}

TDBControlLink::~TDBControlLink()
{
    // m_link is destroyed only after this body, so its callbacks are cleared first and nothing it
    // raises on the way out can reach the owner.
    m_link.OnDataChange = nullptr;
    m_link.OnEditingChange = nullptr;
    m_link.OnActiveChange = nullptr;
    m_link.OnUpdateData = nullptr;
}

TDataSource* TDBControlLink::dataSource() const { return m_link.dataSource(); }

void TDBControlLink::setDataSource(TDataSource* source)
{
    m_link.setDataSource(source);
    refresh();
}

QString TDBControlLink::dataField() const { return m_link.fieldName(); }

void TDBControlLink::setDataField(const QString& name)
{
    m_link.setFieldName(name);
    refresh();
}

TField* TDBControlLink::field() const { return m_link.active() ? m_link.field() : nullptr; }

TDataSet* TDBControlLink::dataSet() const { return m_link.dataSet(); }

void TDBControlLink::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateReadOnly();
}

bool TDBControlLink::editing() const { return m_link.active() && m_link.editing(); }

bool TDBControlLink::canEdit() const
{
    if (m_readOnly || !field() || !m_link.canModify())
        return false;
    const TDataSource* ds = m_link.dataSource();
    return editing() || (ds && ds->autoEdit());
}

bool TDBControlLink::beginEdit()
{
    if (!canEdit())
        return false;
    if (editing())
        return true;
    try {
        // Both checks count: the dataset must accept the request and really be editing afterwards.
        return m_link.edit() && editing();
    } catch (...) {
        UiErrors::reportCurrent();
        return false;
    }
}

void TDBControlLink::markModified()
{
    m_modified = true;
    m_link.modified();
}

void TDBControlLink::reset()
{
    m_modified = false;
    dataChanged();
}

void TDBControlLink::writePending()
{
    TField* f = field();
    if (!m_modified || !f || m_writing)
        return;
    m_writing = true;
    try {
        m_owner->writeField(f);
    } catch (...) {
        // m_modified stays true, so the refused change is still pending and can be corrected and
        // written later. Rethrowing lets the code that asked for the data see the failure.
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_modified = false;
    // The field may hold the value in another form than the user entered, so it is shown again
    // from the field.
    m_owner->displayField(f);
}

bool TDBControlLink::updateRecord()
{
    try {
        writePending();
        // Having nothing to write also counts as success.
        return true;
    } catch (...) {
        UiErrors::reportCurrent();
        return false;
    }
}

void TDBControlLink::refresh() { dataChanged(); }

void TDBControlLink::dataChanged()
{
    // While the widget writes, the field's change comes back here: the widget already
    // shows that value.
    if (m_writing)
        return;
    // Any data change, such as a scroll, discards a change that was not written before it.
    m_modified = false;
    m_owner->displayField(field());
    updateReadOnly();
}

void TDBControlLink::updateReadOnly() { m_owner->showReadOnly(!canEdit()); }

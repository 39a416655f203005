/*
 * Turns the events a data source sends into the virtual notifications of a link, and caches two
 * flags, active and editing, derived from the source's state. State events go through updateState,
 * which notifies only when a flag flips. The other events reach the link only while it is active.
 */
#include "platform/db/TDataLink.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"

TDataLink::~TDataLink()
{
    if (m_source)
        m_source->removeLink(this);
}

void TDataLink::setDataSource(TDataSource* source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    updateState();
}

TDataSet* TDataLink::dataSet() const { return m_source ? m_source->dataSet() : nullptr; }

void TDataLink::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    updateState();
}

bool TDataLink::edit()
{
    if (!m_readOnly && m_source)
        m_source->edit();
    // updateState sets this flag when the state event arrives, so a read-only link answers false
    // even if the dataset is editing.
    return m_editing;
}

void TDataLink::updateRecord()
{
    m_updating = true;
    try {
        updateData();
    } catch (...) {
        // Left set after an exception, the flag would suppress recordChanged for later changes
        // too.
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TDataLink::updateState()
{
    const TDataSetState s = m_source ? m_source->state() : TDataSetState::Inactive;
    const bool active = s != TDataSetState::Inactive;
    if (active != m_active) {
        // Stored before the notification, so a handler reading active() sees the new value and a
        // nested updateState does not notify twice.
        m_active = active;
        activeChanged();
    }
    const bool editing = (s == TDataSetState::Edit || s == TDataSetState::Insert) && !m_readOnly;
    if (editing != m_editing) {
        m_editing = editing;
        editingChanged();
    }
}

void TDataLink::dataEvent(DataEvent event, qintptr info)
{
    // Handled before the active check, since this event is what wakes an inactive link.
    if (event == DataEvent::UpdateState) {
        updateState();
        return;
    }
    if (!m_active)
        return;
    switch (event) {
    case DataEvent::FieldChange:
    case DataEvent::RecordChange:
        if (!m_updating)
            recordChanged(event == DataEvent::FieldChange ? reinterpret_cast<TField*>(info) : nullptr);
        break;
    case DataEvent::DataSetChange:
        dataSetChanged();
        break;
    case DataEvent::DataSetScroll:
        dataSetScrolled(int(info));
        break;
    case DataEvent::LayoutChange:
        layoutChanged();
        break;
    case DataEvent::UpdateRecord:
        updateRecord();
        break;
    case DataEvent::CheckBrowseMode:
        checkBrowseMode();
        break;
    case DataEvent::UpdateState:
        break;
    }
}

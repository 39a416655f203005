/*
 * Mirrors the dataset's state in m_state and relays its events first to the links, then to the
 * handlers. A new dataset, a changed enabled flag and UpdateState events all end in updateState(),
 * which notifies only when the state differs. Other events go through dataEvent(), which drops
 * them while the source is inactive.
 */
#include "platform/db/TDataSource.h"

#include "platform/db/TDataLink.h"

TDataSource::TDataSource(QObject* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->removeSource(this);
    m_dataSet.reset();
    // The links drop this source and go inactive while it still stands.
    sendFreeNotifications();
}

void TDataSource::setDataSet(TDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addSource(this);
    updateState();
}

void TDataSource::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    updateState();
}

void TDataSource::edit()
{
    // Tests the mirrored state, so a disabled source starts no edit.
    if (m_autoEdit && m_dataSet && m_state == TDataSetState::Browse)
        m_dataSet->edit();
}

bool TDataSource::updateState()
{
    TDataSetState s = TDataSetState::Inactive;
    // CalcFields is reported as Browse, so a browsing dataset that calculates fields causes no
    // state change here.
    if (m_dataSet && m_enabled)
        s = m_dataSet->state() == TDataSetState::CalcFields ? TDataSetState::Browse : m_dataSet->state();
    if (s == m_state)
        return true;
    // Stored before the links run, so a nested call that finds the same state returns at once.
    m_state = s;
    if (!m_links.forEach([](TDataLink* l) { l->updateState(); }))
        return false;
    // Reached only while this source still exists; after a false from forEach() no member may be
    // touched.
    if (OnStateChange)
        OnStateChange(this);
    return true;
}

void TDataSource::dataEvent(DataEvent event, qintptr info)
{
    if (event == DataEvent::UpdateState) {
        updateState();
        return;
    }
    if (m_state == TDataSetState::Inactive)
        return;
    // A link's handler may delete other links, or this source with the window it belongs to.
    if (!m_links.forEach([event, info](TDataLink* l) { l->dataEvent(event, info); }))
        return;
    switch (event) {
    case DataEvent::FieldChange:
    case DataEvent::RecordChange:
    case DataEvent::DataSetChange:
    case DataEvent::DataSetScroll:
    case DataEvent::LayoutChange:
        if (OnDataChange)
            OnDataChange(this, event == DataEvent::FieldChange ? reinterpret_cast<TField*>(info) : nullptr);
        break;
    case DataEvent::UpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

void TDataSource::addLink(TDataLink* link) { m_links.add(link); }

void TDataSource::removeLink(TDataLink* link) { m_links.remove(link); }

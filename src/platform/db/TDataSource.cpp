#include "platform/db/TDataSource.h"

#include "platform/db/TDataLink.h"

TDataSource::TDataSource(QObject* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->removeSource(this);
    m_dataSet = nullptr;
    const auto links = m_links;
    m_links.clear();
    for (TDataLink* l : links) {
        l->m_source = nullptr;
        l->updateState();
    }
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
    if (m_autoEdit && m_dataSet && m_state == TDataSetState::Browse)
        m_dataSet->edit();
}

void TDataSource::updateState()
{
    TDataSetState s = TDataSetState::Inactive;
    if (m_dataSet && m_enabled)
        s = m_dataSet->state() == TDataSetState::CalcFields ? TDataSetState::Browse : m_dataSet->state();
    if (s == m_state)
        return;
    m_state = s;
    const auto links = m_links;
    for (TDataLink* l : links)
        if (m_links.contains(l))
            l->updateState();
    if (OnStateChange)
        OnStateChange(this);
}

void TDataSource::dataEvent(DataEvent event, qintptr info)
{
    if (event == DataEvent::UpdateState) {
        updateState();
        return;
    }
    if (m_state == TDataSetState::Inactive)
        return;
    if (!m_links.isEmpty()) {
        const auto links = m_links;
        for (TDataLink* l : links)
            if (m_links.contains(l))
                l->dataEvent(event, info);
    }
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

void TDataSource::addLink(TDataLink* link)
{
    if (!m_links.contains(link))
        m_links.append(link);
}

void TDataSource::removeLink(TDataLink* link) { m_links.removeAll(link); }

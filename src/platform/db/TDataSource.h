#pragma once
// Connects a dataset to data links (data-aware controls, grids). It follows the dataset's
// state (inactive while disabled or without a dataset), passes the dataset's events to
// its links, and offers AutoEdit: a control's edit() puts a browsing dataset into edit.
// The dataset is not owned: when it is destroyed the source goes inactive; when the source
// is destroyed its links go inactive. Handlers may delete sources and links while they run.
//
//     auto* src = new TDataSource(form);
//     src->setDataSet(qry);
//     src->OnDataChange = [](TDataSource*, TField* f) { /* f is null for record moves */ };
#include "platform/core/ObserverList.h"
#include "platform/core/TComponent.h"
#include "platform/core/TComponentRef.h"
#include "platform/db/DataEvent.h"
#include "platform/db/TDataSet.h"

#include <functional>

class TDataLink;
class TField;

class TDataSource : public TComponent {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* dataSet() const { return m_dataSet; }
    void setDataSet(TDataSet* dataSet);
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    TDataSetState state() const { return m_state; }
    // Puts a browsing dataset into edit when autoEdit is on.
    void edit();

    std::function<void(TDataSource*, TField*)> OnDataChange;
    std::function<void(TDataSource*)> OnStateChange;
    std::function<void(TDataSource*)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void dataEvent(DataEvent event, qintptr info);
    // False when a handler destroyed this source.
    bool updateState();
    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);

    TComponentRef<TDataSet> m_dataSet{[this] { updateState(); }};
    bool m_autoEdit = true;
    bool m_enabled = true;
    TDataSetState m_state = TDataSetState::Inactive;
    ObserverList<TDataLink> m_links;
};

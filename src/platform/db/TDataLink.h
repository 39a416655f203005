#pragma once
// What a data-aware control or grid implements to follow a dataset through a data source.
// Override the notifications it needs; the defaults pass scrolls and layout changes on to
// dataSetChanged(), and dataSetChanged() to recordChanged(nullptr).
// recordChanged() is not sent for the changes the link makes itself in updateData().
// The data source is not owned: when it is destroyed the link goes inactive (activeChanged)
// and dataSource() is null.
#include "platform/core/TComponentRef.h"
#include "platform/db/DataEvent.h"

#include <QtGlobal>

class TDataSet;
class TDataSource;
class TField;

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* dataSource() const { return m_source; }
    void setDataSource(TDataSource* source);
    TDataSet* dataSet() const;
    // The source has an open dataset.
    bool active() const { return m_active; }
    // The dataset edits or inserts and the link is not read-only.
    bool editing() const { return m_editing; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Puts the dataset into edit through the source (AutoEdit); true when editing after it.
    virtual bool edit();
    // Writes this link's pending value (updateData), as the dataset does before post.
    void updateRecord();

protected:
    virtual void activeChanged() {}
    virtual void checkBrowseMode() {}
    virtual void dataSetChanged() { recordChanged(nullptr); }
    virtual void dataSetScrolled(int distance) { dataSetChanged(); }
    virtual void editingChanged() {}
    virtual void layoutChanged() { dataSetChanged(); }
    virtual void recordChanged(TField* field) {}
    virtual void updateData() {}

private:
    friend class TDataSource;
    void dataEvent(DataEvent event, qintptr info);
    void updateState();

    TComponentRef<TDataSource> m_source{[this] { updateState(); }};
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
};

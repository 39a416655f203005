#pragma once
// The link between one data-aware widget and its field, shared by every TDB* widget:
// follows the dataset (shows the field on open, scroll and data change, updates the
// read-only look on state changes), puts the dataset into edit when the user starts
// typing (AutoEdit), writes the widget's value to the field on exit, Enter or the
// dataset's update-data before post, and shows the field's value again on Escape.
#include "platform/db/TFieldDataLink.h"

#include <QString>

class IDataAwareWidget;
class TDataSource;
class TDataSet;
class TField;

class TDBControlLink {
public:
    explicit TDBControlLink(IDataAwareWidget* owner);
    ~TDBControlLink();
    TDBControlLink(const TDBControlLink&) = delete;
    TDBControlLink& operator=(const TDBControlLink&) = delete;

    TDataSource* dataSource() const;
    void setDataSource(TDataSource* source);
    QString dataField() const;
    void setDataField(const QString& name);
    // The bound field while the dataset is open; nullptr otherwise.
    TField* field() const;
    TDataSet* dataSet() const;

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // The user may change the value now: not read-only, a field that can be modified, and
    // a dataset that is editing or can be put into edit by its data source.
    bool canEdit() const;
    bool editing() const;

    // Puts the dataset into edit for a change by the user; false when it cannot (an error
    // raised on the way is reported through UiErrors).
    bool beginEdit();
    void markModified();
    bool isModified() const { return m_modified; }
    // Shows the field's value again and forgets the user's change.
    void reset();
    // Writes a pending change to the field. False when the field refused it (the error is
    // reported through UiErrors and the change stays pending).
    bool updateRecord();
    // Writes a pending change, letting an error propagate (the dataset's update-data).
    void writePending();

    // Shows the field and the read-only look again (after the widget changed its options).
    void refresh();

    TFieldDataLink& link() { return m_link; }

private:
    void dataChanged();
    void updateReadOnly();

    IDataAwareWidget* m_owner;
    TFieldDataLink m_link;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_writing = false;
};

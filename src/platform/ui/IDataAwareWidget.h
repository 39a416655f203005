#pragma once
// The contract every data-aware widget shares: the value it shows, whether that value is
// null, the field it is bound to (a data source and a field name) and a change listener.
// The binding itself lives in TDBControlLink, so each widget only says how it shows a
// field and how it writes one.
//
//     auto* edit = new TDBEdit(panel);
//     edit->setDataSource(dtsFrm);
//     edit->setDataField("NOM_CURS");
//     edit->OnChange = [](IDataAwareWidget* w) { ... };   // the user changed the value
#include "platform/ui/TDBControlLink.h"

#include <QVariant>
#include <functional>

class TDataSource;
class TField;

class IDataAwareWidget {
public:
    virtual ~IDataAwareWidget();

    // The value shown, as it would be written to the field; null when nothing is shown.
    virtual QVariant value() const = 0;
    // Shows a value without writing it to the field.
    virtual void setValue(const QVariant& value) = 0;
    bool valueIsNull() const;

    TDataSource* dataSource() const { return m_link.dataSource(); }
    void setDataSource(TDataSource* source) { m_link.setDataSource(source); }
    QString dataField() const { return m_link.dataField(); }
    void setDataField(const QString& name) { m_link.setDataField(name); }
    TField* field() const { return m_link.field(); }

    // The widget's own read-only flag; the widget is also read-only when the field or the
    // dataset cannot be modified.
    bool readOnly() const { return m_link.readOnly(); }
    void setReadOnly(bool readOnly) { m_link.setReadOnly(readOnly); }
    // True when the user can change the value now.
    bool canEdit() const { return m_link.canEdit(); }

    // The user changed the value (after the dataset went into edit).
    std::function<void(IDataAwareWidget*)> OnChange;

    TDBControlLink& dataLink() { return m_link; }
    const TDBControlLink& dataLink() const { return m_link; }

protected:
    IDataAwareWidget();

    // Shows the field's value; field is null when the widget is not bound to an open
    // dataset. The default shows field->value() or null.
    virtual void displayField(TField* field);
    // Writes the widget's value into the field. The default sets field->setValue(value()).
    virtual void writeField(TField* field);
    // The widget should show itself as read-only (or not).
    virtual void showReadOnly(bool readOnly) = 0;

    // For the widgets: the user is about to change the value. Puts the dataset into edit;
    // false when the change must be refused.
    bool beginUserChange() { return m_link.beginEdit(); }
    // The user changed the value: marks the link modified and tells the listener.
    void userChanged();

private:
    friend class TDBControlLink;
    TDBControlLink m_link;
};

#pragma once
// The data link of a control bound to one field (by name). The field is looked up again
// whenever the dataset opens or its fields change; field() is nullptr while the dataset
// is closed or has no such field.
//
// Callbacks: OnDataChange when the control should show the field again (record moved,
// field changed, reset), OnUpdateData when the dataset wants pending input written to the
// field (before post; called whenever a field is bound, the control knows whether it has
// pending input), OnEditingChange and OnActiveChange on state changes.
#include "platform/db/TDataLink.h"

#include <QString>
#include <functional>

class TFieldDataLink : public TDataLink {
public:
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    TField* field() const { return m_field; }
    // Not read-only, a bound field that can be modified.
    bool canModify() const;
    bool edit() override;
    // Marks the control's value as changed by the user.
    void modified() { m_modified = true; }
    bool isModified() const { return m_modified; }
    // Shows the field's value again, dropping the user's change.
    void reset();

    std::function<void()> OnDataChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnEditingChange;
    std::function<void()> OnActiveChange;

protected:
    void activeChanged() override;
    void editingChanged() override;
    void layoutChanged() override;
    void recordChanged(TField* field) override;
    void updateData() override;

private:
    void updateField();

    QString m_fieldName;
    TField* m_field = nullptr;
    bool m_modified = false;
};

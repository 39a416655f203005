#pragma once
// A check box bound to a field. The field's text is compared with ValueChecked and
// ValueUnchecked (see CheckBoxValues; the suite's yes/no columns use "S" and "N"); null or
// any other text shows the grey third state. A click puts the dataset into edit and writes
// the new value to the field at once, so OnClick handlers see it in the field.
#include "platform/ui/CheckBoxValues.h"
#include "platform/ui/IDataAwareWidget.h"

#include <QCheckBox>

class TDBCheckBox : public QCheckBox, public IDataAwareWidget {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);

    QString valueChecked() const { return m_values.valueChecked(); }
    void setValueChecked(const QString& v);
    QString valueUnchecked() const { return m_values.valueUnchecked(); }
    void setValueUnchecked(const QString& v);
    // Lets a click reach the third state (checked, unchecked, grey).
    bool allowGrayed() const { return m_allowGrayed; }
    void setAllowGrayed(bool allow) { m_allowGrayed = allow; }

    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    bool checked() const { return checkState() == Qt::Checked; }

    // The value for the shown state: ValueChecked's first text, ValueUnchecked's, or null.
    QVariant value() const override;
    // Shows the state for a field value.
    void setValue(const QVariant& value) override;

    // Runs after a click changed the state and the field.
    std::function<void(TDBCheckBox*)> OnClick;

protected:
    void displayField(TField* field) override;
    void writeField(TField* field) override;
    void showReadOnly(bool readOnly) override;

    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool booleanField() const;

    CheckBoxValues m_values{QStringLiteral("True"), QStringLiteral("False")};
    bool m_allowGrayed = false;
};

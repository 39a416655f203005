#pragma once
// A combo box bound to a field. Style DropDown lets the user type any text (the field
// gets the text); DropDownList offers the items only (a field value that is not an item
// shows no selection). Choosing an item puts the dataset into edit and writes the field;
// typed text is written on leaving the combo, on Enter and on the dataset's update-data.
#include "platform/ui/IDataAwareWidget.h"

#include <QComboBox>

class TDBComboBox : public QComboBox, public IDataAwareWidget {
    Q_OBJECT
public:
    enum class Style { DropDown, DropDownList };

    explicit TDBComboBox(QWidget* parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);
    QStringList items() const;
    void setItems(const QStringList& items);
    int itemIndex() const { return currentIndex(); }

    // The shown text; null when empty.
    QVariant value() const override;
    void setValue(const QVariant& value) override;

    std::function<void(TDBComboBox*)> OnExit;

protected:
    void displayField(TField* field) override;
    void writeField(TField* field) override;
    void showReadOnly(bool readOnly) override;

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showPopup() override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onActivated(int index);
    void onTextEdited();
    void showText(const QString& text);

    Style m_style = Style::DropDown;
    bool m_showing = false;
    bool m_readOnlyShown = true;
};

#pragma once
// The data-aware code combo: shows the item whose code (Codigos, parallel to Items) equals
// the field's text, and writes the selected item's code back (an empty text when nothing
// is selected). Choosing an item, clicking or opening the list puts the dataset into edit
// and marks the change; the field is written when the control is left or the record is
// updated. A field value that is not among the codes shows no selection and stays in the
// field unless the user changes the selection.
//
//     auto* cmb = new TDBCmbCodigoBox(tab);
//     cmb->setItems({"Horas", "Días"});
//     cmb->setCodigos({"H", "D"});
//     cmb->setDataSource(dtsFrm);
//     cmb->setDataField("UNI_TIEM");
#include "platform/ui/IDataAwareWidget.h"

#include <QComboBox>
#include <QStringList>

class TDBCmbCodigoBox : public QComboBox, public IDataAwareWidget {
    Q_OBJECT
public:
    // DropDown: an edit part (read-only unless the dataset is editing) with the list;
    // DropDownList: the list only.
    enum class Style { DropDown, DropDownList };

    explicit TDBCmbCodigoBox(QWidget* parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);

    // Assigning either list copies it and shows the field again.
    QStringList items() const;
    void setItems(const QStringList& items);
    const QStringList& codigos() const { return m_codigos; }
    void setCodigos(const QStringList& codigos);

    int itemIndex() const { return currentIndex(); }
    // The code of the selected item (null with no selection or an item without a code).
    QVariant value() const override;
    // Selects the item of a code without writing it; null or an absent code selects none.
    // A field's text is looked up as its code (first match, without regard to case).
    void setValue(const QVariant& value) override;

    // Opens the list after putting the dataset into edit; a list that cannot edit stays shut.
    void showPopup() override;

    std::function<void(TDBCmbCodigoBox*)> OnExit;

protected:
    void displayField(TField* field) override;
    void writeField(TField* field) override;
    void showReadOnly(bool readOnly) override;

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int indexOfCode(const QString& code) const;
    void showIndex(int index);
    void onUserSelection();
    // Puts the link into edit and marks it modified; false when it cannot edit.
    bool userEdits();

    Style m_style = Style::DropDown;
    QStringList m_codigos;
    bool m_showing = false;
};

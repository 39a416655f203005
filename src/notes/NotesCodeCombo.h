#pragma once
// A drop-down list bound to a code field: each item shows a text (and an icon) and stands
// for a code; the field stores the code. A code no item stands for selects nothing. The
// notes window uses it for the priority of an alert ("Alta" "0", "Media" "1", "Baja" "2")
// and for the alternate user (name, user code).
//
//     combo->addCode(u"Media"_s, u"1"_s, Glyphs::icon(u"PRIORIDAD1"_s));
//     combo->setDataSource(dts); combo->setDataField(u"PRI_ALER"_s);
#include "platform/ui/IDataAwareWidget.h"

#include <QComboBox>
#include <QIcon>

class NotesCodeCombo : public QComboBox, public IDataAwareWidget {
    Q_OBJECT
public:
    explicit NotesCodeCombo(QWidget* parent = nullptr);

    void clearCodes();
    void addCode(const QString& text, const QString& code, const QIcon& icon = QIcon());
    QString codeAt(int index) const;
    int indexOfCode(const QString& code) const;
    // Selects the item of a code (none for an unknown one) without writing the field.
    void selectCode(const QString& code);

    // The code of the selected item; null when none is selected.
    QVariant value() const override;
    void setValue(const QVariant& value) override;

protected:
    void displayField(TField* field) override;
    void writeField(TField* field) override;
    void showReadOnly(bool readOnly) override;

private:
    void onActivated(int index);
    bool m_showing = false;
};

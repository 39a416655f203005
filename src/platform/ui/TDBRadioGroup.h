#pragma once
// A group of radio buttons bound to a field: button i stands for Values[i] (or its
// caption when Values has no entry i; see RadioGroupValues). A field value that no button
// stands for selects none. A click puts the dataset into edit and writes the button's
// value to the field at once.
//
//     auto* g = new TDBRadioGroup(tab);
//     g->setCaption("  Curso  ");
//     g->setItems({"&Interno", "&Externo"});
//     g->setValues({"I", "E"});
//     g->setDataSource(dts); g->setDataField("CUR_INEX");
#include "platform/ui/IDataAwareWidget.h"
#include "platform/ui/RadioGroupValues.h"

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TDBRadioGroup : public QGroupBox, public IDataAwareWidget {
    Q_OBJECT
public:
    explicit TDBRadioGroup(QWidget* parent = nullptr);

    QString caption() const { return title(); }
    void setCaption(const QString& caption) { setTitle(caption); }
    QStringList items() const { return m_values.items(); }
    void setItems(const QStringList& items);
    QStringList values() const { return m_values.values(); }
    void setValues(const QStringList& values);
    int columns() const { return m_columns; }
    void setColumns(int columns);

    int itemIndex() const;
    // Selects a button without writing the field (-1: none).
    void setItemIndex(int index);
    QRadioButton* button(int index) const { return m_buttons.value(index); }

    // The selected button's value; null when none is selected.
    QVariant value() const override;
    void setValue(const QVariant& value) override;

    // Runs after a click selected a button and wrote the field.
    std::function<void(TDBRadioGroup*)> OnClick;

protected:
    void displayField(TField* field) override;
    void writeField(TField* field) override;
    void showReadOnly(bool readOnly) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void onButtonClicked(int index);

    RadioGroupValues m_values;
    int m_columns = 1;
    int m_shownIndex = -1;
    QList<QRadioButton*> m_buttons;
    QButtonGroup* m_group;
    QGridLayout* m_layout;
};

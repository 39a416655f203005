#pragma once
// How a data-aware radio group maps field values to its buttons and back: button i stands
// for Values[i], or for its caption Items[i] when Values has no entry i. Values compare
// exactly, as codes do.
//
//     RadioGroupValues v({"&Interno", "&Externo"}, {"I", "E"});
//     v.indexOf("E")    // 1
//     v.valueAt(0)      // "I"
#include <QStringList>

class RadioGroupValues {
public:
    RadioGroupValues() = default;
    RadioGroupValues(QStringList items, QStringList values) : m_items(std::move(items)), m_values(std::move(values)) {}

    const QStringList& items() const { return m_items; }
    void setItems(const QStringList& items) { m_items = items; }
    const QStringList& values() const { return m_values; }
    void setValues(const QStringList& values) { m_values = values; }

    // The value of button index; empty when there is no such button.
    QString valueAt(int index) const;
    // The first button whose value is value; -1 when none.
    int indexOf(const QString& value) const;

private:
    QStringList m_items;
    QStringList m_values;
};

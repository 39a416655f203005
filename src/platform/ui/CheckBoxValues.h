#pragma once
// How a data-aware check box maps field values to its state and back.
//
// ValueChecked and ValueUnchecked may each list several accepted texts separated by ";"
// (matched without regard to case); the first one is written back. A Boolean field maps
// directly; null, and a text matching neither list, show the grey third state.
//
//     CheckBoxValues v{"S", "N"};
//     v.stateOf("s")               // Qt::Checked
//     v.stateOf("X")               // Qt::PartiallyChecked
//     v.valueFor(Qt::Unchecked)    // "N"
#include <QString>
#include <QVariant>

class CheckBoxValues {
public:
    CheckBoxValues() = default;
    CheckBoxValues(QString valueChecked, QString valueUnchecked)
        : m_checked(std::move(valueChecked)), m_unchecked(std::move(valueUnchecked)) {}

    const QString& valueChecked() const { return m_checked; }
    void setValueChecked(const QString& v) { m_checked = v; }
    const QString& valueUnchecked() const { return m_unchecked; }
    void setValueUnchecked(const QString& v) { m_unchecked = v; }

    // The state that shows a field value; booleanField when the field holds Booleans.
    Qt::CheckState stateOf(const QVariant& value, bool booleanField = false) const;
    // The value to write for a state: the first text of the matching list (a Boolean for
    // a Boolean field), null for the third state.
    QVariant valueFor(Qt::CheckState state, bool booleanField = false) const;

    // True when text is one of the ";"-separated texts of list.
    static bool matches(const QString& list, const QString& text);

private:
    QString m_checked = QStringLiteral("True");
    QString m_unchecked = QStringLiteral("False");
};

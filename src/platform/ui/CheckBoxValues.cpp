/*
 * Converts between a field's value and the three states of a check box, testing for null first,
 * then for Booleans, and comparing texts last.
 */
#include "platform/ui/CheckBoxValues.h"

#include "platform/core/Variant.h"

bool CheckBoxValues::matches(const QString& list, const QString& text)
{
    const QString wanted = text.trimmed();
    for (QStringView part : QStringView(list).split(u';'))
        if (part.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Qt::CheckState CheckBoxValues::stateOf(const QVariant& value, bool booleanField) const
{
    if (var::isNullOrEmpty(value))
        return Qt::PartiallyChecked;
    if (booleanField || value.typeId() == QMetaType::Bool)
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    const QString text = value.toString();
    // The checked list is asked first, so a text found in both lists shows as checked.
    if (matches(m_checked, text))
        return Qt::Checked;
    if (matches(m_unchecked, text))
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

QVariant CheckBoxValues::valueFor(Qt::CheckState state, bool booleanField) const
{
    if (state == Qt::PartiallyChecked)
        return var::null();
    if (booleanField)
        return state == Qt::Checked;
    const QString& list = state == Qt::Checked ? m_checked : m_unchecked;
    // With "S;Y" sep is 1 and "S" is written; a list without a separator is written whole.
    const qsizetype sep = list.indexOf(u';');
    return sep < 0 ? list : list.left(sep);
}

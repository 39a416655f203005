/*
 * Pairs radio buttons with field values by position, for lookups in both directions.
 */
#include "platform/ui/RadioGroupValues.h"

QString RadioGroupValues::valueAt(int index) const
{
    if (index < 0 || index >= m_items.size())
        return QString();
    // With items A, B and the single value X, index 0 gives X and index 1 gives B.
    return index < m_values.size() ? m_values.at(index) : m_items.at(index);
}

int RadioGroupValues::indexOf(const QString& value) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (valueAt(i) == value)
            return i;
    return -1;
}

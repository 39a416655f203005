/*
 * Keeps the sort items as text, a SQL name followed by " - ASC" or " - DESC", and reads the
 * direction back from that ending. Changes by index do nothing when the index is not valid.
 */
#include "qbe/builder/QbeSortOrder.h"

namespace {
constexpr QStringView kAsc = u" - ASC";
constexpr QStringView kDesc = u" - DESC";
} // namespace

QString QbeSortOrder::item(QStringView sqlName, bool descending)
{
    return sqlName.toString() + (descending ? kDesc : kAsc).toString();
}

QString QbeSortOrder::name(QStringView item)
{
    if (item.endsWith(kDesc))
        return item.chopped(kDesc.size()).toString();
    if (item.endsWith(kAsc))
        return item.chopped(kAsc.size()).toString();
    return item.toString();
}

bool QbeSortOrder::isDescending(QStringView item)
{
    return item.endsWith(kDesc);
}

bool QbeSortOrder::add(QStringView sqlName, bool descending)
{
    const QString added = item(sqlName, descending);
    for (const QString& existing : m_items) {
        if (existing.left(8) == added.left(8))
            return false;
    }
    m_items << added;
    return true;
}

void QbeSortOrder::setDescending(int index, bool descending)
{
    // The old ending is stripped first, so "Z.NOM_CURS - ASC" becomes "Z.NOM_CURS - DESC" and not
    // a name with two endings.
    if (valid(index))
        m_items[index] = item(name(m_items[index]), descending);
}

// Returns where the item now stands, so a selection can follow it; the first item keeps its index.
int QbeSortOrder::moveUp(int index)
{
    if (!valid(index) || index == 0)
        return index;
    m_items.swapItemsAt(index, index - 1);
    return index - 1;
}

int QbeSortOrder::moveDown(int index)
{
    if (!valid(index) || index + 1 >= m_items.size())
        return index;
    m_items.swapItemsAt(index, index + 1);
    return index + 1;
}

void QbeSortOrder::remove(int index)
{
    if (valid(index))
        m_items.removeAt(index);
}

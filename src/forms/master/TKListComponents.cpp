/*
 * Holds components through guarded pointers, so one that is destroyed elsewhere turns its slot to
 * null instead of dangling, and the indexes of the others do not move. Lookups pass over such
 * empty slots, and the destructor frees what is left through clear.
 */
#include "forms/master/TKListComponents.h"

TKListComponents::~TKListComponents()
{
    clear();
}

int TKListComponents::add(QObject* component)
{
    m_items.append(component);
    return int(m_items.size()) - 1;
}

QObject* TKListComponents::items(int index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items[index].data();
}

QObject* TKListComponents::itemByName(const QString& name) const
{
    const QString wanted = name.trimmed().toUpper();
    for (const auto& item : m_items) {
        if (item && item->objectName().trimmed().toUpper() == wanted)
            return item.data();
    }
    return nullptr;
}

bool TKListComponents::isClass(const QString& name, const QMetaObject& metaObject) const
{
    const QObject* item = itemByName(name);
    return item && item->metaObject() == &metaObject;
}

bool TKListComponents::isClassAt(int index, const QMetaObject& metaObject) const
{
    const QObject* item = items(index);
    return item && item->metaObject() == &metaObject;
}

void TKListComponents::clear()
{
    // The index is signed: an empty list starts at -1 and skips the loop.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        QPointer<QObject> item = m_items[i];
        // Emptied before the delete, so a lookup made while the item is being destroyed no longer
        // finds it.
        m_items[i] = nullptr;
        if (!item)
            continue;
        try {
            delete item.data();
        } catch (...) {
            // One item that fails to free must not keep the others alive.
        }
    }
    m_items.clear();
}

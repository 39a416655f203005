/*
 * Keeps the items in a vector of unique pointers, so removing one from the vector frees it. Adding
 * goes through insertItem(), which gets the concrete item from the derived class's createItem().
 */
#include "translation/TKLngOwnedCollection.h"

#include "platform/core/Exception.h"

TKLngOwnedCollection::TKLngOwnedCollection(QObject* owner) : m_owner(owner) {}

TKLngOwnedCollection::~TKLngOwnedCollection() = default;

int TKLngOwnedCollection::countActivos() const
{
    int n = 0;
    for (const auto& item : m_items)
        if (item->activo())
            ++n;
    return n;
}

void TKLngOwnedCollection::checkIndex(int index, int limit) const
{
    // The limit is itself a valid index: access passes count() - 1, which is -1 and rejects
    // everything when empty, while insertion passes count() to allow appending.
    if (index < 0 || index > limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TKLngCollectionItem* TKLngOwnedCollection::item(int index) const
{
    checkIndex(index, count() - 1);
    return m_items[size_t(index)].get();
}

int TKLngOwnedCollection::indexOf(const TKLngCollectionItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

TKLngCollectionItem* TKLngOwnedCollection::addItem()
{
    return insertItem(count());
}

TKLngCollectionItem* TKLngOwnedCollection::insertItem(int index)
{
    checkIndex(index, count());
    auto item = createItem();
    // The raw pointer outlives later insertions, since a growing vector moves the unique pointers
    // and not the items.
    TKLngCollectionItem* raw = item.get();
    m_items.insert(m_items.begin() + index, std::move(item));
    return raw;
}

void TKLngOwnedCollection::move(int from, int to)
{
    checkIndex(from, count() - 1);
    checkIndex(to, count() - 1);
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    // The target is the final position: moving 0 to 2 in A, B, C leaves B, C after the erase, and
    // inserting at 2 gives B, C, A.
    m_items.insert(m_items.begin() + to, std::move(item));
}

void TKLngOwnedCollection::deleteItem(int index)
{
    checkIndex(index, count() - 1);
    m_items.erase(m_items.begin() + index);
}

void TKLngOwnedCollection::clear()
{
    m_items.clear();
}

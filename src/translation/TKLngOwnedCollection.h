#pragma once
// A collection of TKLngCollectionItem owned by a component (its owner). The collection
// creates, orders and frees its items; derived collections say which item class they hold.
#include "translation/TKLngCollectionItem.h"

#include <QObject>

#include <memory>
#include <vector>

class TKLngOwnedCollection {
public:
    explicit TKLngOwnedCollection(QObject* owner);
    virtual ~TKLngOwnedCollection();
    TKLngOwnedCollection(const TKLngOwnedCollection&) = delete;
    TKLngOwnedCollection& operator=(const TKLngOwnedCollection&) = delete;

    QObject* owner() const { return m_owner; }

    int count() const { return int(m_items.size()); }
    // Number of items whose Activo is true.
    int countActivos() const;

    // EListError when index is out of range.
    TKLngCollectionItem* item(int index) const;
    int indexOf(const TKLngCollectionItem* item) const;

    // A new item at the end.
    TKLngCollectionItem* addItem();
    // A new item at index (0..count); EListError otherwise.
    TKLngCollectionItem* insertItem(int index);
    // Moves an item to another position; EListError when either index is out of range.
    void move(int from, int to);
    // Frees the item at index; EListError when out of range.
    void deleteItem(int index);
    void clear();

protected:
    virtual std::unique_ptr<TKLngCollectionItem> createItem() = 0;

private:
    void checkIndex(int index, int limit) const;

    QObject* m_owner;
    std::vector<std::unique_ptr<TKLngCollectionItem>> m_items;
};

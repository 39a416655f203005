/*
 * Gives the general item collection typed access to control entries, while storage, order and
 * index checks stay in the base class.
 */
#pragma once
// The explicit control entries of a TKLngDefi (its Controles).
#include "translation/TKLngGdControlItem.h"
#include "translation/TKLngOwnedCollection.h"

class TKLngGdControlList : public TKLngOwnedCollection {
public:
    using TKLngOwnedCollection::TKLngOwnedCollection;

    // The static casts hold because createItem() is the only source of items.
    TKLngGdControlItem* add() { return static_cast<TKLngGdControlItem*>(addItem()); }
    TKLngGdControlItem* insert(int index) { return static_cast<TKLngGdControlItem*>(insertItem(index)); }
    TKLngGdControlItem* items(int index) const { return static_cast<TKLngGdControlItem*>(item(index)); }

protected:
    std::unique_ptr<TKLngCollectionItem> createItem() override;
};

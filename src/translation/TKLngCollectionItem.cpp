/*
 * Items ask their collection for their position each time instead of storing it.
 */
#include "translation/TKLngCollectionItem.h"

#include "translation/TKLngOwnedCollection.h"

TKLngCollectionItem::TKLngCollectionItem(TKLngOwnedCollection* collection) : m_collection(collection) {}

TKLngCollectionItem::~TKLngCollectionItem() = default;

int TKLngCollectionItem::index() const
{
    return m_collection ? m_collection->indexOf(this) : -1;
}

QString TKLngCollectionItem::displayName() const
{
    return QStringLiteral("Item %1").arg(index());
}

void TKLngCollectionItem::assign(const TKLngCollectionItem& source)
{
    // Copies only the switch; the item keeps its own collection and so its position.
    m_activo = source.m_activo;
}

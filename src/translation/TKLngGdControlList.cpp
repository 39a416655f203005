/*
 * Makes every item the base collection adds a control entry.
 */
#include "translation/TKLngGdControlList.h"

std::unique_ptr<TKLngCollectionItem> TKLngGdControlList::createItem()
{
    return std::make_unique<TKLngGdControlItem>(this);
}

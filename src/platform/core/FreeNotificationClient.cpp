/*
 * Takes a client being destroyed off every component it is registered with.
 */
#include "platform/core/FreeNotificationClient.h"

#include "platform/core/TComponent.h"

FreeNotificationClient::~FreeNotificationClient()
{
    while (!m_watched.isEmpty())
        m_watched.last()->removeFreeNotification(this);
}

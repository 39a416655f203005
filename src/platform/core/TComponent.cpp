/*
 * Keeps both ends of a free notification in step: a component lists its clients and each client
 * lists the components it watches. Destroying a component empties its list, telling each client
 * once it is off it. The free functions offer tag and name lookup for plain QObjects as well,
 * using a dynamic property where there is no TComponent.
 */
#include "platform/core/TComponent.h"

#include "platform/core/FreeNotificationClient.h"

#include <QVariant>

#include <algorithm>

TComponent::TComponent(QObject* owner) : QObject(owner) {}

TComponent::~TComponent() { sendFreeNotifications(); }

void TComponent::addFreeNotification(FreeNotificationClient* client)
{
    // Only a new client is recorded in m_watched, so the single erase in removeFreeNotification()
    // leaves no stale entry behind.
    if (m_freeClients.add(client))
        client->m_watched.append(this);
}

void TComponent::removeFreeNotification(FreeNotificationClient* client)
{
    if (!m_freeClients.remove(client))
        return;
    auto& watched = client->m_watched;
    watched.erase(std::find(watched.begin(), watched.end(), this));
}

void TComponent::sendFreeNotifications()
{
    // A client told may destroy or register other clients: each leaves the list before it
    // is told, and the walk repeats until nobody is left.
    while (!m_freeClients.isEmpty()) {
        m_freeClients.forEach([this](FreeNotificationClient* client) {
            // Unregistering comes first because the client may delete itself inside
            // componentFreed().
            removeFreeNotification(client);
            client->componentFreed(this);
        });
    }
}

QObject* TComponent::findComponent(const QString& name) const
{
    return component::find(this, name);
}

namespace component {

int tag(const QObject* c)
{
    if (!c)
        return 0;
    if (auto* tc = qobject_cast<const TComponent*>(c))
        return tc->tag();
    // A tag that was never set reads as 0.
    return c->property("tag").toInt();
}

void setTag(QObject* c, int tag)
{
    if (!c)
        return;
    if (auto* tc = qobject_cast<TComponent*>(c))
        tc->setTag(tag);
    else
        c->setProperty("tag", tag);
}

QObject* find(const QObject* owner, const QString& name)
{
    if (!owner || name.isEmpty())
        return nullptr;
    for (QObject* child : owner->children())
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

} // namespace component

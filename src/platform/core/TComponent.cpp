#include "platform/core/TComponent.h"

#include <QVariant>

TComponent::TComponent(QObject* owner) : QObject(owner) {}

TComponent::~TComponent() = default;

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

#pragma once
// The component of the suite's class model, over QObject: the owner is the QObject parent
// (the owner frees what it owns), Name is the object name, owned components are the
// children in creation order. Widgets are components too (QWidget is a QObject); for them
// the free functions below give Tag and lookups by name.
//
//     auto* ds = new TClientDataSet(form);   // the form owns and frees it
//     ds->setName("QryBiZelcu");
//     auto* same = component::find(form, "qrybizelcu");
//
// Free notification: whatever keeps a pointer to a component it does not own registers
// for it (usually through a TComponentRef<T>) and is told once when the component is
// destroyed, so it drops the pointer. The clients are told at the start of the destruction
// of the derived class that calls sendFreeNotifications() first (datasets, data sources),
// else in ~TComponent, before the owned components are freed.
#include "platform/core/ObserverList.h"

#include <QList>
#include <QObject>
#include <QString>

class FreeNotificationClient;

class TComponent : public QObject {
    Q_OBJECT
public:
    explicit TComponent(QObject* owner = nullptr);
    ~TComponent() override;

    QObject* owner() const { return parent(); }
    QString name() const { return objectName(); }
    void setName(const QString& name) { setObjectName(name); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Owned components, in creation order.
    QList<QObject*> components() const { return children(); }
    int componentCount() const { return int(children().size()); }
    // The owned component with this name (case-insensitive), or nullptr.
    QObject* findComponent(const QString& name) const;

    // client->componentFreed(this) will be called once, when this component is destroyed.
    // Registering again changes nothing; a client destroyed first unregisters itself.
    void addFreeNotification(FreeNotificationClient* client);
    void removeFreeNotification(FreeNotificationClient* client);

protected:
    // Tells the registered clients now; call it first in a destructor whose clients react
    // (data links going inactive) while the rest of this object still stands. Clients that
    // register while this runs are told too.
    void sendFreeNotifications();

private:
    int m_tag = 0;
    ObserverList<FreeNotificationClient> m_freeClients;
};

namespace component {
// Tag of any component; widgets keep it in the dynamic property "tag".
int tag(const QObject* c);
void setTag(QObject* c, int tag);
// The direct child of owner named name (case-insensitive), or nullptr.
QObject* find(const QObject* owner, const QString& name);
} // namespace component

#pragma once
// What holds a pointer to a component it does not own and must drop it when that component
// is destroyed. Register with TComponent::addFreeNotification(): componentFreed() is called
// once, while the component is being destroyed, and the registration ends there. A client
// destroyed first leaves every component it registered with. Most holders need only their
// pointer cleared, and take a TComponentRef<T> instead of implementing this.
#include <QVarLengthArray>

class TComponent;

class FreeNotificationClient {
public:
    FreeNotificationClient() = default;
    FreeNotificationClient(const FreeNotificationClient&) = delete;
    FreeNotificationClient& operator=(const FreeNotificationClient&) = delete;
    virtual ~FreeNotificationClient();

protected:
    // component is being destroyed: drop every pointer to it. It may already have lost what
    // derived from TComponent, so do not call it; other objects may be used.
    virtual void componentFreed(TComponent* component) = 0;

private:
    friend class TComponent;
    QVarLengthArray<TComponent*, 1> m_watched; // components this client is registered with
};

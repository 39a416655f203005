#pragma once
// A pointer to a component owned elsewhere, cleared by the component's free notification
// when it is destroyed, optionally running a handler then. Unlike QPointer it is cleared
// as soon as the component begins its destruction (a dataset tells its holders before it
// frees its fields), so no holder can reach a half-destroyed object through it.
//
//     TComponentRef<TDataSet> m_dataSet{[this] { updateState(); }};
//     m_dataSet = qry;            // qry tells this ref when it is destroyed
//     if (m_dataSet) m_dataSet->first();
//
// The members that take a T* need T complete: define the setters of a header that only
// declares T in its source file.
#include "platform/core/FreeNotificationClient.h"
#include "platform/core/TComponent.h"

#include <functional>
#include <utility>

template <class T>
class TComponentRef final : private FreeNotificationClient {
public:
    TComponentRef() = default;
    // onFreed runs after the pointer was cleared by the component's destruction.
    explicit TComponentRef(std::function<void()> onFreed) : m_onFreed(std::move(onFreed)) {}
    ~TComponentRef() override = default;

    TComponentRef& operator=(T* component)
    {
        reset(component);
        return *this;
    }
    void reset(T* component = nullptr)
    {
        if (component == m_ptr)
            return;
        if (m_ptr)
            static_cast<TComponent*>(m_ptr)->removeFreeNotification(this);
        m_ptr = component;
        if (m_ptr)
            static_cast<TComponent*>(m_ptr)->addFreeNotification(this);
    }

    T* get() const { return m_ptr; }
    operator T*() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    bool isNull() const { return m_ptr == nullptr; }

private:
    void componentFreed(TComponent*) override
    {
        m_ptr = nullptr;
        if (m_onFreed)
            m_onFreed();
    }

    T* m_ptr = nullptr;
    std::function<void()> m_onFreed;
};

#pragma once
// A companion library opened with dlopen, as the module opens it, closed at the end.
#include <dlfcn.h>
#include <gtest/gtest.h>

class CompanionHandle {
public:
    explicit CompanionHandle(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            ADD_FAILURE() << dlerror();
    }
    ~CompanionHandle()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    CompanionHandle(const CompanionHandle&) = delete;
    CompanionHandle& operator=(const CompanionHandle&) = delete;

    template <typename F>
    F function(const char* name) const
    {
        return m_handle ? reinterpret_cast<F>(dlsym(m_handle, name)) : nullptr;
    }

private:
    void* m_handle;
};

/*
 * Pins libraries by reopening them with RTLD_NODELETE. The names are gathered first and reopened
 * once the walk over the loaded objects has ended.
 */
#include "plugin/QtLibraryPin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int collect(dl_phdr_info* info, size_t, void* data)
{
    const char* name = info->dlpi_name;
    // Matches a path such as "/usr/lib/libQt6Core.so.6"; the slash ties the match to the start of
    // a file or directory name.
    if (name && std::strstr(name, "/libQt6"))
        static_cast<std::vector<std::string>*>(data)->emplace_back(name);
    // Any other value would end the walk early.
    return 0;
}

} // namespace

int QtLibraryPin::pinLoaded()
{
    std::vector<std::string> names;
    dl_iterate_phdr(collect, &names);
    int pinned = 0;
    for (const std::string& name : names) {
        // RTLD_NOLOAD only raises the flags of a library that is already there.
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) {
            // Gives back the reference dlopen took; the no-delete mark stays.
            dlclose(handle);
            ++pinned;
        }
    }
    return pinned;
}

bool QtLibraryPin::pinLibraryOf(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return false;
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

/*
 * Loads the module library into the test process and resolves its entry points into the function
 * pointers of one shared object. The first call of instance() creates private folders, points the
 * environment at them and only then opens the library; later calls return the same object.
 * release() goes the other way: the module's own unload, dlclose, then the delete that also
 * removes the temporary folder. The string helpers call through the resolved pointers, so they
 * need a successful instance() before them.
 */
#include "plugin/ModuleLibrary.h"

#include <QDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

ModuleLibrary* g_library = nullptr;

// F is deduced from the member passed in, so each address is cast to the type the header declares
// for it. A missing name is a non-fatal failure: the pointer stays null and the remaining names
// are still looked up.
template <typename F>
void bind(void* handle, F& f, const char* name)
{
    f = reinterpret_cast<F>(dlsym(handle, name));
    if (!f)
        ADD_FAILURE() << "the module exports no " << name;
}

} // namespace

ModuleLibrary& ModuleLibrary::instance()
{
    if (g_library)
        return *g_library;
    auto* lib = new ModuleLibrary;
    lib->m_folder = std::make_unique<QTemporaryDir>();
    const QDir root(lib->m_folder->path());
    for (const char* sub : {"home", "config", "runtime"})
        root.mkpath(QString::fromLatin1(sub));
    // The XDG base directory rules want the runtime folder open to its owner alone (mode 0700).
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The variables must be set before dlopen, so that even the library's static initialisers see
    // the private folders.
    qputenv("TARVEL_HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")).toLocal8Bit());
    qputenv("TARVEL_HWERROR_LOG", root.filePath(QStringLiteral("hwerror.log")).toLocal8Bit());

    // RTLD_NOW makes an unresolved symbol fail here instead of at some later call.
    lib->handle = dlopen(TARVEL_MODULE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle) {
        ADD_FAILURE() << "dlopen: " << dlerror();
        // The failed object is kept as well, so later callers get its null handle instead of a
        // second dlopen and a repeated failure.
        g_library = lib;
        return *lib;
    }
    void* h = lib->handle;
    bind(h, lib->allocString, "TarvelAllocString");
    bind(h, lib->freeString, "TarvelFreeString");
    bind(h, lib->stringLength, "TarvelStringLength");
    bind(h, lib->loadW, "HwLoadDllW");
    bind(h, lib->load, "HwLoadDll");
    bind(h, lib->unload, "HwUnLoadDll");
    bind(h, lib->resize, "CambiarTamano");
    bind(h, lib->resizeW, "CambiarTamanoW");
    bind(h, lib->resizeHeight, "CambiarAltura");
    bind(h, lib->guidNet, "getServerGuidNet");
    bind(h, lib->nameNet, "getServerNameNet");
    bind(h, lib->publicToken, "getServerPublicT");
    bind(h, lib->guidNetW, "getServerGuidNetW");
    bind(h, lib->nameNetW, "getServerNameNetW");
    bind(h, lib->publicTokenW, "getServerPublicTW");
    bind(h, lib->formCreate, "PFormCreate");
    bind(h, lib->lastError, "HwLastError");
    bind(h, lib->sessionValue, "HwSessionValueW");
    g_library = lib;
    return *lib;
}

void ModuleLibrary::release()
{
    if (!g_library)
        return;
    if (g_library->handle) {
        // Must run while the code is still mapped; after dlclose all the function pointers dangle.
        g_library->unload();
        EXPECT_EQ(dlclose(g_library->handle), 0) << dlerror();
    }
    delete g_library;
    g_library = nullptr;
}

QString ModuleLibrary::error() const
{
    // A null becomes a visible marker, so a failed comparison tells it apart from an empty text.
    const char16_t* text = lastError();
    return text ? QString::fromUtf16(text) : QStringLiteral("<null>");
}

QString ModuleLibrary::session(const char16_t* name) const
{
    const char16_t* text = sessionValue(name);
    return text ? QString::fromUtf16(text) : QStringLiteral("<unknown>");
}

ModuleLibrary::Ole ModuleLibrary::ole(const QString& text) const
{
    // The length counts UTF-16 units, as QString::size() does. The result frees its text through
    // the library, so it must be gone before release().
    return Ole{this, allocString(reinterpret_cast<const char16_t*>(text.utf16()), uint32_t(text.size()))};
}

/*
 * Loads a program's shared library and calls it through function pointers looked up by name. The
 * order is open(), load(), the resize and query calls, unload() and close(); load() opens the
 * library if needed, and close() unloads the module first if that is still due. m_loaded records
 * that the module is owed an unload, and it guards the resize calls and sessionValue(). Texts
 * cross the border as UTF-16 pointers and are copied into a QString on the way back.
 */
#include "menu/host/TModuleHost.h"

#include "platform/core/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The pointer refers to the QString's own buffer and holds only while that string lives unchanged.
// In load() the strings belong to the caller's arguments, which outlast the call.
const char16_t* wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

TModuleHost::TModuleHost(QString libraryPath)
{
    m_library.setFileName(libraryPath);
    // Every symbol is bound at open, so a broken module fails there and not in a later call.
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
}

TModuleHost::~TModuleHost()
{
    unload();
    close();
}

QStringList TModuleHost::candidates(const QString& moduleName, const QString& programFolder)
{
    const QString file = QStringLiteral("lib%1.so").arg(moduleName);
    const QDir bin(programFolder);
    // The order is the order of preference: for the folder /opt/x/bin, first /opt/x/lib and then
    // /opt/x/bin itself.
    return {QDir::cleanPath(bin.filePath(QStringLiteral("../lib/") + file)), QDir::cleanPath(bin.filePath(file))};
}

QString TModuleHost::locate(const QString& moduleName, const QString& programFolder)
{
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    for (const QString& path : candidates(moduleName, folder)) {
        if (QFileInfo(path).isFile())
            return path;
    }
    // A name without a folder leaves the search to the system's library path; callers can tell
    // this case by the path not being absolute.
    return QStringLiteral("lib%1.so").arg(moduleName);
}

void TModuleHost::open()
{
    if (isOpen())
        return;
    if (!m_library.load())
        throw EOSError(QStringLiteral("No fue posible cargar el programa %1:\n%2").arg(m_library.fileName(), m_library.errorString()));
    auto resolve = [this](const char* name) {
        QFunctionPointer f = m_library.resolve(name);
        if (!f) {
            // The name is copied for the message before the library is released. A module that
            // lacks a required function is not kept open.
            const QString file = m_library.fileName();
            m_library.unload();
            throw EOSError(QStringLiteral("El programa %1 no tiene la función %2.").arg(file, QString::fromLatin1(name)));
        }
        return f;
    };
    m_load = reinterpret_cast<HwLoadDllWFunction>(resolve("HwLoadDllW"));
    m_unload = reinterpret_cast<HwUnLoadDllFunction>(resolve("HwUnLoadDll"));
    m_resize = reinterpret_cast<CambiarTamanoFunction>(resolve("CambiarTamano"));
    m_resizeHeight = reinterpret_cast<CambiarAlturaFunction>(resolve("CambiarAltura"));
    m_lastError = reinterpret_cast<HwLastErrorFunction>(resolve("HwLastError"));
    // Optional: older modules do not offer it.
    m_sessionValue = reinterpret_cast<HwSessionValueWFunction>(m_library.resolve("HwSessionValueW"));
}

void TModuleHost::close()
{
    // The module's own unload function lies in the library, so it must run before the pointers are
    // cleared and the library is released.
    if (m_loaded)
        unload();
    m_load = nullptr;
    m_unload = nullptr;
    m_resize = nullptr;
    m_resizeHeight = nullptr;
    m_lastError = nullptr;
    m_sessionValue = nullptr;
    if (m_library.isLoaded())
        m_library.unload();
}

TarvelWindowId TModuleHost::load(const ModuleLoadArguments& a)
{
    if (!isOpen())
        open();
    // The module keeps what it built before a failure; unload() releases it either way.
    m_loaded = true;
    return m_load(0, wide(a.protocol), wide(a.loginKey), wide(a.appServer), wide(a.user), wide(a.password),
                  wide(a.companyType), wide(a.initialFilter), wide(a.versionAndDate));
}

void TModuleHost::unload()
{
    if (!m_loaded || !m_unload)
        return;
    // Cleared before the call, so a second or nested unload() returns at once and the module is
    // released once per load.
    m_loaded = false;
    m_unload();
}

bool TModuleHost::resize(int height, int width)
{
    // The module answers 0 for success; without a loaded module the result is false and nothing is
    // called.
    return m_loaded && m_resize && m_resize(height, width) == 0;
}

bool TModuleHost::resizeHeight(int height)
{
    return m_loaded && m_resizeHeight && m_resizeHeight(height) == 0;
}

QString TModuleHost::lastError() const
{
    if (!m_lastError)
        return QString();
    const char16_t* text = m_lastError();
    // Copied at once, so the result stays valid after the library has been released.
    return text ? QString::fromUtf16(text) : QString();
}

QString TModuleHost::sessionValue(const QString& name) const
{
    // An empty text stands for three cases alike: no module loaded, a module without this
    // function, or a null answer.
    if (!m_loaded || !m_sessionValue)
        return QString();
    const char16_t* text = m_sessionValue(reinterpret_cast<const char16_t*>(name.utf16()));
    return text ? QString::fromUtf16(text) : QString();
}

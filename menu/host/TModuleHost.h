#pragma once
// The host side of a program module: the library opened with dlopen (through QLibrary),
// its entry points looked up by name, and the calls a suite host makes on it.
//
//     TModuleHost host(TModuleHost::locate(QStringLiteral("KBiZelcu")));
//     host.open();                                    // throws EOSError
//     WId id = host.load(arguments);                  // 0: host.lastError() says why
//     host.resize(height, width);
//     host.unload();
//     host.close();                                   // releases the library
#include "tarvel/KBiZelcu.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

// The texts of the module's load call (arguments 2 to 9).
struct ModuleLoadArguments {
    QString protocol;
    QString loginKey;
    QString appServer;
    QString user;
    QString password;
    QString companyType;
    QString initialFilter;
    QString versionAndDate;
};

class TModuleHost {
public:
    explicit TModuleHost(QString libraryPath);
    TModuleHost(const TModuleHost&) = delete;
    TModuleHost& operator=(const TModuleHost&) = delete;
    // Unloads the module and releases the library when they are still open.
    ~TModuleHost();

    // The file of a module: lib<name>.so in ../lib beside the program, then beside it,
    // then the plain name for the standard library search path.
    static QString locate(const QString& moduleName, const QString& programFolder = QString());
    static QStringList candidates(const QString& moduleName, const QString& programFolder);

    QString libraryPath() const { return m_library.fileName(); }

    // Opens the library and resolves the entry points. Throws EOSError naming the file or
    // the missing entry point.
    void open();
    bool isOpen() const { return m_library.isLoaded() && m_load; }
    // Releases the library (after unload()).
    void close();

    // HwLoadDllW; the window id of the module's form, or 0 (lastError()).
    TarvelWindowId load(const ModuleLoadArguments& arguments);
    bool isLoaded() const { return m_loaded; }
    // HwUnLoadDll when a load was made.
    void unload();
    // CambiarTamano with the host's client area; false when the module refused.
    bool resize(int height, int width);
    bool resizeHeight(int height);
    // The module's message of its last failure.
    QString lastError() const;
    // A session value of the loaded module by name (HwSessionValueW); empty when the module
    // does not know the name or offers no such call.
    QString sessionValue(const QString& name) const;

private:
    QLibrary m_library;
    HwLoadDllWFunction m_load = nullptr;
    HwUnLoadDllFunction m_unload = nullptr;
    CambiarTamanoFunction m_resize = nullptr;
    CambiarAlturaFunction m_resizeHeight = nullptr;
    HwLastErrorFunction m_lastError = nullptr;
    HwSessionValueWFunction m_sessionValue = nullptr;
    bool m_loaded = false;
};

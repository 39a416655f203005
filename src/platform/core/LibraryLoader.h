#pragma once
// Loads one of the suite's companion libraries by its Windows file name: "HwError.dll" is
// looked up as libHwError.so first in the module folder (matched without regard to case),
// then on the standard library path. A thin wrapper over QLibrary; it never throws, and
// says what went wrong in errorString().
//
//     LibraryLoader lib(QStringLiteral("HwError.dll"));
//     using ShowError = void (*)(void*, const char16_t*, const char16_t*, int, const char16_t*);
//     if (auto show = lib.function<ShowError>("PGnMostrarError"))
//         show(...);
//     else
//         qWarning() << lib.errorString();
#include <QLibrary>
#include <QString>
#include <QStringList>

class LibraryLoader {
public:
    explicit LibraryLoader(QString suiteName);
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;
    // Leaves the library loaded: functions taken from it stay valid.
    ~LibraryLoader();

    // "HwError.dll" -> "HwError"; a Windows folder part is dropped.
    static QString baseName(const QString& suiteName);
    // "HwError.dll" -> "libHwError.so".
    static QString fileName(const QString& suiteName);

    // The folder searched first; by default the folder of the binary this code is linked
    // into (the module library or the executable).
    static QString moduleFolder();
    // An empty folder restores the default.
    static void setModuleFolder(const QString& folder);

    QString suiteName() const { return m_suiteName; }
    bool load();
    bool isLoaded() const { return m_library.isLoaded(); }
    bool unload();
    // The file that was loaded.
    QString loadedFileName() const { return isLoaded() ? m_library.fileName() : QString(); }

    // The exported function, loading the library first; nullptr when the library or the
    // function is missing.
    QFunctionPointer resolve(const char* symbol);
    template <typename F>
    F function(const char* symbol) { return reinterpret_cast<F>(resolve(symbol)); }

    QString errorString() const { return m_error; }

private:
    QString m_suiteName;
    QLibrary m_library;
    QString m_error;
};

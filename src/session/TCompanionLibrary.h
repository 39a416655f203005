#pragma once
// One companion library of the suite with the message its callers raise when it cannot be
// loaded. Loading goes through the platform's LibraryLoader: "HwError.dll" is libHwError.so
// beside the module first, then on the standard library path. A function the library lacks
// resolves to null and its caller does nothing.
//
//     TCompanionLibrary lib(QStringLiteral("HwManRepo.dll"), message);
//     lib.load();                                           // throws EOSError(message)
//     if (auto f = lib.function<int32_t (*)()>("MostrarPantalla"))
//         f();
//
// Destroying the object does not unload the library (code of it may still run, windows of it
// may still be open); unload() does.
#include "platform/core/LibraryLoader.h"

#include <QString>

class TCompanionLibrary {
public:
    TCompanionLibrary(QString suiteName, QString loadErrorMessage);

    QString suiteName() const { return m_loader.suiteName(); }
    const QString& loadErrorMessage() const { return m_loadErrorMessage; }

    // Loads the library unless it is loaded; false when it cannot be loaded.
    bool tryLoad() { return m_loader.load(); }
    // As tryLoad(), raising EOSError with the library's message when it cannot be loaded.
    void load();
    bool isLoaded() const { return m_loader.isLoaded(); }
    // The file that was loaded, empty while unloaded.
    QString fileName() const { return m_loader.loadedFileName(); }
    // What went wrong in the last load or lookup, for logs.
    QString errorString() const { return m_loader.errorString(); }
    void unload() { m_loader.unload(); }

    // The exported function of that name; null when the library is not loaded or lacks it.
    QFunctionPointer resolve(const char* name) { return isLoaded() ? m_loader.resolve(name) : nullptr; }
    template <typename F>
    F function(const char* name) { return reinterpret_cast<F>(resolve(name)); }

    // The NUL-terminated UTF-16 form the companions take; valid while the text lives.
    static const char16_t* wide(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

private:
    LibraryLoader m_loader;
    QString m_loadErrorMessage;
};

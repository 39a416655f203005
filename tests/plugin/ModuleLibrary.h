#pragma once
// The module library as a host sees it: opened with dlopen, every entry point looked up by
// its exported name. The test's process gets a private TARVEL_HOME (with the embedded demo
// database), config and runtime folder, so nothing of the user's is touched.
#include "tarvel/KBiZelcu.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

struct ModuleLibrary {
    void* handle = nullptr;
    TarvelAllocStringFunction allocString = nullptr;
    TarvelFreeStringFunction freeString = nullptr;
    TarvelStringLengthFunction stringLength = nullptr;
    HwLoadDllWFunction loadW = nullptr;
    HwLoadDllFunction load = nullptr;
    HwUnLoadDllFunction unload = nullptr;
    CambiarTamanoFunction resize = nullptr;
    CambiarTamanoWFunction resizeW = nullptr;
    CambiarAlturaFunction resizeHeight = nullptr;
    ServerIdentityFunction guidNet = nullptr;
    ServerIdentityFunction nameNet = nullptr;
    ServerIdentityFunction publicToken = nullptr;
    ServerIdentityWFunction guidNetW = nullptr;
    ServerIdentityWFunction nameNetW = nullptr;
    ServerIdentityWFunction publicTokenW = nullptr;
    PFormCreateFunction formCreate = nullptr;
    HwLastErrorFunction lastError = nullptr;
    HwSessionValueWFunction sessionValue = nullptr;

    // Opens the library once for the test program; fails the test when a name is missing.
    static ModuleLibrary& instance();
    // Releases the library (the end of the test program).
    static void release();

    QString error() const;
    QString session(const char16_t* name) const;

    // An OLE string of the module's allocator; freed by the holder.
    struct Ole {
        const ModuleLibrary* lib;
        TarvelOleString text;
        ~Ole() { lib->freeString(text); }
    };
    Ole ole(const QString& text) const;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

/*
 * Runs the suite's program updater as one closed step: a local library object is loaded, its
 * function called with the three texts, and the library released before returning.
 */
#include "session/THwsrLocalLibrary.h"

#include "session/TCompanionLibrary.h"

#include "tarvel/hwsrlocal.h"

QString THwsrLocalLibrary::suiteName()
{
    return QStringLiteral("hwsrlocal.dll");
}

QString THwsrLocalLibrary::loadErrorMessage()
{
    return QStringLiteral("No fue posible cargar la Librería de Actualización de Programas Tarvel 12.6: hwsrlocal.dll");
}

bool THwsrLocalLibrary::actProgServ(const QString& program, const QString& folder, const QString& arguments)
{
    TCompanionLibrary library(suiteName(), loadErrorMessage());
    library.load();
    bool called = false;
    if (auto f = library.function<HwActProgServFunction>("actprogserv")) {
        // The function's answer is dropped here, so true means called, not updated.
        f(TCompanionLibrary::wide(program), TCompanionLibrary::wide(folder), TCompanionLibrary::wide(arguments));
        called = true;
    }
    library.unload();
    return called;
}

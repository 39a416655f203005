/*
 * Makes one print call into a library that is loaded and unloaded within the same function, so
 * nothing is kept between prints.
 */
#include "session/THwNotaLibrary.h"

#include "session/TCompanionLibrary.h"

#include "tarvel/HwNota.h"

QString THwNotaLibrary::suiteName()
{
    return QStringLiteral("HwNota.dll");
}

bool THwNotaLibrary::pImprimirNota(QObject* appWindow, const TarvelCompanionData* data, const QString& user,
                                   const QString& formName, const QString& fieldName, const QString& fieldValue,
                                   const QString& alias, const QString& sql)
{
    TCompanionLibrary library(suiteName(), QString());
    // tryLoad() rather than load(), so a missing library ends in false instead of an EOSError.
    if (!library.tryLoad())
        return false;
    bool called = false;
    if (auto f = library.function<HwImprimirNotaFunction>("PImprimirNota")) {
        f(appWindow, data, TCompanionLibrary::wide(user), TCompanionLibrary::wide(formName),
          TCompanionLibrary::wide(fieldName), TCompanionLibrary::wide(fieldValue), TCompanionLibrary::wide(alias),
          TCompanionLibrary::wide(sql));
        called = true;
    }
    // Needed because destroying the wrapper does not unload. It must follow the call to f, whose
    // code lives in the library.
    library.unload();
    return called;
}

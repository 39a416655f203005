/*
 * Exchanges a launch text with a library through its GetParams and SetParams functions, loading
 * and unloading it around each exchange. Taking the text also sets it to empty, and gives an empty
 * text when the library cannot be loaded, whereas setting one raises an error.
 */
#include "session/THwParamsLibrary.h"

#include "session/TCompanionLibrary.h"

#include "tarvel/HwParams.h"

QString THwParamsLibrary::suiteName()
{
    return QStringLiteral("HwParams.dll");
}

QString THwParamsLibrary::loadErrorMessage()
{
    return QStringLiteral("No ha sido posible encontrar la librería de parámetros Tarvel Brisol: HwParams.dll\r"
                          "Verifique con el administrador del sistema por favor.");
}

QString THwParamsLibrary::browserHandOffText()
{
    return QStringLiteral("Tarvel by Brisol V14.0");
}

QString THwParamsLibrary::takeLaunchText()
{
    TCompanionLibrary library(suiteName(), loadErrorMessage());
    if (!library.tryLoad())
        return QString();
    QString text;
    if (auto getParams = library.function<HwGetParamsFunction>("GetParams")) {
        // Starts null, so a GetParams that leaves it untouched gives an empty text.
        const char16_t* value = nullptr;
        getParams(&value);
        // Copied before the library goes, since the text lives in it.
        if (value)
            text = QString::fromUtf16(value);
    }
    // Has to come after the copy above, since value points into text that SetParams may replace.
    if (auto setParams = library.function<HwSetParamsFunction>("SetParams"))
        setParams(u"");
    library.unload();
    return text;
}

bool THwParamsLibrary::setParams(const QString& text)
{
    TCompanionLibrary library(suiteName(), loadErrorMessage());
    // Throws before anything is set, so a false result means the library loaded but has no
    // SetParams.
    library.load();
    bool called = false;
    if (auto setParams = library.function<HwSetParamsFunction>("SetParams")) {
        setParams(TCompanionLibrary::wide(text));
        called = true;
    }
    library.unload();
    return called;
}

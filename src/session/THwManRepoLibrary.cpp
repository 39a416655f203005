#include "session/THwManRepoLibrary.h"

#include "tarvel/HwManRepo.h"

THwManRepoLibrary::THwManRepoLibrary() : m_library(suiteName(), loadErrorMessage()) {}

QString THwManRepoLibrary::suiteName()
{
    return QStringLiteral("HwManRepo.dll");
}

QString THwManRepoLibrary::loadErrorMessage()
{
    return QStringLiteral("No se ha sido posible cargar la librería de Reportes: HwManRepo.dll.");
}

bool THwManRepoLibrary::mostrarPantalla()
{
    m_library.load();
    auto show = m_library.function<HwMostrarPantallaFunction>("MostrarPantalla");
    if (!show)
        return false;
    show();
    return true;
}

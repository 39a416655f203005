/*
 * Loads the report manager library on demand and opens its screen, lending it the data table and
 * the report runner.
 */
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

bool THwManRepoLibrary::mostrarPantalla(QObject* appWindow, const TarvelCompanionData* data, const QString& program,
                                        const TarvelReportRunner* runner)
{
    m_library.load();
    auto show = m_library.function<HwMostrarPantallaFunction>("MostrarPantalla");
    if (!show)
        return false;
    // The runner is passed on unchanged and may be null, its default. The program pointer stays
    // valid because the caller's string outlives the call.
    show(appWindow, data, TCompanionLibrary::wide(program), runner);
    return true;
}

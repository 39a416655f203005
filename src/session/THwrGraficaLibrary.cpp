/*
 * Calls the exported functions of the suite's graph library by name. Each of the four calls
 * follows one path: load the library, look the function up, hand over the window, the data table
 * and the texts, and store the answer for lastResult(). The returned bool tells whether the
 * function was found and called, not whether the graph work succeeded, so a caller who needs that
 * must read lastResult() after a true return.
 */
#include "session/THwrGraficaLibrary.h"

#include "tarvel/HwrGrafica.h"

THwrGraficaLibrary::THwrGraficaLibrary() : m_library(suiteName(), loadErrorMessage()) {}

QString THwrGraficaLibrary::suiteName()
{
    return QStringLiteral("HwrGrafica.dll");
}

QString THwrGraficaLibrary::loadErrorMessage()
{
    return QStringLiteral("No se ha sido posible cargar la librería Gráficos: HwrGrafica.dll.");
}

bool THwrGraficaLibrary::fGenerarGrafica(QObject* appWindow, const TarvelCompanionData* data, TarvelDataStatement* rows,
                                         const QString& program, const QString& user)
{
    // Nothing here unloads the library after the call, so the member object carries it from one
    // call to the next.
    m_library.load();
    auto f = m_library.function<HwGenerarGraficaFunction>("FGenerarGrafica");
    // On this path m_lastResult keeps the value of an earlier call, or 0 when none has run.
    if (!f)
        return false;
    m_lastResult = f(appWindow, data, rows, TCompanionLibrary::wide(program), TCompanionLibrary::wide(user));
    return true;
}

bool THwrGraficaLibrary::fEditarGraficaDinamica(QObject* appWindow, const TarvelCompanionData* data, const QString& program)
{
    m_library.load();
    auto f = m_library.function<HwEditarGraficaDinamicaFunction>("FEditarGraficaDinamica");
    if (!f)
        return false;
    m_lastResult = f(appWindow, data, TCompanionLibrary::wide(program));
    return true;
}

bool THwrGraficaLibrary::fEliminarGraficaDinamica(QObject* appWindow, const TarvelCompanionData* data, const QString& program)
{
    m_library.load();
    auto f = m_library.function<HwEliminarGraficaDinamicaFunction>("FEliminarGraficaDinamica");
    if (!f)
        return false;
    m_lastResult = f(appWindow, data, TCompanionLibrary::wide(program));
    return true;
}

bool THwrGraficaLibrary::fAbrirGraficaDinamica(QObject* appWindow, const TarvelCompanionData* data, qint16 graph,
                                               const QString& program, TarvelDataStatement* rows)
{
    m_library.load();
    auto f = m_library.function<HwAbrirGraficaDinamicaFunction>("FAbrirGraficaDinamica");
    if (!f)
        return false;
    m_lastResult = f(appWindow, data, graph, TCompanionLibrary::wide(program), rows);
    return true;
}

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

bool THwrGraficaLibrary::fGenerarGrafica(QObject* appWindow, QObject* connection, QObject* dataset,
                                         const QString& program, const QString& user)
{
    m_library.load();
    auto f = m_library.function<HwGenerarGraficaFunction>("FGenerarGrafica");
    if (!f)
        return false;
    f(appWindow, connection, dataset, TCompanionLibrary::wide(program), TCompanionLibrary::wide(user));
    return true;
}

bool THwrGraficaLibrary::fEditarGraficaDinamica(QObject* appWindow, QObject* connection, const QString& program)
{
    m_library.load();
    auto f = m_library.function<HwEditarGraficaDinamicaFunction>("FEditarGraficaDinamica");
    if (!f)
        return false;
    f(appWindow, connection, TCompanionLibrary::wide(program));
    return true;
}

bool THwrGraficaLibrary::fEliminarGraficaDinamica(QObject* appWindow, QObject* connection, const QString& program)
{
    m_library.load();
    auto f = m_library.function<HwEliminarGraficaDinamicaFunction>("FEliminarGraficaDinamica");
    if (!f)
        return false;
    f(appWindow, connection, TCompanionLibrary::wide(program));
    return true;
}

bool THwrGraficaLibrary::fAbrirGraficaDinamica(QObject* appWindow, QObject* connection, qint16 graph,
                                               const QString& program, QObject* dataset)
{
    m_library.load();
    auto f = m_library.function<HwAbrirGraficaDinamicaFunction>("FAbrirGraficaDinamica");
    if (!f)
        return false;
    f(appWindow, connection, graph, TCompanionLibrary::wide(program), dataset);
    return true;
}

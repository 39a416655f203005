#pragma once
// The suite's graph library (HwrGrafica.dll): loaded on first use and kept. The window,
// connection and dataset are handed over as the caller's objects.
#include "session/TCompanionLibrary.h"

class QObject;

class THwrGraficaLibrary {
public:
    THwrGraficaLibrary();

    static QString suiteName();
    static QString loadErrorMessage();

    // Each raises EOSError with loadErrorMessage() when the library cannot be loaded and
    // returns false when the library lacks the function.
    bool fGenerarGrafica(QObject* appWindow, QObject* connection, QObject* dataset, const QString& program,
                         const QString& user);
    bool fEditarGraficaDinamica(QObject* appWindow, QObject* connection, const QString& program);
    bool fEliminarGraficaDinamica(QObject* appWindow, QObject* connection, const QString& program);
    bool fAbrirGraficaDinamica(QObject* appWindow, QObject* connection, qint16 graph, const QString& program,
                               QObject* dataset);

    TCompanionLibrary& library() { return m_library; }

private:
    TCompanionLibrary m_library;
};

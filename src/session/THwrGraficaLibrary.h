#pragma once
// The suite's graph library (HwrGrafica.dll): loaded on first use and kept. The rows and
// the saved graphs reach it through the module's data table (data/CompanionDataLink.h),
// lent for the call.
#include "session/TCompanionLibrary.h"

#include <cstdint>

class QObject;
struct TarvelCompanionData;
struct TarvelDataStatement;

class THwrGraficaLibrary {
public:
    THwrGraficaLibrary();

    static QString suiteName();
    static QString loadErrorMessage();

    // Each raises EOSError with loadErrorMessage() when the library cannot be loaded and
    // returns false when the library lacks the function.
    bool fGenerarGrafica(QObject* appWindow, const TarvelCompanionData* data, TarvelDataStatement* rows,
                         const QString& program, const QString& user);
    bool fEditarGraficaDinamica(QObject* appWindow, const TarvelCompanionData* data, const QString& program);
    bool fEliminarGraficaDinamica(QObject* appWindow, const TarvelCompanionData* data, const QString& program);
    bool fAbrirGraficaDinamica(QObject* appWindow, const TarvelCompanionData* data, qint16 graph, const QString& program,
                               TarvelDataStatement* rows);

    // The result of the last call that ran (0: done; see tarvel/HwrGrafica.h).
    int32_t lastResult() const { return m_lastResult; }

    TCompanionLibrary& library() { return m_library; }

private:
    TCompanionLibrary m_library;
    int32_t m_lastResult = 0;
};

#pragma once
// The suite's report manager library (HwManRepo.dll): loaded on first use and kept. The
// saved reports reach it through the module's data table, lent for the call, and run through
// the module's report engine (runner).
#include "session/TCompanionLibrary.h"

class QObject;
struct TarvelCompanionData;
struct TarvelReportRunner;

class THwManRepoLibrary {
public:
    THwManRepoLibrary();

    static QString suiteName();
    static QString loadErrorMessage();

    // Opens the report manager. Raises EOSError with loadErrorMessage() when the library
    // cannot be loaded; false when it lacks the function.
    bool mostrarPantalla(QObject* appWindow, const TarvelCompanionData* data, const QString& program,
                         const TarvelReportRunner* runner = nullptr);

    TCompanionLibrary& library() { return m_library; }

private:
    TCompanionLibrary m_library;
};

#pragma once
// The suite's report manager library (HwManRepo.dll): loaded on first use and kept.
#include "session/TCompanionLibrary.h"

class THwManRepoLibrary {
public:
    THwManRepoLibrary();

    static QString suiteName();
    static QString loadErrorMessage();

    // Opens the report manager. Raises EOSError with loadErrorMessage() when the library
    // cannot be loaded; false when it lacks the function.
    bool mostrarPantalla();

    TCompanionLibrary& library() { return m_library; }

private:
    TCompanionLibrary m_library;
};

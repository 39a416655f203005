#pragma once
// The suite's mail library (HwCorreo.dll): loaded on first use and kept.
#include "session/TCompanionLibrary.h"

class QObject;
struct TarvelCompanionData;

class THwCorreoLibrary {
public:
    THwCorreoLibrary();

    static QString suiteName();
    static QString loadErrorMessage();

    // Opens the mail composer for the rows of the command text, read through data (the main
    // dataset's connection, lent for the call; see data/CompanionDataLink.h). Raises EOSError
    // with loadErrorMessage() when the library cannot be loaded; false when it lacks the
    // function.
    bool fGenerarCorreo(QObject* appWindow, const TarvelCompanionData* data, const QString& program, const QString& user,
                        const QString& password, const QString& commandText);

    TCompanionLibrary& library() { return m_library; }

private:
    TCompanionLibrary m_library;
};

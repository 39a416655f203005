#pragma once
// The suite's mail library (HwCorreo.dll): loaded on first use and kept.
#include "session/TCompanionLibrary.h"

class QObject;

class THwCorreoLibrary {
public:
    THwCorreoLibrary();

    static QString suiteName();
    static QString loadErrorMessage();

    // Opens the mail composer for the rows of the command text. Raises EOSError with
    // loadErrorMessage() when the library cannot be loaded; false when it lacks the function.
    bool fGenerarCorreo(QObject* appWindow, QObject* connection, const QString& program, const QString& user,
                        const QString& password, const QString& commandText);

    TCompanionLibrary& library() { return m_library; }

private:
    TCompanionLibrary m_library;
};

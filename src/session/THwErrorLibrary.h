#pragma once
// The suite's error library (HwError.dll): loaded on first use and kept by its owner.
#include "session/TCompanionLibrary.h"

#include <QString>

#include <exception>

class QObject;

class THwErrorLibrary {
public:
    THwErrorLibrary();

    static QString suiteName();
    static QString loadErrorMessage();

    // The kind letter of an error: "D" database, "C" conversion, "R" out of resources,
    // "X" any other error, "G" no error object. Out-of-memory errors are not shown by the
    // library; isOutOfMemory() tells the caller to raise them again.
    static QString kindOf(const std::exception* error);
    static bool isOutOfMemory(const std::exception* error);

    // Calls PGnMostrarError with the form, its title, the kind letter, 0 and the error's
    // class and message (with the program and user for the report). Raises EOSError with
    // loadErrorMessage() when the library cannot be loaded; false when it lacks the function.
    bool pgnMostrarError(QObject* form, const QString& formTitle, const QString& kind, const QString& className,
                         const QString& message, const QString& program, const QString& user);

    // Shows an error as the program does: through PGnMostrarError, or, when the library
    // cannot be loaded, the error and then loadErrorMessage() as message boxes of the
    // dialog service (titled formTitle), so the user still sees both.
    void mostrarError(QObject* form, const QString& formTitle, const QString& kind, const QString& className,
                      const QString& message, const QString& program, const QString& user);

    TCompanionLibrary& library() { return m_library; }

private:
    TCompanionLibrary m_library;
};

#pragma once
// The suite's note-printing library (HwNota.dll): loaded for each print and released right
// after. A missing library makes the print do nothing.
#include <QString>

class QObject;

class THwNotaLibrary {
public:
    static QString suiteName();

    // Prints the notes shown; false when the library or its function is missing.
    static bool pImprimirNota(QObject* appWindow, QObject* connection, const QString& user, const QString& formName,
                              const QString& fieldName, const QString& fieldValue, const QString& alias,
                              const QString& sql);
};

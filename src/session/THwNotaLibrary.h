#pragma once
// The suite's note-printing library (HwNota.dll): loaded for each print and released right
// after. A missing library makes the print do nothing.
#include <QString>

class QObject;
struct TarvelCompanionData;

class THwNotaLibrary {
public:
    static QString suiteName();

    // Prints the notes shown, reading them through data (the notes dataset's connection,
    // lent for the call; see data/CompanionDataLink.h); false when the library or its
    // function is missing.
    static bool pImprimirNota(QObject* appWindow, const TarvelCompanionData* data, const QString& user,
                              const QString& formName, const QString& fieldName, const QString& fieldValue,
                              const QString& alias, const QString& sql);
};

#pragma once
// The suite's program update library (hwsrlocal.dll), used by the information help keys
// before they start a local program. Loaded for each use.
#include <QString>

class THwsrLocalLibrary {
public:
    static QString suiteName();
    static QString loadErrorMessage();

    // Brings the program up to date. Raises EOSError with loadErrorMessage() when the
    // library cannot be loaded; what the update itself reports is ignored. False when the
    // library lacks the function.
    static bool actProgServ(const QString& program, const QString& folder, const QString& arguments);
};

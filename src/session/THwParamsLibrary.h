#pragma once
// The suite's parameters library (HwParams.dll), loaded for each use and released after it.
#include <QString>

class THwParamsLibrary {
public:
    static QString suiteName();
    static QString loadErrorMessage();
    // What web links and help keys store just before they open a page in the browser.
    static QString browserHandOffText();

    // The launch text the suite menu left, consumed at once with an empty SetParams so it
    // is used only once. A missing library or function is no error: the text is empty.
    static QString takeLaunchText();

    // Stores the text for the next GetParams. Raises EOSError with loadErrorMessage() when
    // the library cannot be loaded; true when the library has the function and was called.
    static bool setParams(const QString& text);
};

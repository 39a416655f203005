#pragma once
// The error window: a critical message box with the form title as caption, the error as
// text, the kind's meaning as informative text and the report as details, plus a button
// that copies the report to the clipboard without closing the window.
#include "companions/HwError/ErrorReport.h"

#include <QMessageBox>

#include <memory>

class ErrorWindow {
public:
    // The caption of the copy button.
    static QString copyButtonText();

    // Builds the window, not shown.
    static std::unique_ptr<QMessageBox> create(QWidget* parent, const ErrorReport& report);
    // Builds it and runs it modally.
    static void exec(QWidget* parent, const ErrorReport& report);
};

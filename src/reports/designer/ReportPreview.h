#pragma once
// Preview and print of a report component: the preview window (QPrintPreviewDialog) with
// the component's preview hook applied before it shows, printing through the printer
// dialog, and the hooks the master form installs on every report of the application.
//
// The preview asks the renderer for every page when it opens (the toolkit's preview keeps
// the drawing of each page); printing and PDF export go page by page.
#include <QList>

class QDialog;
class QObject;
class QPrinter;
class QWidget;

namespace reports {

struct Report;
class TReportComponent;

class ReportPreview {
public:
    // Shows the preview modally. An expression that fails closes the window and is thrown
    // (EReportExpressionError with the object's name) once it is closed. design: another
    // model run over the component's bindings (the designer's working copy).
    static void show(TReportComponent& report, QWidget* parent = nullptr, const Report* design = nullptr);
    // Prints; with askPrinter the printer dialog comes first (false when the user cancels).
    static bool print(TReportComponent& report, QWidget* parent = nullptr, bool askPrinter = true);
    // Renders onto a printer the caller set up (paper, orientation, full page are set here).
    static int renderTo(TReportComponent& report, QPrinter* printer, const Report* design = nullptr);
};

// The preview window of a report: only the system-menu border icon, and the application
// title as caption.
void VxRptPreview(TReportComponent* report, QDialog* preview);
// Sets VxRptPreview as the preview hook of every report component in the list and of every
// report component a listed object owns.
void VxAsignarRptPreview(const QList<QObject*>& components);
// The same for every report component of the application.
void VxAsignarRptPreview();

}  // namespace reports

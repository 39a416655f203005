/*
 * Registers a callback that builds a report document from the error data, hands its component to
 * VxAsignarRptPreview and then shows it in the preview over the active window.
 */
#include "reports/designer/ErrorReportPreview.h"

#include "data/TDtmGnLibre.h"
#include "reports/ErrorReport.h"
#include "reports/designer/ReportPreview.h"

#include <QApplication>
#include <QWidget>

namespace reports {

void installErrorReportPreview()
{
    TDtmGnLibre::setErrorReportPresenter([](const GnErrorReport& data) {
        ErrorReportDocument document(data);
        VxAsignarRptPreview({&document.component()});
        ReportPreview::show(document.component(), QApplication::activeWindow());
    });
}

}  // namespace reports

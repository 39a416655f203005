#pragma once
// Shows the general services module's error report (TDtmGnLibre::GenerarRptError) in the
// report preview. The module registers it once at start-up:
//
//     reports::installErrorReportPreview();
namespace reports {

void installErrorReportPreview();

}  // namespace reports

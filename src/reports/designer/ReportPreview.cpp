/*
 * Runs a report model against a component's data and paints it on a printer, either inside Qt's
 * preview window or directly. The preview and the print path both end in renderTo, which sets the
 * printer up from the model and starts a fresh run each time. The last functions install a hook
 * that restyles the preview window just before it opens.
 */
#include "reports/designer/ReportPreview.h"

#include "platform/ui/ModalRunner.h"
#include "reports/ReportPainter.h"
#include "reports/ReportScript.h"
#include "reports/TReportComponent.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <exception>

namespace reports {

int ReportPreview::renderTo(TReportComponent& report, QPrinter* printer, const Report* design)
{
    const Report& model = design ? *design : report.report();
    printer->setFullPage(true);
    printer->setPageLayout(pageLayout(model.page));
    printer->setDocName(model.name);
    // The renderer works on the run's script, so the run is declared first and is destroyed after
    // it.
    auto run = report.startRun(false, &model);
    PaintDeviceSink sink(printer, false);
    ReportRenderer renderer(model, run->script());
    renderer.run(sink);
    sink.end();
    return renderer.pageCount();
}

void ReportPreview::show(TReportComponent& report, QWidget* parent, const Report* design)
{
    const Report& model = design ? *design : report.report();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(model.page));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("FrmReportPreview"));
    dialog.setWindowTitle(model.name.isEmpty() ? QApplication::applicationDisplayName() : model.name);
    dialog.resize(900, 760);
    std::exception_ptr failure;
    // An exception must not travel through Qt's signal code, so it is kept here and rethrown once
    // the window has closed. Later paint requests return at once, and the zero timer lets the
    // dialog's event loop do the closing.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        if (failure)
            return;
        try {
            renderTo(report, target, &model);
        } catch (...) {
            failure = std::current_exception();
            QTimer::singleShot(0, &dialog, &QDialog::reject);
        }
    });
    // The hook comes after title and size, so what it sets wins.
    if (report.OnPreview)
        report.OnPreview(&report, &dialog);
    ModalRunner::run(&dialog);
    if (failure)
        std::rethrow_exception(failure);
}

bool ReportPreview::print(TReportComponent& report, QWidget* parent, bool askPrinter)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(report.report().page));
    if (askPrinter) {
        QPrintDialog dialog(&printer, parent);
        if (ModalRunner::run(&dialog) != QDialog::Accepted)
            return false;
    }
    // renderTo applies the report's page layout again, so paper and orientation follow the report,
    // whatever the dialog chose.
    renderTo(report, &printer);
    return true;
}

void VxRptPreview(TReportComponent*, QDialog* preview)
{
    if (!preview)
        return;
    preview->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint);
    preview->setWindowTitle(QApplication::applicationDisplayName());
}

void VxAsignarRptPreview(const QList<QObject*>& components)
{
    for (QObject* c : components) {
        if (!c)
            continue;
        if (auto* r = qobject_cast<TReportComponent*>(c))
            r->OnPreview = VxRptPreview;
        // findChildren searches all levels below c but leaves out c itself, hence the separate
        // cast above.
        for (TReportComponent* owned : c->findChildren<TReportComponent*>())
            owned->OnPreview = VxRptPreview;
    }
}

void VxAsignarRptPreview()
{
    for (TReportComponent* r : TReportComponent::all())
        r->OnPreview = VxRptPreview;
}

}  // namespace reports

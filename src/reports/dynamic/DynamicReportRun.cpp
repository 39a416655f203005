/*
 * Runs a report definition against live datasets, on a printer or in the preview. A Binder carries
 * the data: printOn calls it at the start of each run to attach sources and variables to a new
 * script, then renders onto the printer. The preview and print functions set the page layout and
 * end in printOn, while design hands the same kind of binder to whatever designer the program
 * installed.
 */
#include "reports/dynamic/DynamicReportRun.h"

#include "data/SClientDataSet.h"
#include "platform/db/TParams.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/UiErrors.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportScript.h"
#include "reports/dynamic/DynamicLayout.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace DynamicReportRun {

namespace {

// A function-local static is created on first use, so setDesigner can be called even while other
// globals are being initialised.
Designer& installedDesigner()
{
    static Designer d;
    return d;
}

} // namespace

Binder binder(const DynamicReportData& data)
{
    // data is captured by value, but the copy holds plain dataset pointers, so the datasets must
    // outlive every run of the binder. A null dataset is simply not bound.
    return [data](reports::ReportScript& script, std::vector<std::unique_ptr<reports::ReportDataSource>>& keep) {
        if (data.datos) {
            keep.push_back(std::make_unique<reports::TDataSetSource>(data.datos));
            // The script gets a raw pointer; it stays valid when keep grows, because only the
            // unique_ptr moves and not the source it owns.
            script.bind(DynamicLayout::kDatos, keep.back().get());
        }
        if (data.empresa) {
            keep.push_back(std::make_unique<reports::TDataSetSource>(data.empresa));
            script.bind(DynamicLayout::kEmpresa, keep.back().get());
        }
        for (auto it = data.variables.cbegin(); it != data.variables.cend(); ++it)
            script.setVariable(it.key(), it.value());
    };
}

int printOn(QPrinter* printer, const reports::Report& report, const Binder& bind)
{
    std::vector<std::unique_ptr<reports::ReportDataSource>> keep;
    reports::ReportScript script(report);
    // An empty Binder is accepted; the report then runs with no sources bound here.
    if (bind)
        bind(script, keep);
    script.setStartTime(QDateTime::currentDateTime());
    reports::ReportRenderer renderer(report, script);
    reports::PaintDeviceSink sink(printer);
    renderer.run(sink);
    // The sources go before the script that names them: each puts its dataset back.
    keep.clear();
    return sink.pages();
}

// Each paint request is a complete new run through printOn. The lambda holds references to report
// and bind, which is sound because the dialog is modal and ends before this function returns. The
// guard keeps exceptions from passing through Qt's signal delivery, which does not support them.
void preview(const reports::Report& report, const Binder& bind, QWidget* parent)
{
    QPrintPreviewDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FrmPreview"));
    dialog.printer()->setPageLayout(reports::pageLayout(report.page));
    // The preview asks for its pages when it shows and when the user prints from it.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* printer) { UiErrors::guard([&] { printOn(printer, report, bind); }); });
    ModalRunner::run(&dialog);
}

void preview(const reports::Report& report, const DynamicReportData& data, QWidget* parent)
{
    preview(report, binder(data), parent);
}

bool print(const reports::Report& report, const Binder& bind, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so the user starts from the report's own paper and orientation;
    // the run then uses the printer as the dialog left it.
    printer.setPageLayout(reports::pageLayout(report.page));
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("DlgImprimir"));
    if (ModalRunner::run(&dialog) != QDialog::Accepted)
        return false;
    printOn(&printer, report, bind);
    return true;
}

std::optional<reports::Report> design(const reports::Report& report, const DynamicReportData& data, QWidget* parent)
{
    const Designer& d = installedDesigner();
    if (!d)
        return std::nullopt;
    return d(report, binder(data), parent);
}

bool hasDesigner()
{
    return bool(installedDesigner());
}

// Replaces any earlier designer; an empty function removes it, after which hasDesigner() is false
// and design() returns nothing.
void setDesigner(Designer designer)
{
    installedDesigner() = std::move(designer);
}

void openCompany(SClientDataSet* ds, TCustomRemoteServer* server, int company)
{
    // The dataset may have been opened before for another company, so it is closed and its
    // parameters cleared before either branch sets it up.
    ds->close();
    ds->setRemoteServer(server);
    ds->params().clear();
    if (company != 0) {
        ds->setProviderName(QStringLiteral("DtsGnEmpre"));
        ds->setCommandText(QString());
        ds->params().createParam(FieldType::Smallint, QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(company);
    } else {
        ds->setProviderName(QStringLiteral("DtsPTemporal"));
        // This branch needs no parameter. Its columns must stay in step with
        // DynamicLayout::companyFields().
        ds->setCommandText(QStringLiteral(
            " SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR  FROM GN_EMPRE  WHERE (EMP_DEFA='S')"));
    }
    ds->open();
}

} // namespace DynamicReportRun

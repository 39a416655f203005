/*
 * Connects the form's print and preview controls to the course report. contribute claims the
 * buttons and menu items, and a click loads the template, prepares the data through binder() and
 * hands both to the report run. binder() acts in two stages: the company query is reopened at
 * once, while the sources are created when the returned function is called.
 */
#include "module/CourseReportFeature.h"

#include "data/SClientDataSet.h"
#include "features/MasterFormHost.h"
#include "module/CourseReport.h"
#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "platform/db/TParams.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "reports/ReportScript.h"
#include "reports/dynamic/DynamicReportFunctions.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QLabel>

CourseReportFeature::CourseReportFeature(TFrmBiZelcu* form) : m_form(form) {}

void CourseReportFeature::contribute(MasterFormHost& host)
{
    // One rule serves the four controls: print permission, a dataset in browse state, and records
    // to print.
    const EnableRule rule = EnableRule::needs(EnableRule::Permission::Print).inStates({TDataSetState::Browse}).withRecords();
    for (const char* name : {"spbPreview", "spbReporte"}) {
        auto* button = qobject_cast<TSpeedButton*>(host.claim(QLatin1String(name), rule));
        // A control that is absent or of another type is skipped, and the rest are still
        // connected.
        if (!button)
            continue;
        const bool preview = QLatin1String(name) == QLatin1String("spbPreview");
        // The captured flag hides the method of the same name, hence this->preview().
        button->OnClick = [this, preview] { preview ? this->preview() : print(); };
    }
    for (const char* name : {"Imprimir3", "Imprimir1"}) {
        auto* item = qobject_cast<QAction*>(host.claim(QLatin1String(name), rule));
        if (!item)
            continue;
        const bool preview = QLatin1String(name) == QLatin1String("Imprimir3");
        UiErrors::connect(item, &QAction::triggered, this, [this, preview] { preview ? this->preview() : print(); });
    }
}

DynamicReportRun::Binder CourseReportFeature::binder()
{
    TDtmBiZelcu* dtm = m_form->dtmBiZelcu();
    dtm->gStNomProg = m_form->pnlPrograma()->text();
    // The company of the header is the one the form shows.
    SClientDataSet* empresa = dtm->QryGnEmpre();
    // Closed before the parameter changes so that open() runs the query for the current company.
    empresa->close();
    TParam* company = empresa->params().findParam(QStringLiteral("P_COD_EMPR"));
    // Created when the query does not have the parameter yet.
    if (!company)
        company = &empresa->params().createParam(FieldType::Smallint, QStringLiteral("P_COD_EMPR"));
    company->setAsSmallInt(sessionContext().gStCodiEmpr.toInt());
    empresa->open();
    // The script receives plain pointers, so keep owns the sources and must live as long as the
    // script uses them. Growing the vector moves the owners, not the sources. The function
    // captures the data module and not this feature.
    return [dtm](reports::ReportScript& script, std::vector<std::unique_ptr<reports::ReportDataSource>>& keep) {
        keep.push_back(std::make_unique<CourseReportSource>(dtm));
        script.bind(CourseReport::kCursos, keep.back().get());
        keep.push_back(std::make_unique<reports::TDataSetSource>(dtm->QryBiDtpnf()));
        script.bind(CourseReport::kPerfiles, keep.back().get());
        keep.push_back(std::make_unique<reports::TDataSetSource>(dtm->QryGnEmpre()));
        script.bind(CourseReport::kEmpresa, keep.back().get());
        // Read when the run binds its data, after gStNomProg was set above.
        for (const char* name : {"gStCodUsua", "gStNomProg"})
            script.setVariable(QLatin1String(name), dtm->reportValue(QLatin1String(name)));
    };
}

void CourseReportFeature::preview()
{
    // The report functions are installed before the run starts, here and in print().
    DynamicReportFunctions::install();
    DynamicReportRun::preview(CourseReport::plantilla(), binder(), m_form);
}

void CourseReportFeature::print()
{
    DynamicReportFunctions::install();
    DynamicReportRun::print(CourseReport::plantilla(), binder(), m_form);
}

#include "module/CourseReportFeature.h"

#include "data/SClientDataSet.h"
#include "features/MasterFormHost.h"
#include "module/CourseReport.h"
#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "platform/db/TParams.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "reports/TReportComponent.h"
#include "reports/designer/ReportPreview.h"
#include "reports/dynamic/DynamicReportFunctions.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QLabel>

CourseReportFeature::CourseReportFeature(TFrmBiZelcu* form) : m_form(form) {}

CourseReportFeature::~CourseReportFeature() = default;

void CourseReportFeature::contribute(MasterFormHost& host)
{
    const EnableRule rule = EnableRule::needs(EnableRule::Permission::Print).inStates({TDataSetState::Browse}).withRecords();
    for (const char* name : {"spbPreview", "spbReporte"}) {
        auto* button = qobject_cast<TSpeedButton*>(host.claim(QLatin1String(name), rule));
        if (!button)
            continue;
        const bool preview = QLatin1String(name) == QLatin1String("spbPreview");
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

reports::TReportComponent* CourseReportFeature::report()
{
    if (!m_report) {
        DynamicReportFunctions::install();
        m_report = new reports::TReportComponent(m_form->dtmBiZelcu());
        m_report->setName(QStringLiteral("RptBiZelcu"));
        m_report->setReport(CourseReport::plantilla());
        reports::VxAsignarRptPreview({m_report.data()});
    }
    return m_report;
}

void CourseReportFeature::withBindings(const std::function<void(reports::TReportComponent&)>& f)
{
    TDtmBiZelcu* dtm = m_form->dtmBiZelcu();
    reports::TReportComponent& rpt = *report();
    dtm->gStNomProg = m_form->pnlPrograma()->text();
    // The company of the header is the one the form shows.
    SClientDataSet* empresa = dtm->QryGnEmpre();
    empresa->close();
    TParam* company = empresa->params().findParam(QStringLiteral("P_COD_EMPR"));
    if (!company)
        company = &empresa->params().createParam(FieldType::Smallint, QStringLiteral("P_COD_EMPR"));
    company->setAsSmallInt(sessionContext().gStCodiEmpr.toInt());
    empresa->open();

    // The course source puts the form's record back when it goes, after the report.
    CourseReportSource courses(dtm);
    rpt.bindSource(CourseReport::kCursos, &courses);
    rpt.bindDataSet(CourseReport::kPerfiles, dtm->QryBiDtpnf());
    rpt.bindDataSet(CourseReport::kEmpresa, empresa);
    for (const char* name : {"gStCodUsua", "gStNomProg"})
        rpt.setVariable(QLatin1String(name), dtm->reportValue(QLatin1String(name)));
    struct Unbind {
        reports::TReportComponent& rpt;
        ~Unbind() { rpt.unbind(CourseReport::kCursos); }
    } unbind{rpt};
    f(rpt);
}

void CourseReportFeature::preview()
{
    withBindings([this](reports::TReportComponent& rpt) { reports::ReportPreview::show(rpt, m_form); });
}

void CourseReportFeature::print()
{
    withBindings([this](reports::TReportComponent& rpt) { reports::ReportPreview::print(rpt, m_form); });
}

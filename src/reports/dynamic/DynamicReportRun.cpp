#include "reports/dynamic/DynamicReportRun.h"

#include "data/SClientDataSet.h"
#include "platform/db/TParams.h"
#include "reports/TReportComponent.h"
#include "reports/designer/ReportPreview.h"
#include "reports/designer/TFrmReportDesigner.h"
#include "reports/dynamic/DynamicLayout.h"

namespace DynamicReportRun {

namespace {

// A component of the window's report for one showing, with the preview look of the suite.
class Component {
public:
    Component(const reports::Report& report, const DynamicReportData& data)
    {
        m_component.setName(QStringLiteral("RptDinamico"));
        m_component.setReport(report);
        bind(m_component, data);
        m_component.OnPreview = &reports::VxRptPreview;
    }
    reports::TReportComponent& operator*() { return m_component; }

private:
    reports::TReportComponent m_component;
};

} // namespace

void bind(reports::TReportComponent& component, const DynamicReportData& data)
{
    if (data.datos)
        component.bindDataSet(DynamicLayout::kDatos, data.datos);
    if (data.empresa)
        component.bindDataSet(DynamicLayout::kEmpresa, data.empresa);
    for (auto it = data.variables.cbegin(); it != data.variables.cend(); ++it)
        component.setVariable(it.key(), it.value());
}

void preview(const reports::Report& report, const DynamicReportData& data, QWidget* parent)
{
    Component component(report, data);
    reports::ReportPreview::show(*component, parent);
}

std::optional<reports::Report> design(const reports::Report& report, const DynamicReportData& data, QWidget* parent)
{
    Component component(report, data);
    if (!reports::TFrmReportDesigner::design(*component, parent))
        return std::nullopt;
    return (*component).report();
}

void openCompany(SClientDataSet* ds, TCustomRemoteServer* server, int company)
{
    ds->close();
    ds->setRemoteServer(server);
    ds->params().clear();
    if (company != 0) {
        ds->setProviderName(QStringLiteral("DtsGnEmpre"));
        ds->setCommandText(QString());
        ds->params().createParam(FieldType::Smallint, QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(company);
    } else {
        ds->setProviderName(QStringLiteral("DtsPTemporal"));
        ds->setCommandText(QStringLiteral(
            " SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR  FROM GN_EMPRE  WHERE (EMP_DEFA='S')"));
    }
    ds->open();
}

} // namespace DynamicReportRun

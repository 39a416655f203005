#include "reports/dynamic/DynamicReportRun.h"

#include "data/SClientDataSet.h"
#include "platform/db/TParams.h"

namespace DynamicReportRun {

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

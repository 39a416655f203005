#pragma once
// Runs a dynamic report over the data of the window that shows it: the master form's query
// as "QryDatos", the company of the header as "QryGnEmpre" and the values of the report
// variables, in the report engine's preview or designer.
//
//     DynamicReportRun::preview(report, data, window);           // modal, through ModalRunner
#include "reports/ReportModel.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

class QWidget;
class SClientDataSet;
class TCustomRemoteServer;
class TDataSet;

namespace reports {
class TReportComponent;
} // namespace reports

struct DynamicReportData {
    TDataSet* datos = nullptr;   // QryDatos
    TDataSet* empresa = nullptr; // QryGnEmpre
    QHash<QString, QVariant> variables;
};

namespace DynamicReportRun {

// Binds the data and the variables on a report component.
void bind(reports::TReportComponent& component, const DynamicReportData& data);

// The report prepared over the data and shown in the preview (modal).
void preview(const reports::Report& report, const DynamicReportData& data, QWidget* parent);
// The designer on a copy of the report; the changed report when the user kept the changes.
std::optional<reports::Report> design(const reports::Report& report, const DynamicReportData& data, QWidget* parent);

// The company of the report header: the company given (provider "DtsGnEmpre"), or the default
// company when 0. Opens ds on the connection.
void openCompany(SClientDataSet* ds, TCustomRemoteServer* server, int company);

} // namespace DynamicReportRun

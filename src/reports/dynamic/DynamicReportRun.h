#pragma once
// Runs a report over the data of the window that shows it, in the preview or on a printer.
// A dynamic report reads the master form's query as "QryDatos", the company of the header as
// "QryGnEmpre" and the values of its report variables; any other report is bound by its
// caller. Each run binds fresh sources, so a dataset walked by the report gets its row back
// when the run ends.
//
//     DynamicReportRun::preview(report, data, window);           // modal, through ModalRunner
#include "reports/ReportModel.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QPrinter;
class QWidget;
class SClientDataSet;
class TCustomRemoteServer;
class TDataSet;

namespace reports {
class ReportDataSource;
class ReportScript;
} // namespace reports

struct DynamicReportData {
    TDataSet* datos = nullptr;   // QryDatos
    TDataSet* empresa = nullptr; // QryGnEmpre
    QHash<QString, QVariant> variables;
};

namespace DynamicReportRun {

// Binds a run's sources and variables; sources it makes go into keep, which lives while the
// report runs.
using Binder = std::function<void(reports::ReportScript& script, std::vector<std::unique_ptr<reports::ReportDataSource>>& keep)>;
Binder binder(const DynamicReportData& data);

// The report prepared over the data and shown in the print preview (modal).
void preview(const reports::Report& report, const Binder& bind, QWidget* parent);
void preview(const reports::Report& report, const DynamicReportData& data, QWidget* parent);
// The print dialog, then the report on the printer chosen; false when the user cancelled.
bool print(const reports::Report& report, const Binder& bind, QWidget* parent);
// Renders the report on a printer already set up (the preview's, a PDF printer); returns the
// pages printed.
int printOn(QPrinter* printer, const reports::Report& report, const Binder& bind);

// The designer on a copy of the report; the changed report when the user kept the changes,
// nothing when there is no designer or nothing changed.
using Designer = std::function<std::optional<reports::Report>(const reports::Report&, const Binder&, QWidget*)>;
std::optional<reports::Report> design(const reports::Report& report, const DynamicReportData& data, QWidget* parent);
bool hasDesigner();
// Installs the designer (a program that links one).
void setDesigner(Designer designer);

// The company of the report header: the company given (provider "DtsGnEmpre"), or the default
// company when 0. Opens ds on the connection.
void openCompany(SClientDataSet* ds, TCustomRemoteServer* server, int company);

} // namespace DynamicReportRun

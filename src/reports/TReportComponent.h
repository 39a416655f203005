#pragma once
// A report as forms and data modules own it: the model, the datasets bound to its names,
// run-time variables, and the hook the preview window is given. Each run makes its own
// script; the report's SQL datasets (a dataset definition with SQL that nothing is bound
// to) run as TVxFrxDataSet on the registry's default connection.
//
//     auto* rpt = new reports::TReportComponent(dtm);
//     rpt->setName("RptCursos");
//     rpt->loadFromBytes(storedPlan);          // EReportFormatError leaves the report as it was
//     rpt->bindDataSet("QryDatos", qry);      // walked and put back on its row by every run
//     rpt->setVariable("gStTitulo", title);
//     rpt->exportPdf(path);                    // or ReportPreview / ReportPrinter (designer)
#include "platform/core/TComponent.h"
#include "platform/core/TComponentRef.h"
#include "reports/ReportModel.h"
#include "reports/ReportRenderer.h"

#include <QHash>
#include <QVariant>
#include <functional>
#include <memory>

class QDialog;
class TDataSet;

namespace reports {

class ReportDataSource;
class ReportScript;

class TReportComponent : public TComponent {
    Q_OBJECT
public:
    explicit TReportComponent(QObject* owner = nullptr);
    ~TReportComponent() override;

    Report& report() { return m_report; }
    const Report& report() const { return m_report; }
    void setReport(const Report& report) { m_report = report; }
    // Reads a stored report; a bad one throws EReportFormatError and changes nothing.
    void loadFromBytes(const QByteArray& bytes);
    QByteArray saveToBytes() const;

    // A platform dataset under a dataset name of the report (it is walked during a run
    // and put back on its row afterwards).
    void bindDataSet(const QString& name, TDataSet* dataSet);
    // Any other source; it stays the caller's.
    void bindSource(const QString& name, ReportDataSource* source);
    void unbind(const QString& name);
    QStringList boundNames() const;
    // The fields of what is bound under a name (a dataset's fields, a source's).
    QStringList fieldNamesOf(const QString& name) const;
    void setVariable(const QString& name, const QVariant& value);
    const QHash<QString, QVariant>& variables() const { return m_variables; }

    // One run: a script with every binding and variable, the SQL datasets made for it.
    class Run {
    public:
        ~Run();
        ReportScript& script() { return *m_script; }

    private:
        friend class TReportComponent;
        Run() = default;
        std::unique_ptr<ReportScript> m_script;
        std::vector<std::unique_ptr<ReportDataSource>> m_owned;
    };
    // report: another model to run over the same bindings (the designer's working copy).
    std::unique_ptr<Run> startRun(bool designing = false, const Report* report = nullptr);

    // Renders to a sink (the preview, the printer, a test); returns the page count.
    int render(PageSink& sink);
    // Writes a PDF page by page; see reports::exportPdf.
    int exportPdf(const QString& path, const std::function<bool(int)>& progress = {});

    // Called with the preview window before it shows (VxRptPreview sets it).
    std::function<void(TReportComponent*, QDialog*)> OnPreview;

    // Every report component alive, in creation order.
    static QList<TReportComponent*> all();

private:
    Report m_report;
    QHash<QString, TComponentRef<TDataSet>*> m_dataSets;  // keyed upper-cased
    QHash<QString, QString> m_dataSetNames;               // upper-cased -> as given
    QHash<QString, ReportDataSource*> m_sources;
    QHash<QString, QVariant> m_variables;
};

}  // namespace reports

#pragma once
// The course report on the course records form: "Presentación Preliminar" (tool button
// spbPreview, menu item Imprimir3) shows it in the preview and "Imprimir Reporte" (spbReporte,
// Imprimir1) prints it, over the course records of the current query, for a user with the
// print permission while no record is being typed. The report component belongs to the data
// module ("RptBiZelcu"), with the suite's preview look.
#include "features/IMasterFormFeature.h"

#include <QObject>
#include <QPointer>

#include <functional>

class TFrmBiZelcu;

namespace reports {
class TReportComponent;
} // namespace reports

class CourseReportFeature final : public QObject, public IMasterFormFeature {
    Q_OBJECT
public:
    explicit CourseReportFeature(TFrmBiZelcu* form);
    ~CourseReportFeature() override;

    void contribute(MasterFormHost& host) override;

    void preview();
    void print();
    // The data module's report component, with the module's template (made on first use).
    reports::TReportComponent* report();

private:
    // Binds the pipes and values for one run, runs f, and takes the course source away again.
    void withBindings(const std::function<void(reports::TReportComponent&)>& f);

    TFrmBiZelcu* m_form;
    QPointer<reports::TReportComponent> m_report;
};

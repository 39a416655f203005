#pragma once
// The course report on the course records form: "Presentación Preliminar" (tool button
// spbPreview, menu item Imprimir3) shows it in the preview and "Imprimir Reporte" (spbReporte,
// Imprimir1) prints it, over the course records of the current query, for a user with the
// print permission while no record is being typed.
#include "features/IMasterFormFeature.h"
#include "reports/dynamic/DynamicReportRun.h"

#include <QObject>

class TFrmBiZelcu;

class CourseReportFeature final : public QObject, public IMasterFormFeature {
    Q_OBJECT
public:
    explicit CourseReportFeature(TFrmBiZelcu* form);

    void contribute(MasterFormHost& host) override;

    void preview();
    void print();
    // The report's pipes and values for one run.
    DynamicReportRun::Binder binder();

private:
    TFrmBiZelcu* m_form;
};

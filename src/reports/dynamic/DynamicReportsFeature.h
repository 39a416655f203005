#pragma once
// The dynamic reports on a master form: the tool button "Reportes Dinámicos" (SpdBttnReportes)
// creates a report over the form's query; the tools menu's "&Reportes" sub-menu reaches the
// same windows through the four actions (create, delete, edit, run a saved one). Each action
// keeps the main dataset's row and freezes its controls while it runs, starting from the
// first row, and tells whether the program's saved reports changed.
//
//     auto* reports = new DynamicReportsFeature;   // form.addFeature(std::unique_ptr(...))
//     tools->setReportActions({[=] { return reports->insertar(); }, [=] { return reports->eliminar(); },
//                              [=] { return reports->editar(); }, [=](int n) { reports->abrir(n); }});
#include "features/IMasterFormFeature.h"

#include <QObject>
#include <functional>

class TDataSet;

class DynamicReportsFeature final : public QObject, public IMasterFormFeature {
    Q_OBJECT
public:
    void contribute(MasterFormHost& host) override;

    // "&Insertar": true when a report was saved.
    bool insertar();
    // "&Eliminar": true when reports were deleted.
    bool eliminar();
    // "E&ditar": the sub-menu is read again afterwards.
    bool editar();
    // A saved report of the program, over the query of the moment.
    void abrir(int number);

private:
    TDataSet* mainData() const;
    // Runs f with the main dataset on its first row and frozen; puts its row back afterwards.
    void onFirstRow(const std::function<void()>& f);

    MasterFormHost* m_host = nullptr;
};

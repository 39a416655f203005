#pragma once
// The window that creates and runs dynamic reports over a master form's query: the user
// moves up to 13 fields to the chosen list, generates the automatic layout under the
// standard company header, previews or redesigns it and saves it under a name in GN_DREPO.
// The tools menu also runs a saved report through it, over the query of the moment.
//
//     TFrmUDRepor w(form);
//     w.IniciarReporteDinamico(connection, company, mainDataSet, auditor, title, u"FrmBiZelcu"_s, user, u"KBiZelcu"_s);
//     w.CargarCampos(mainDataSet);
//     ModalRunner::run(&w);                 // create
//     if (w.CreoReporte()) refreshMenu();
//     w.AbrirReporteDinamico(3);            // or run saved report 3
#include "reports/ReportModel.h"
#include "reports/dynamic/DynamicLayout.h"

#include <QDialog>
#include <QString>

#include <memory>

class DynamicReportStore;
struct DynamicReportData;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SClientDataSet;
class TCustomRemoteServer;
class TDataSet;

class TFrmUDRepor : public QDialog {
    Q_OBJECT
public:
    explicit TFrmUDRepor(QWidget* owner = nullptr);
    ~TFrmUDRepor() override;

    // Binds the window to the caller: connection, company (0: the default company), the master
    // form's main dataset, whether the user audits, the form's title and name, the user and
    // the program. Opens the company of the header; caption "TarveL - " + the form title.
    void IniciarReporteDinamico(TCustomRemoteServer* pDCServidor, int pSmCodiEmpr, TDataSet* pQr, bool pBoUsuaAudi,
                                const QString& pStTituloForma, const QString& pNombreForma, const QString& pStCodiUsua,
                                const QString& pStNombProg);
    // Fills the available list from the dataset's visible fields (CAS_CONT never; the company
    // and the audit stamp only for an auditing user) and empties the chosen list.
    void CargarCampos(TDataSet* pDataset);
    // Moves the entry at that position from the available list to the chosen one, or back.
    void SeleccionarCampo(int pSmItem);
    void DisponerCampo(int pSmItem);
    // The automatic layout of the chosen fields as the working report (see DynamicLayout).
    void FormaQuickDesigner();
    // "&Guardar": asks, then saves the working report under the typed name.
    void GuardarReporte();
    // The next report number of a program.
    int MaximoForma(const QString& pStForma);
    // Runs saved report pInRmt of the program over the bound data, in the preview.
    void AbrirReporteDinamico(int pInRmt);

    bool gBoCreoReporte = false;
    bool gBoGeneroReporte = false;
    bool CreoReporte() const { return gBoCreoReporte; }

    // The buttons' actions.
    void generar();
    void preview();
    void diseno();

    // The report the window works on and the values it runs with.
    const reports::Report& workingReport() const { return m_report; }
    QList<ChosenField> chosenFields() const;
    QList<ChosenField> availableFields() const;
    QString reportName() const;
    SClientDataSet* qryGnEmpre() const { return m_qryGnEmpre; }
    DynamicReportStore* store() const { return m_store.get(); }
    // gStCodUsua, gStNomProg, gStTitulo, gStDefinicion as the window answers them.
    QVariant variableValue(const QString& name) const;

    QListWidget* LstDisponibles() const { return m_available; }
    QListWidget* LstSeleccionados() const { return m_chosen; }
    QLineEdit* EdtNombre() const { return m_name; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void moveSelected(QListWidget* from, bool toChosen);
    void moveAll(bool toChosen);
    void setGenerated(bool on);
    DynamicReportData runData() const;
    // The working report prepared over the bound data and shown in the preview.
    void showPreview();
    // Opens the designer on the working report; true when it was changed.
    bool openDesigner();

    TCustomRemoteServer* m_server = nullptr;
    TDataSet* m_data = nullptr;
    int m_company = 0;
    bool m_auditor = false;
    QString m_formTitle;
    QString m_formName;
    QString m_user;
    QString m_program;
    SClientDataSet* m_qryGnEmpre = nullptr;
    std::unique_ptr<DynamicReportStore> m_store;
    reports::Report m_report;

    QLabel* m_heading1 = nullptr;
    QListWidget* m_available = nullptr;
    QListWidget* m_chosen = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_generar = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_diseno = nullptr;
    QPushButton* m_guardar = nullptr;
    QPushButton* m_salir = nullptr;
};

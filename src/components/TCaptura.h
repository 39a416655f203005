#pragma once
// The lookup capture dialog: the module holds one instance, named "Captura", created when
// the module loads and destroyed when it unloads. It runs a lookup's list query on the
// application server (scratch provider "DtsPTemporal"), shows the rows with incremental
// search, search by value and query by example, and on acceptance copies the chosen row
// into the destination fields.
//
//     lupa->setSQL({" SELECT COD_MODI, NOM_MODI FROM BI_MODAC ", " WHERE COD_EMPR=1"});
//     if (FBoAbrirLupa(lupa))
//         QString code = lupa->valores().value(0);
//
// Child widgets keep the names tests look for: CmbCampos, edtBusqueda, edtValor,
// SpeedButton1, DBGrid1, KNavegador1, BitBtnAceptar, BitBtn2, KSDBQbe1, BitBtn3, sistemas,
// LblVersion; the list dataset is CdsTmp and its data source Datos1.
#include "platform/core/TComponentRef.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QShowEvent;
class SClientDataSet;
class TBitBtn;
class TCustomRemoteServer;
class TDataSet;
class TDataSource;
class TKNavegador;
class TKPField;
class TKsCmbCodigo;
class TKSDBQbe;
class TSpeedButton;
class TTarvelDBgrid;

class TCaptura : public QDialog {
    Q_OBJECT
public:
    explicit TCaptura(QWidget* parent = nullptr);
    ~TCaptura() override;

    // The module's dialog: the last one created that still exists.
    static TCaptura* instance();

    // Runs the list query with the dialog; true when the user accepted a row. The chosen
    // row's values of the variables replace valores when any were collected.
    bool capturarValores(TCustomRemoteServer* server, TDataSet* dataSet, const QStringList& sql,
                         const QStringList& variables, const QStringList& destino, QStringList& valores,
                         const QStringList& titulos, const QString& titulo);

    // Run the list query as soon as the dialog shows, instead of starting with the
    // query-by-example dialog.
    bool boAbrir() const { return m_boAbrir; }
    void setBoAbrir(bool on) { m_boAbrir = on; }

    // The lookup field being served (its LookUpField is refreshed on acceptance).
    static TKPField* lupaActual();
    static void setLupaActual(TKPField* lupa);
    // "S" lets an accepted row start an insert (empty dataset) or an edit (dataset with
    // rows) on a destination dataset in browse state; empty by default.
    static QString lupaPermiteInsertar;
    static QString lupaPermiteEditar;

    // The dialog's pieces and state, for the forms and tests.
    SClientDataSet* cdsTmp() const { return m_cdsTmp; }
    TKSDBQbe* qbe() const { return m_qbe; }
    const QStringList& fVariables() const { return m_variables; }
    const QStringList& fValores() const { return m_valores; }
    const QStringList& fDestino() const { return m_destino; }
    TDataSet* fDataSet() const { return m_dataSet; }

    // Accepts the current row (the accept button's action, before it closes the dialog).
    void aceptar();
    // aceptar() with what it raises shown through the error display; false when it failed.
    bool aceptarMostrandoError();
    // The search by value: copies the value edit into the incremental search.
    void buscarPorValor();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void formShow();
    void afterListOpen();
    void updateAcceptEnabled();
    void fillColumns();
    void columnChosen();
    void incrementalChanged(const QString& text);
    void gridDoubleClicked();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows an error in a message box.
    static void showError(const QString& text);

    QStringList m_variables;
    QStringList m_valores;
    QStringList m_destino;
    TComponentRef<TDataSet> m_dataSet; // the destination, not owned
    bool m_boAbrir = false;
    QStringList m_titulos;
    bool m_selectedByDoubleClick = false;
    QString m_previousSearch;
    bool m_restoring = false;
    bool m_running = false;

    SClientDataSet* m_cdsTmp = nullptr;
    TDataSource* m_datos = nullptr;
    TKsCmbCodigo* m_cmbCampos = nullptr;
    QLineEdit* m_edtBusqueda = nullptr;
    QLineEdit* m_edtValor = nullptr;
    TSpeedButton* m_buscar = nullptr;
    TTarvelDBgrid* m_grid = nullptr;
    TKNavegador* m_navegador = nullptr;
    TBitBtn* m_aceptar = nullptr;
    TBitBtn* m_cancelar = nullptr;
    TKSDBQbe* m_qbe = nullptr;
    TBitBtn* m_ayuda = nullptr;
    QLabel* m_lblVersion = nullptr;
};

// Opens the capture dialog for a lookup field: straight to the list when its Tag is 0,
// else through the query-by-example dialog first. True when a row was accepted.
bool FBoAbrirLupa(TKPField* lupa);

// Runs the module's capture dialog (see TCaptura::capturarValores).
bool FBoCapturarValores(TCustomRemoteServer* server, TDataSet* dataSet, const QStringList& sql,
                        const QStringList& variables, const QStringList& destino, QStringList& valores,
                        const QStringList& titulos, const QString& titulo);

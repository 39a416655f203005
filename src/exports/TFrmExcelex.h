#pragma once
// The field-selection dialog of the spreadsheet and database exports: the dataset's
// fields the user may export on the left ("Datos Disponibles"), the chosen ones on the
// right ("Datos Seleccionados"), moved one by one, all at once or by double-click. On
// "&Aceptar" the chosen fields, in their list order, go to the writer, which exports.
//
//     TFrmExcelex dlg(form);
//     dlg.PStGn_CamposExp(qry, sessionContext().gStTipoUsuario);   // spreadsheet
//     dlg.AccessExport(qry, sessionContext().gStTipoUsuario);      // desktop database
#include "exports/ExportFields.h"
#include "exports/TKAccessExport.h"
#include "exports/TscExcelExport.h"

#include <QDialog>

class QPushButton;
class QToolButton;
class TDataSet;
class TKsListCodigo;

class TFrmExcelex : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExcelex(QWidget* parent = nullptr);

    // Shows the dialog for the dataset and exports what the user chose; false when the user
    // closed it (or cancelled the file dialog).
    bool PStGn_CamposExp(TDataSet* dataSet, const QString& userType);
    bool AccessExport(TDataSet* dataSet, const QString& userType);

    TscExcelExport& scExcelExport1() { return m_excel; }
    TKAccessExport& KAccessExport1() { return m_access; }
    // The writers report their rows here (not owned).
    void setProgress(ExportProgress* progress);

    // Fills the lists for a dataset (done by the two calls above).
    void fill(TDataSet* dataSet, const QString& userType, ExportFields::Target target);
    QString FUsuario() const { return m_usuario; }
    TKsListCodigo* LstCdgDatos() const { return m_datos; }
    TKsListCodigo* LstCdgSeleccion() const { return m_seleccion; }
    QStringList chosenFields() const;

private:
    bool run(TDataSet* dataSet, const QString& userType, ExportFields::Target target);

    QString m_usuario;
    TKsListCodigo* m_datos = nullptr;
    TKsListCodigo* m_seleccion = nullptr;
    QToolButton* m_asociaUno = nullptr;
    QToolButton* m_asociaTodo = nullptr;
    QToolButton* m_disponerUno = nullptr;
    QToolButton* m_disponerTodo = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cerrar = nullptr;
    TscExcelExport m_excel;
    TKAccessExport m_access;
};

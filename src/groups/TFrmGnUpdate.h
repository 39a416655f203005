#pragma once
// The group update dialog: the updatable fields of the main dataset in a grid (description,
// field, type letter, value) with a search box; "Si" takes the values typed, "No" cancels.
// A value that does not read as its field's type is refused with a message and the dialog
// stays open, so nothing leaves with it. Shown through ModalRunner.
//
//     TFrmGnUpdate dlg(form);
//     QString cambios;
//     if (dlg.FboGn_EstructurarCambios(lista, cambios, false))   // "NOM_CURS=Excel,NUM_HORA=20"
//         ...
#include "groups/GroupStatements.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDataSet;

class TFrmGnUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGnUpdate(QWidget* parent = nullptr);

    // Shows the grid; true when the user confirmed at least one value: the changes text
    // ("FIELD=value" joined by ",") in pArCamposCambio and the values in pArCamposUpdate.
    bool FboGn_EstructurarCambios(QList<TArregloCampos>& pArCamposUpdate, QString& pArCamposCambio, bool pBoUpperCase);
    // Shows the grid; on confirmation with a value of type S, N or D, true with the UPDATE of
    // the main dataset's selection in pSQL and its values (one per ":P_<field>", in order)
    // in pValores. PStUsuario is the user the statement stamps (bound by the caller).
    bool FboGn_EstructurarUpdate(QList<TArregloCampos>& pArCamposUpdate, QString& pArCamposBloqueo, bool pBoUpperCase,
                                 const QString& PStUsuario, QString& pSQL, const TDataSet* pQuery, QVariantList& pValores);

    // The changes of the last confirmation.
    QString FCAmposBloqueo() const { return m_fcAmposBloqueo; }

    QTableWidget* StrngGrdUpdate() const { return m_grid; }
    QLineEdit* EdtCampos() const { return m_edtCampos; }
    QPushButton* BtnSi() const { return m_si; }
    QPushButton* BtnNo() const { return m_no; }

    static QString captionFor(int year);

private:
    bool showGrid(QList<TArregloCampos>& campos, bool upperCase);
    void fill(const QList<TArregloCampos>& campos);
    void searchChanged(const QString& text);
    void siClick();

    QTableWidget* m_grid = nullptr;
    QLineEdit* m_edtCampos = nullptr;
    QLabel* m_prompt = nullptr;
    QPushButton* m_si = nullptr;
    QPushButton* m_no = nullptr;
    QList<TArregloCampos>* m_campos = nullptr;
    bool m_upperCase = false;
    QString m_fcAmposBloqueo;
};

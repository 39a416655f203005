#pragma once
// Chooses saved Word mail merges to delete ("Eliminar Reportes Dinámicos"). The window only
// asks: the caller deletes the chosen definitions and their files when it reports yes.
//
//     TFrmEliminarWord w(owner, connection);
//     ...fill w.lista() with NOM_CWOR texts and RMT_CWOR in Qt::UserRole
//     if (ModalRunner::run(&w) == QDialog::Accepted && w.gBoEliminoPlantilla) ...
#include <QDialog>

class QListWidget;
class TCustomRemoteServer;

class TFrmEliminarWord : public QDialog {
    Q_OBJECT
public:
    TFrmEliminarWord(QWidget* owner, TCustomRemoteServer* connection);

    bool gBoEliminoPlantilla = false;
    QListWidget* lista() const { return m_list; }
    // The numbers (RMT_CWOR) of the selected entries.
    QList<int> seleccionados() const;

    void aceptar();

private:
    QListWidget* m_list = nullptr;
};

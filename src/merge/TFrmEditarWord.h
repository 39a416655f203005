#pragma once
// Renames a saved Word mail merge or changes its file paths ("Editar Reportes Dinámicos").
// The files themselves are neither moved nor renamed, and the creation stamp stays.
//
//     TFrmEditarWord w(owner, connection);
//     w.cargarDefiniciones(program);      // the list of the program's merges
//     ModalRunner::run(&w);
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class SClientDataSet;
class TCustomRemoteServer;

class TFrmEditarWord : public QDialog {
    Q_OBJECT
public:
    TFrmEditarWord(QWidget* owner, TCustomRemoteServer* connection);

    // Opens the program's definitions and lists them (NOM_CWOR shown, RMT_CWOR kept).
    void cargarDefiniciones(const QString& program);
    // Clears the name, file and folder fields.
    void limpiar();
    QListWidget* lista() const { return m_list; }

    void seleccionar(int row);
    void actualizar();

private:
    void changed();
    void chooseFolder(QLineEdit* folder);

    SClientDataSet* m_cds = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_dataFolder = nullptr;
    QLineEdit* m_dataName = nullptr;
    QLineEdit* m_templateFolder = nullptr;
    QLineEdit* m_templateName = nullptr;
    QPushButton* m_actualizar = nullptr;
    bool m_filling = false;
};

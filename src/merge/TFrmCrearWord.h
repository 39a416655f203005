#pragma once
// The window that creates a Word mail merge: the fields of the current query (available and
// chosen), the data file and template names in the merge folder, "&Generar" (the data
// file), "&Plantilla" (an empty template when missing, opened in the word processor) and
// "&Guardar" (the definition in GN_CWORD, numbered by the server within the program).
//
//     TFrmCrearWord w(owner, connection);
//     w.gSmCodiEmpr = company; w.gStCodiUsua = user; w.gStNombProg = program;
//     w.gBoUsuaAudi = auditor; w.gStForma = form->objectName(); w.gQrPrinc = mainDataSet;
//     w.abrirDefiniciones();  w.CargarCampos();  w.prepararNombres();
//     ModalRunner::run(&w);
//     if (w.gBoCreoReporte) ...rebuild the menu
#include "merge/WordMergeFiles.h"

#include <QDateTime>
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class SClientDataSet;
class TCustomRemoteServer;
class TDataSet;

class TFrmCrearWord : public QDialog {
    Q_OBJECT
public:
    TFrmCrearWord(QWidget* owner, TCustomRemoteServer* connection);
    ~TFrmCrearWord() override;

    int gSmCodiEmpr = 0;
    QString gStCodiUsua;
    QString gStNombProg;
    bool gBoUsuaAudi = false;
    QString gStForma;
    TDataSet* gQrPrinc = nullptr;
    bool gBoCreoReporte = false;
    bool gBoGeneroReporte = false;

    // The program's saved definitions (FORCWOR = gStNombProg).
    void abrirDefiniciones();
    SClientDataSet* definiciones() const { return m_cdsCWord; }
    // Suggested number, name and file names, and the merge folder.
    void prepararNombres();

    void CargarCampos();
    void SeleccionarCampo(int pSmItem);
    void DisponerCampo(int pSmItem);
    void GenerarArchivoPlano(const QString& pStArchivo, const QStringList& pStlCodigos, const QStringList& pStlTitulos);
    void GenerarListas(QStringList& pStlCodigos, QStringList& pStlTitulos, const QString& pStListaCampos) const;
    QString ListaCamposGenerados() const;
    void AbrirAplicacionWord(const QString& pStArchivoPlantilla);
    void GuardarReporte();
    int MaximoForma(const QString& pStForma);

    // Locates the saved definition with that number; false when there is none.
    bool localizar(int number);

    QString dataPath() const;
    QString templatePath() const;

    void generar();
    void plantilla();

private:
    void buildLayout();
    void moveSelected(QListWidget* from, bool choose);
    void moveAll(bool choose);
    void chooseFolder(QLineEdit* folder);
    QDateTime serverNow();

    TCustomRemoteServer* m_connection;
    SClientDataSet* m_cdsCWord = nullptr;
    QListWidget* m_available = nullptr;
    QListWidget* m_chosen = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_dataFolder = nullptr;
    QLineEdit* m_dataName = nullptr;
    QLineEdit* m_templateFolder = nullptr;
    QLineEdit* m_templateName = nullptr;
    QPushButton* m_generar = nullptr;
    QPushButton* m_plantilla = nullptr;
    QPushButton* m_guardar = nullptr;
    QPushButton* m_salir = nullptr;
};

#pragma once
// Renames and redesigns the saved dynamic reports of a program. Changes stay in the window
// until "&Aceptar" applies them all (after a question); "&Cancelar" applies nothing.
//
//     TFrmEditarDRepo::EditarReporteDinamico(connection, mainDataSet, title, u"FrmBiZelcu"_s, user, u"KBiZelcu"_s, company);
#include <QDialog>
#include <QString>

#include <memory>

class DynamicReportStore;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SClientDataSet;
class TCustomRemoteServer;
class TDataSet;

class TFrmEditarDRepo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEditarDRepo(QWidget* owner = nullptr);
    ~TFrmEditarDRepo() override;

    // Shows the window modally over the program's reports.
    static void EditarReporteDinamico(TCustomRemoteServer* pDCServidor, TDataSet* pCds, const QString& pStTituloForma,
                                      const QString& pNombreForma, const QString& pStCodiUsua, const QString& pStNombProg,
                                      int pSmCodiEmpr, QWidget* owner = nullptr);

    // Reads the reports ("DtsPDRepo", else "DtsPTemporal" without the design button).
    void iniciar(TCustomRemoteServer* pDCServidor, TDataSet* pCds, const QString& pStTituloForma, const QString& pStCodiUsua,
                 const QString& pStNombProg, int pSmCodiEmpr);

    // The buttons' actions.
    void diseno();
    void aceptar();
    void cancelar();
    // Leaving the name edit: the typed name into the current report.
    void guardarNombre();

    DynamicReportStore* store() const { return m_store.get(); }
    QListWidget* LstReportes() const { return m_list; }
    QLineEdit* EdtNombre() const { return m_name; }
    QPushButton* BtnDiseno() const { return m_diseno; }

private:
    void buildWindow();
    void fillList();
    void reportChosen();
    void closeWindow(int result);

    TCustomRemoteServer* m_server = nullptr;
    TDataSet* m_data = nullptr;
    QString m_formTitle;
    QString m_user;
    QString m_program;
    SClientDataSet* m_qryGnEmpre = nullptr;
    std::unique_ptr<DynamicReportStore> m_store;
    bool m_closing = false;

    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_diseno = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

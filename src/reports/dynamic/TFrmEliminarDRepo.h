#pragma once
// Deletes saved dynamic reports of a program: the user selects one or more in the list and
// confirms; each selected report is deleted on the server at once.
//
//     bool deleted = false;
//     TFrmEliminarDRepo::EliminarReporteDinamico(connection, company, deleted, title, u"FrmBiZelcu"_s, {}, user, u"KBiZelcu"_s);
#include <QDialog>
#include <QString>

#include <memory>

class DynamicReportStore;
class QListWidget;
class QPushButton;
class TCustomRemoteServer;

class TFrmEliminarDRepo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEliminarDRepo(QWidget* owner = nullptr);
    ~TFrmEliminarDRepo() override;

    // Shows the window modally; pBoEliminoReporte tells whether reports were deleted.
    // pStPassWord is not used.
    static void EliminarReporteDinamico(TCustomRemoteServer* pDCServidor, int pSmCodiEmpr, bool& pBoEliminoReporte,
                                        const QString& pStTituloForma, const QString& pNombreForma,
                                        const QString& pStPassWord, const QString& pStCodiUsua, const QString& pStNombProg,
                                        QWidget* owner = nullptr);

    void iniciar(TCustomRemoteServer* pDCServidor, const QString& pStTituloForma, const QString& pStCodiUsua,
                 const QString& pStNombProg);
    void aceptar();

    bool eliminoReporte() const { return m_deleted; }
    QListWidget* LstReportes() const { return m_list; }

private:
    QString m_formTitle;
    std::unique_ptr<DynamicReportStore> m_store;
    bool m_deleted = false;
    QListWidget* m_list = nullptr;
    QPushButton* m_aceptar = nullptr;
    QPushButton* m_cancelar = nullptr;
};

#pragma once
// The modal notes window: lists, edits, numbers, checks and deletes the notes of one scope
// (a form, or one record of it identified by a field's value), keeps each note's file list
// and mail detail rows, and prints the notes shown through the suite's HwNota library.
//
// The caller creates the window, calls one operation and destroys it:
//
//     TFrmNotas w(form);
//     w.pGenerarNotas(connection, user, u"FrmBiZelcu"_s, title, u"COD_EMPL"_s, u"Empleado"_s, u"1001"_s);
//     bool any = w.pExistenNotas(connection, user, u"FrmBiZelcu"_s, QString(), QString(), QString());
//
// Every operation first binds the window's datasets to the connection. The widgets are built
// when a showing operation first needs them, so a bare existence check stays cheap. Notes
// and their deletions are applied to the server at once; a note saved with "Correo" on is
// handed to OnEnviarCorreo (the alert mail) after it was applied, with the list frozen.
#include <QDialog>
#include <QString>
#include <functional>

class NotesCodeCombo;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class SClientDataSet;
class TCustomRemoteServer;
class TDataSet;
class TDataSource;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDBNavigator;
class TDBRadioGroup;
class TField;
class TKsFecha;
class TSpeedButton;
class NotesQuery;

class TFrmNotas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNotas(QWidget* owner = nullptr);
    ~TFrmNotas() override;

    // All notes of the scope, with the full navigator.
    void pGenerarNotas(TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario, const QString& pNombreForma,
                       const QString& pTituloForma, const QString& pNombreCampo, const QString& pTituloCampo,
                       const QString& pTemaCampo);
    // One note of the user, with a navigator reduced to delete, edit, save and cancel.
    void pGenerarNotaUnica(TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario, const QString& pNombreForma,
                           const QString& pTituloForma, const QString& pNombreCampo, const QString& pTituloCampo,
                           const QString& pTemaCampo, int pRmtNota);
    // Whether the user's or generic notes exist for the scope; shows nothing.
    bool pExistenNotas(TCustomRemoteServer* pDCServidor, const QString& pCodigoUsuario, const QString& pNombreForma,
                       const QString& pNombreCampo, const QString& pTemaCampo, const QString& pAliasName);
    // One note of a form; "S" when a note was saved or deleted while the window was open.
    QString pVerNota(TCustomRemoteServer* pDCServidor, const QString& pCodUsua, const QString& pStForNota, int pInRmtNota);

    // The alert mail of a saved note whose COR_ALER is "S" (the current note of the list);
    // NotesAlertMail::send unless the caller puts another.
    std::function<void(TFrmNotas*)> OnEnviarCorreo;

    // The state of one showing.
    QString usuario() const { return FUsuario; }
    QString nombreForma() const { return FNombreForma; }
    QString nombreCampo() const { return FNombreCampo; }
    QString temaCampo() const { return FTemaCampo; }
    QString aliasName() const { return FAliasName; }
    QString tituloForma() const { return FTituloForma; }
    int rmtNota() const { return FRMT_NOTA; }
    bool modificado() const { return gBoModificado; }

    SClientDataSet* qryGnNotas() const { return m_qryGnNotas; }
    SClientDataSet* qryExiste() const { return m_qryExiste; }
    SClientDataSet* qryTemporal() const { return m_qryTemporal; }
    SClientDataSet* qryUsuarios() const { return m_qryUsuarios; }
    SClientDataSet* qryGnConot() const { return m_qryGnConot; }
    SClientDataSet* qryValidar() const { return m_qryValidar; }
    SClientDataSet* qryGnNfile() const { return m_qryGnNfile; }

    // The controls (built by the first showing operation).
    TDBNavigator* navigator() const { return m_navigator; }
    TDBNavigator* filesNavigator() const { return m_filesNavigator; }
    TDBCheckBox* alertBox() const { return m_chkAlerta; }
    TDBCheckBox* doneBox() const { return m_chkCumplida; }
    TDBCheckBox* mailBox() const { return m_chkCorreo; }
    TDBCheckBox* showBox() const { return m_chkMostrar; }
    TDBEdit* alertDateEdit() const { return m_edtFecha; }
    TKsFecha* alertDatePicker() const { return m_btnFecha; }
    NotesCodeCombo* priorityCombo() const { return m_cmbPrioridad; }
    NotesCodeCombo* alternateUserCombo() const { return m_cmbUsuario; }
    QTabWidget* pages() const { return m_pages; }
    TDBGrid* notesGrid() const { return m_gridNotas; }
    TDBGrid* filesGrid() const { return m_gridFiles; }
    QStatusBar* statusBar() const { return m_status; }
    // Switches between the page view and the grid of all notes.
    void setGridView(bool on);
    bool gridView() const;

    // The buttons' actions.
    void chooseFile();
    void openFile();
    void printNotes();

private:
    void bindAll(TCustomRemoteServer* server);
    // What both ways of opening the window keep of their caller.
    void takeCaller(TCustomRemoteServer* server, const QString& user, const QString& formName, const QString& formTitle,
                    const QString& fieldName, const QString& topic);
    void buildWindow();
    QWidget* buildNotesPage();
    QWidget* buildTextPage();
    QWidget* buildFilesPage();
    void showNotes(const NotesQuery& query, bool fullNavigator);
    void fillStatusBar();

    void notesOpened(TDataSet* ds);
    void newNote(TDataSet* ds);
    void noteEdited(TDataSet* ds);
    void checkBeforeSave(TDataSet* ds);
    void noteSaved(TDataSet* ds);
    void deleteNote(TDataSet* ds);
    void noteChanged(TDataSet* ds);
    void alertChanged(TField* field);
    void alertClicked();
    void updateAlertControls(bool alert);

    void loadFiles();
    void loadMailRows();
    void newFile(TDataSet* ds);
    void fileEdited(TDataSet* ds);
    void fileSaved(TDataSet* ds);
    void fileDeleted(TDataSet* ds);

    void refuseWhileEditingNote(TDataSet* ds);
    void newMailRow(TDataSet* ds);
    void mailEmployeeChanged(TField* field);
    void mailRowCalcFields(TDataSet* ds);
    QString employeeName(const QVariant& company, double employee);

    QVariant serverNow() const;

    QString FUsuario;
    QString FNombreForma;
    QString FNombreCampo;
    QString FTemaCampo;
    QString FAliasName;
    QString FTituloForma;
    int FRMT_NOTA = 0;
    bool gBoModificado = false;
    bool m_deletingFiles = false;

    SClientDataSet* m_qryGnNotas;
    SClientDataSet* m_qryExiste;
    SClientDataSet* m_qryTemporal;
    SClientDataSet* m_qryUsuarios;
    SClientDataSet* m_qryGnConot;
    SClientDataSet* m_qryValidar;
    SClientDataSet* m_qryGnNfile;
    TDataSource* m_dtsNotas;
    TDataSource* m_dtsNfile;
    TDataSource* m_dtsConot;

    bool m_built = false;
    TDBNavigator* m_navigator = nullptr;
    TSpeedButton* m_btnGrid = nullptr;
    TSpeedButton* m_btnPrint = nullptr;
    TDBEdit* m_edtTema = nullptr;
    QStackedWidget* m_views = nullptr;
    QTabWidget* m_pages = nullptr;
    TDBGrid* m_gridNotas = nullptr;
    TDBRadioGroup* m_rgTipo = nullptr;
    NotesCodeCombo* m_cmbUsuario = nullptr;
    TDBCheckBox* m_chkAlerta = nullptr;
    TDBEdit* m_edtFecha = nullptr;
    TKsFecha* m_btnFecha = nullptr;
    NotesCodeCombo* m_cmbPrioridad = nullptr;
    TDBCheckBox* m_chkCumplida = nullptr;
    TDBCheckBox* m_chkMostrar = nullptr;
    TDBCheckBox* m_chkCorreo = nullptr;
    TDBMemo* m_memo = nullptr;
    TDBGrid* m_gridFiles = nullptr;
    TDBNavigator* m_filesNavigator = nullptr;
    QPushButton* m_btnAbrir = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_statusUser = nullptr;
    QLabel* m_statusCaption = nullptr;
    QLabel* m_statusTime = nullptr;
};

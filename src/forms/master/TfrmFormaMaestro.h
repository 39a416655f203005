#pragma once
// The master form of the suite's data-maintenance programs: the window layout (tool bar
// rows, the grid and the record view in the same place, the audit stamp of the row, the
// status line), the start-up with the program login, the permission model, the company
// selector and the guards of the main dataset. A program form derives from it, puts its
// record view into ScBFrm(), and before the form is first shown points dtsFrm() and the
// query-by-example state at its main dataset:
//
//     class TFrmBiZelcu : public TfrmFormaMaestro {
//         TFrmBiZelcu() {
//             qry->setRemoteServer(DCOMCnction());   // SClientDataSet
//             dtsFrm()->setDataSet(qry);
//             DBQbe1()->setDataset(qry);
//             sessionContext().gStNombProg = "KBiZelcu";
//             setNotasFormTitle("Registro de Cursos");
//         }
//     };
//
// The start-up (FormCreate) runs on the first show; errors end it and reach the user
// through the suite's error library. The form also carries the record commands (copy,
// paste and cut of a record), the quick filters (saved queries and the audit date), the
// help, the about box and the calculator.
#include "forms/master/TFrmCliAncestro.h"
#include "session/THwErrorLibrary.h"
#include "platform/remote/IAppServer.h"
#include "platform/ui/NavigatorState.h"
#include "qbe/builder/TQbeQuery.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantList>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollArea;
class QToolButton;
class SDCOMConnection;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TDBEdit;
class TDBNavigator;
class TDBRadioGroup;
class TDBText;
class TFormConnection;
class TKDatasetLog;
class TKDatasetLogList;
class TKDatasetToExportList;
class TKLngDefi;
class TKListComponents;
class TKNavegador;
class TKNotas;
class TKSDBQbe;
class TKsCmbCodigo;
class TSpeedButton;
class TTarvelDBgrid;

class TfrmFormaMaestro : public TFrmCliAncestro {
    Q_OBJECT
public:
    // DCOMCnction reaches the server by class, as the session's protocol says.
    explicit TfrmFormaMaestro(QWidget* parent = nullptr);
    // DCOMCnction connects to this server (a program form's own, or a test's recorder).
    explicit TfrmFormaMaestro(AppServerPtr server, QWidget* parent = nullptr);
    ~TfrmFormaMaestro() override;

    // The connection of every client dataset of the form.
    SDCOMConnection* DCOMCnction() const;
    // Its server's interface; connects first when needed.
    AppServerPtr appServer() const;

    // Layout.
    QMenuBar* MMnFrm() const { return m_menu; }
    TKNavegador* KNvgdrFrm() const { return m_nav; }
    TTarvelDBgrid* DBGFrm() const { return m_grid; }
    QScrollArea* ScBFrm() const { return m_scroll; }
    TKsCmbCodigo* cmbEmpresa() const { return m_cmbEmpresa; }
    TKSDBQbe* DBQbe1() const { return m_dbQbe1; }
    TKNotas* NotasTarvel() const { return m_notas; }
    QToolButton* TBtnFiltro() const { return m_btnFiltro; }
    QMenu* PpFiltro() const { return m_ppFiltro; }
    QWidget* PnlFecFilt() const { return m_pnlFecFilt; }
    QLineEdit* EdtFecIfil() const { return m_edtFecIfil; }
    QLineEdit* EdtFecFfil() const { return m_edtFecFfil; }
    TSpeedButton* SpFecFiltr() const { return m_spFecFiltr; }
    QLabel* Panel4() const { return m_panel4; }
    QLabel* PD() const { return m_pd; }
    TDBText* pnlEmpresa() const { return m_pnlEmpresa; }
    QLabel* pnlUsuario() const { return m_pnlUsuario; }
    QLabel* pnlPrograma() const { return m_pnlPrograma; }
    QLabel* pnlMotor() const { return m_pnlMotor; }
    QAction* InfoBde() const { return m_infoBde; }
    // A tool button or a menu item by its name ("spbReporte", "LogRegistro1", ...).
    TSpeedButton* speedButton(const QString& name) const;
    QAction* menuItem(const QString& name) const;

    // Data.
    TDataSource* dtsFrm() const { return m_dtsFrm; }
    TClientDataSet* CdsGnEmpre() const { return m_cdsGnEmpre; }
    TClientDataSet* CdsTemporal() const { return m_cdsTemporal; }
    TClientDataSet* CdsGnUempr() const { return m_cdsGnUempr; }
    TClientDataSet* CdsTmpExpExcel() const { return m_cdsTmpExpExcel; }
    // The change log of the main dataset and the form's list of logged datasets.
    TKDatasetLog* KDtstLgFrm() const { return m_kdtstLgFrm; }
    TKDatasetLogList* datasetLogList() const { return m_logList.get(); }
    // The query-by-example state of the main dataset (DBQbe1's).
    TQbeQuery& qbe();
    int qbeTag() const;
    // Whether the query-by-example button may be used (the consult permission).
    bool qbeEnabled() const { return m_qbeEnabled; }
    // The program's title, kept by the notes button; shown by the notes and the about box
    // and used as the application title.
    QString notasFormTitle() const;
    void setNotasFormTitle(const QString& title);

    // Session state of the start-up.
    bool accessGranted() const { return m_accessGranted; }
    // The start-up denied access: the host should end the program.
    bool terminateRequested() const { return m_terminateRequested; }
    bool started() const { return m_started; }
    int loginResult() const { return m_loginResult; }
    const QVariantList& loginAnswer() const { return m_loginAnswer; }
    QString gStSvrVersion() const { return m_gStSvrVersion; }
    QString gStSvrDate() const { return m_gStSvrDate; }
    bool TrazaActiva() const { return m_gBoTraza; }
    qint16 gSmCantHilos() const { return m_gSmCantHilos; }
    bool Bandera() const { return m_bandera; }
    TNavButtonSet BtnNavigator() const { return m_btnNavigator; }
    // The numeric company tag of the application: the selected company, 0 for "0".
    int applicationTag() const { return m_appTag; }

    // The start-up sequence; runs once (the first show calls it).
    void FormCreate();
    // Resizing from the host.
    void CambiarTamano(int alto, int ancho);
    void CambiarAltura(int alto);

    int ExecRemoteFunction(const QString& functionName, const QVariant& pDataIn, QVariant& pDataOut,
                           QString& pStError);
    // Takes the next condition off a criteria text: the field name (upper case) and its
    // value; pBoCade turns false with the last condition.
    static void HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStVari, QString& pStValo);
    // The alias of the main table in a statement's FROM list, empty without one.
    static QString mainTableAlias(const QString& commandText, const QString& mainTable);

    // The company selector's change; a program form adds its own steps around this one.
    virtual void cmbEmpresaChange();
    // Dataset guards on the main dataset.
    void AfterOpenMaestro(TDataSet* dataSet);
    void BeforeDeleteMaestro(TDataSet* dataSet);
    void BeforeEditMaestro(TDataSet* dataSet);
    void BeforeInsertMaestro(TDataSet* dataSet);
    void BeforePostMaestro(TDataSet* dataSet);
    void dtsFrmDataChange();
    // Registers a dataset for BeforePostMaestro: its before-post handler is kept and
    // called after the audit time is set.
    void registrarBeforePost(TDataSet* dataSet);

    // Record commands on the main dataset. Copy keeps every field value; paste starts a new
    // row from them with the audit fields of this user and the server's time; cut keeps
    // them and clears the row.
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpbCortarClick();

    // The application-wide error display: the suite's error library with the kind letter.
    void AppException(const std::exception* error);
    // Hints of entered controls in the status line.
    void ObjectMouseEnter(const QString& hint);
    void ObjectMouseLeave();
    static QString idleHint();

    // Toggles between the grid and the record view.
    void SpeedButton1Click();
    void Tabla1Click();
    // After the QBE button ran: the grid in front, focused and refreshed.
    void DBQbe1Click();
    // Tab and Shift+Tab move between the controls of the form, except inside a grid;
    // true when the key was used.
    bool FormKeyPress(QObject* receiver, int key, Qt::KeyboardModifiers modifiers);
    // While a modal dialog of the application is open the form's controls are disabled.
    // modal: the window that opened; the controls that hold it (its owner chain) stay enabled.
    void ApplicationEventsModalBegin(QWidget* modal = nullptr);
    void ApplicationEventsModalEnd();
    bool modalDisabled() const { return m_modalDepth > 0; }

    // Quick filter: the saved queries of the form's class as menu items, and running one.
    void TBtnFiltroClick();
    void MyPopupHandler(const QString& caption);
    // The folder of the form's saved queries.
    QString savedQueryFolder() const;
    // Audit-date filter: shows the panel with today in both edits; runs the filter.
    void SpFiltroFechaClick();
    void SpFecFiltrClick();
    // The exit check of a date edit.
    void EdtFecFiltExit(QLineEdit* edit);
    // The key filter of the date edits: digits, the date separator and editing keys.
    static bool acceptsDateKey(QChar key);

    // Help of the program (its help file, or the error page when it has none).
    void MostrarAyuda();
    // The local path of the page written when a program has no help file.
    static QString helpErrorPage();
    void AcercadeTarveL1Click();
    // Starts the desktop's calculator, or tells that none is installed.
    void zzz1Click();
    static QStringList calculatorPrograms();

    void FormClose();

    // The main table of a dataset, as the program declared it (SClientDataSet's SMainTable).
    static QString mainTableOf(const TDataSet* dataSet);
    static quint32 engineColor(const QString& engine, bool trace);
    static QString infoBdeCaption(const QString& engine, const QString& base, const QString& server,
                                  const QString& protocol);

signals:
    void terminateApplication();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Passes an error to the suite's error library; tests record it instead.
    virtual void mostrarError(const QString& kind, const QString& className, const QString& message);

private:
    void construct();
    void GnNormaFormCreate();
    void buildLayout();
    void buildMenus();
    void buildDataComponents();
    void buildDateFilter();
    void decorateComponents();
    void decorate(TSpeedButton* button);
    void setUpUserAndConnection();
    void hookEvents();
    void connectToServer();
    void programLogin();
    bool decideAccess();
    void applyPermissions();
    void passSessionToComponents();
    void fillCompanies();
    void applyDateFormat();
    void firstData();
    void openWithHostCriteria(TClientDataSet* ds);
    void reloadVexflags();
    void setStatusColors(bool otherCompany);
    void buildInfoBde();
    void applyNavigatorPermissions(TDBNavigator* nav, bool p1, bool p2, bool p3, bool p4);
    void disablePending(QObject* item);
    void setItemEnabled(QObject* item, bool enabled);
    TSpeedButton* addToolButton(QWidget* parent, const QString& name, const QString& glyph, const QString& hint);
    QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption);
    TClientDataSet* mainDataSet() const;
    TClientDataSet* requireMainDataSet() const;
    QVariant serverDateTime();
    void runFilter(TClientDataSet* ds, const QString& commandText);
    void closeDateFilter();

    TFormConnection* m_dcom = nullptr;

    QMenuBar* m_menu = nullptr;
    QMenu* m_mnuAyuda = nullptr;
    QMenu* m_mnuParametros = nullptr;
    QAction* m_infoBde = nullptr;
    TKNavegador* m_nav = nullptr;
    TTarvelDBgrid* m_grid = nullptr;
    QScrollArea* m_scroll = nullptr;
    TKsCmbCodigo* m_cmbEmpresa = nullptr;
    TKSDBQbe* m_dbQbe1 = nullptr;
    TKNotas* m_notas = nullptr;
    QToolButton* m_btnFiltro = nullptr;
    QMenu* m_ppFiltro = nullptr;
    QString m_filterFolder;
    QWidget* m_pnlFiltQbe = nullptr;
    QWidget* m_pnlPrincipal = nullptr;
    QWidget* m_pnlFecFilt = nullptr;
    QLineEdit* m_edtFecIfil = nullptr;
    QLineEdit* m_edtFecFfil = nullptr;
    TSpeedButton* m_spFecFiltr = nullptr;
    QLabel* m_panel4 = nullptr;
    QLabel* m_pd = nullptr;
    TDBText* m_pnlEmpresa = nullptr;
    QLabel* m_pnlUsuario = nullptr;
    QLabel* m_pnlPrograma = nullptr;
    QLabel* m_pnlMotor = nullptr;
    TDBEdit* m_dbeUsuario = nullptr;
    TDBEdit* m_dbeFecha = nullptr;
    TDBRadioGroup* m_dbrgAuditor = nullptr;
    QHash<QString, TSpeedButton*> m_buttons;
    QHash<QString, QAction*> m_items;
    // Items whose behaviour comes with later work: they stay disabled whatever the
    // permissions say.
    QList<QPointer<QObject>> m_pending;
    // Controls disabled while a modal dialog is open.
    QList<QPointer<QWidget>> m_modalDisabled;
    QList<QPointer<QWidget>> m_openModals;
    int m_modalDepth = 0;

    TDataSource* m_dtsFrm = nullptr;
    TClientDataSet* m_cdsGnEmpre = nullptr;
    TDataSource* m_dtsGnEmpre = nullptr;
    TClientDataSet* m_cdsTemporal = nullptr;
    TClientDataSet* m_cdsGnUempr = nullptr;
    TClientDataSet* m_cdsTmpExpExcel = nullptr;
    TKLngDefi* m_lngDefi = nullptr;
    std::unique_ptr<TKListComponents> m_registry;
    TKDatasetLog* m_kdtstLgFrm = nullptr;
    std::unique_ptr<TKDatasetLogList> m_logList;

    struct BeforePostEntry {
        QPointer<TDataSet> dataSet;
        std::function<void(TDataSet*)> previous;
    };
    QList<BeforePostEntry> m_listaBeforePost;
    bool m_listsCreated = false;
    std::function<void(TDataSet*)> m_prevAfterOpen, m_prevBeforeDelete, m_prevBeforeEdit, m_prevBeforeInsert;
    QPointer<TDataSet> m_hookedDataSet;

    bool m_started = false;
    bool m_accessGranted = false;
    bool m_terminateRequested = false;
    int m_loginResult = -1;
    QVariantList m_loginAnswer;
    QString m_gStSvrVersion;
    QString m_gStSvrDate;
    bool m_gBoTraza = false;
    qint16 m_gSmCantHilos = 1;
    bool m_bandera = false;
    QString m_gStSqlExcel;
    TNavButtonSet m_btnNavigator;
    int m_appTag = 0;
    bool m_qbeEnabled = true;
    THwErrorLibrary m_hwError;
};

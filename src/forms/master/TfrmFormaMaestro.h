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
//             addFeature(std::make_unique<MailFeature>());   // IMasterFormFeature
//         }
//     };
//
// The start-up (FormCreate) runs on the first show; errors end it and reach the user
// through the suite's error library.
//
// The form hosts features (IMasterFormFeature): units that contribute tool buttons, menu
// items with enable rules, guards of the main dataset and start-up hooks. Its own units are
// features too, added in this order: the record guards (MasterRecordGuards), the record
// commands copy, paste and cut (MasterRecordCommands), query by example (MasterQbeButton),
// the quick filters (MasterSavedQueryFilter, MasterAuditDateFilter), notes
// (MasterNotesButton) and help (MasterHelpMenu). The class itself is split over files:
//   TfrmFormaMaestro.cpp             construction, features, errors and hints, host calls, close
//   TfrmFormaMaestroLayout.cpp       the layout and the menus, in one place
//   TfrmFormaMaestroStartUp.cpp      the start-up order (FormCreate) and the login
//   TfrmFormaMaestroPermissions.cpp  the permission table
//   TfrmFormaMaestroCompany.cpp      the company selector, company flags, connection caption
//   TfrmFormaMaestroEvents.cpp       views, keys and modal dialogs
#include "features/IMasterFormFeature.h"
#include "forms/master/TFrmCliAncestro.h"
#include "session/THwErrorLibrary.h"
#include "platform/remote/IAppServer.h"
#include "platform/ui/NavigatorState.h"
#include "qbe/builder/TQbeQuery.h"

#include <QList>
#include <QPointer>
#include <QVariantList>
#include <memory>

class ExportsFeature;
struct ExportsFormAccess;
class IPayrollTreeLevels;
class GroupCommandsFeature;
class MasterAuditDateFilter;
class MasterFeatureHost;
class MasterFormHost;
class MasterHelpMenu;
class QDialog;
namespace reports {
class TReportComponent;
}
class ToolsFeature;
class MasterLanguage;
class MasterNotesButton;
class MasterPendingChanges;
class MasterQbeButton;
class MasterRecordCommands;
class MasterRecordGuards;
class MasterSavedQueryFilter;
class QAction;
class QBoxLayout;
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

    // Plugs a feature in, after the form's own units; it contributes at once. Add features
    // before the form is first shown, so that they hear the whole start-up.
    void addFeature(std::unique_ptr<IMasterFormFeature> feature);
    // What the features see of the form.
    MasterFormHost& featureHost() const;
    // Applies the features' enable rules now (done on every state change of the main dataset).
    void refreshFeatures();

    // The connection of every client dataset of the form.
    SDCOMConnection* DCOMCnction() const;
    // Its server's interface; connects first when needed.
    AppServerPtr appServer() const;
    // The server's date and time ("BuscarFechaServidor").
    QVariant serverDateTime();

    // Layout.
    QMenuBar* MMnFrm() const { return m_menu; }
    TKNavegador* KNvgdrFrm() const { return m_nav; }
    TTarvelDBgrid* DBGFrm() const { return m_grid; }
    QScrollArea* ScBFrm() const { return m_scroll; }
    // The panel of the grid and the record view.
    QWidget* PnlFrmPrncpal() const { return m_pnlPrincipal; }
    TKsCmbCodigo* cmbEmpresa() const { return m_cmbEmpresa; }
    TKSDBQbe* DBQbe1() const;
    TKNotas* NotasTarvel() const;
    QToolButton* TBtnFiltro() const;
    QMenu* PpFiltro() const;
    QWidget* PnlFecFilt() const;
    QLineEdit* EdtFecIfil() const;
    QLineEdit* EdtFecFfil() const;
    TSpeedButton* SpFecFiltr() const;
    QLabel* Panel4() const { return m_panel4; }
    QLabel* PD() const { return m_pd; }
    TDBText* pnlEmpresa() const { return m_pnlEmpresa; }
    QLabel* pnlUsuario() const { return m_pnlUsuario; }
    QLabel* pnlPrograma() const { return m_pnlPrograma; }
    QLabel* pnlMotor() const { return m_pnlMotor; }
    QAction* InfoBde() const { return m_infoBde; }
    // A tool button or a menu item by its name ("spbReporte", "LogRegistro1", ...), the
    // features' included.
    TSpeedButton* speedButton(const QString& name) const;
    QAction* menuItem(const QString& name) const;

    // Data.
    TDataSource* dtsFrm() const { return m_dtsFrm; }
    TClientDataSet* CdsGnEmpre() const { return m_cdsGnEmpre; }
    TClientDataSet* CdsTemporal() const { return m_cdsTemporal; }
    // The tools menu (export and tools items, graphs, Word merges, report manager).
    ToolsFeature* tools() const { return m_tools; }
    TClientDataSet* CdsGnUempr() const { return m_cdsGnUempr; }
    TClientDataSet* CdsTmpExpExcel() const { return m_cdsTmpExpExcel; }
    // The spreadsheet export's own statement: a program form may set one (normally empty);
    // its columns are then exported instead of the main dataset's.
    QString gStSqlExcel() const { return m_gStSqlExcel; }
    void setGStSqlExcel(const QString& sql) { m_gStSqlExcel = sql; }
    // Where that statement's payroll tree level names come from (not owned; none by default).
    void setPayrollTreeLevels(IPayrollTreeLevels* levels) { m_payrollTreeLevels = levels; }
    // The exports of the form (spreadsheet, desktop database, text, XML).
    ExportsFeature* exports() const { return m_exports; }
    // The group update and delete commands (LogRegistro1/2, LogGeneral1/2).
    GroupCommandsFeature* groupCommands() const { return m_groupCommands; }
    // The main dataset; throws when the program gave the form none.
    TClientDataSet* requireMainDataSet() const;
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
    // Runs FormCreate the first time, reporting what it raises through the error display.
    void startOnce();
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

    // The start-up sequence; runs once (the first show calls it). A program form that adds
    // steps of its own overrides it and calls this one among them.
    virtual void FormCreate();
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
    // The user chose an entry of the company selector: the change runs for another company
    // than the one shown, once a record being typed was saved or discarded; staying on it
    // keeps the company shown.
    void companyChosen();
    // Dataset guards on the main dataset: each runs that event's whole guard chain (the
    // form's guard, the features', then the handler the dataset had before).
    void AfterOpenMaestro(TDataSet* dataSet);
    void BeforeDeleteMaestro(TDataSet* dataSet);
    void BeforeEditMaestro(TDataSet* dataSet);
    void BeforeInsertMaestro(TDataSet* dataSet);
    void BeforePostMaestro(TDataSet* dataSet);
    void dtsFrmDataChange();
    // Registers a dataset for BeforePostMaestro: its before-post handler is kept and
    // called after the audit time is set.
    void registrarBeforePost(TDataSet* dataSet);

    // Record commands on the main dataset (MasterRecordCommands): copy, paste, cut.
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpbCortarClick();

    // The application-wide error display: the suite's error library with the kind letter.
    void AppException(const std::exception* error);
    // Hints of entered controls in the status line.
    void ObjectMouseEnter(const QString& hint);
    void ObjectMouseLeave();
    // The status line's hint for the control now under the mouse (the idle text without one).
    void showApplicationHint(const QWidget* underMouse);
    static QString idleHint();
    // A text of the form's own in the user's language (itself without a definition).
    QString inUserLanguage(const QString& text) const;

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

    // Quick filter (MasterSavedQueryFilter): the saved queries of the form's class as menu
    // items, and running one.
    void TBtnFiltroClick();
    void MyPopupHandler(const QString& caption);
    // The folder of the form's saved queries.
    QString savedQueryFolder() const;
    // Audit-date filter (MasterAuditDateFilter): shows the panel with today in both edits;
    // runs the filter.
    void SpFiltroFechaClick();
    void SpFecFiltrClick();
    // The exit check of a date edit.
    void EdtFecFiltExit(QLineEdit* edit);
    // The key filter of the date edits: digits, the date separator and editing keys.
    static bool acceptsDateKey(QChar key);

    // Help (MasterHelpMenu): the program's help file, or the error page when it has none.
    void MostrarAyuda();
    // The local path of the page written when a program has no help file.
    static QString helpErrorPage();
    void AcercadeTarveL1Click();

    // Report previews: every report component in the list, or owned by a listed object (a
    // data module), gets VxRptPreview as its preview hook; without a list, every report
    // component of the application.
    void VxAsignarRptPreview(const QList<QObject*>& components);
    void VxAsignarRptPreview();
    // The preview window of a report: only the system-menu border icon, the application title.
    static void VxRptPreview(reports::TReportComponent* report, QDialog* preview);
    // Starts the desktop's calculator, or tells that none is installed.
    void zzz1Click();
    static QStringList calculatorPrograms();

    void FormClose();
    // A record being typed in the main dataset or a detail of the record view: asks
    // whether to save it, discard it or stay (MasterPendingChanges). True when nothing is
    // pending any more; false when the user stays on it.
    bool resolvePendingChanges(bool mayStay = true);
    // Closes the window when it must go whatever the user answers (the host unloads the
    // program): a pending change is saved or discarded, never kept. Closing the window
    // otherwise (close(), the host's own close) lets the user stay.
    void closeForGood();

    // The main table of a dataset, as the program declared it (SClientDataSet's SMainTable).
    static QString mainTableOf(const TDataSet* dataSet);
    static quint32 engineColor(const QString& engine, bool trace);
    // The server the header names: the database server the application server reports,
    // unless that is the application server's own machine (an embedded database, or a
    // loopback name), which the client then names as it reaches it.
    static QString shownServer(const QString& engine, const QString& reported, const QString& protocol,
                               const QString& appServer);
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
    void addOwnFeatures();
    ExportsFormAccess exportsAccess();
    void GnNormaFormCreate();
    // The layout, top to bottom.
    void buildLayout();
    QWidget* buildToolBar();
    void buildTopRow(QWidget* pnlMenu, QBoxLayout* row);
    void buildSecondRow(QWidget* pnlMenu, QBoxLayout* row);
    QWidget* buildGridAndRecordView();
    QWidget* buildAuditStamp();
    QWidget* buildStatusLine();
    void buildMenus();
    void buildDataComponents();
    void decorateComponents();
    void decorate(TSpeedButton* button);
    // The start-up's steps.
    void setUpUserAndConnection();
    void hookEvents();
    void connectToServer();
    void programLogin();
    bool decideAccess();
    void applyPermissions();
    void passSessionToComponents();
    void startWithCompanies();
    void takeServerValues();
    void translate();
    void fillCompanies();
    void applyDateFormat();
    void firstData();
    void openWithHostCriteria(TClientDataSet* ds);
    // The names of every column the dataset's statement gives, as the server describes
    // them (no row is read), with its persistent fields'.
    static QStringList serverFieldNames(TClientDataSet* ds);
    void reloadVexflags();
    void setStatusColors(bool otherCompany);
    void buildInfoBde();
    void applyNavigatorPermissions(TDBNavigator* nav, bool p1, bool p2, bool p3, bool p4);
    TSpeedButton* addToolButton(const char* bar, const QString& name, const QString& glyph, const QString& hint);
    QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption);
    TClientDataSet* mainDataSet() const;

    TFormConnection* m_dcom = nullptr;

    QMenuBar* m_menu = nullptr;
    QMenu* m_mnuAyuda = nullptr;
    QMenu* m_mnuParametros = nullptr;
    QAction* m_infoBde = nullptr;
    TKNavegador* m_nav = nullptr;
    TTarvelDBgrid* m_grid = nullptr;
    QScrollArea* m_scroll = nullptr;
    TKsCmbCodigo* m_cmbEmpresa = nullptr;
    QWidget* m_pnlPrincipal = nullptr;
    QLabel* m_panel4 = nullptr;
    QLabel* m_pd = nullptr;
    TDBText* m_pnlEmpresa = nullptr;
    QLabel* m_pnlUsuario = nullptr;
    QLabel* m_pnlPrograma = nullptr;
    QLabel* m_pnlMotor = nullptr;
    TDBEdit* m_dbeUsuario = nullptr;
    TDBEdit* m_dbeFecha = nullptr;
    TDBRadioGroup* m_dbrgAuditor = nullptr;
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
    QString m_gStSqlExcel;
    IPayrollTreeLevels* m_payrollTreeLevels = nullptr;
    ExportsFeature* m_exports = nullptr;
    GroupCommandsFeature* m_groupCommands = nullptr;
    TKLngDefi* m_lngDefi = nullptr;
    // With a language definition: the windows and questions after the start-up.
    std::unique_ptr<MasterLanguage> m_language;
    std::unique_ptr<TKListComponents> m_registry;
    TKDatasetLog* m_kdtstLgFrm = nullptr;
    std::unique_ptr<TKDatasetLogList> m_logList;

    // The features and the layout's named places and items; the form's own units below
    // are owned by it.
    std::unique_ptr<MasterFeatureHost> m_features;
    MasterRecordGuards* m_recordGuards = nullptr;
    MasterPendingChanges* m_pendingChanges = nullptr;
    MasterRecordCommands* m_recordCommands = nullptr;
    MasterQbeButton* m_qbeButton = nullptr;
    MasterSavedQueryFilter* m_savedQueryFilter = nullptr;
    MasterAuditDateFilter* m_auditDateFilter = nullptr;
    MasterNotesButton* m_notesButton = nullptr;
    MasterHelpMenu* m_helpMenu = nullptr;
    ToolsFeature* m_tools = nullptr;

    bool m_started = false;
    // The company the change last ran for; choosing it again changes nothing.
    QString m_companyShown;
    // FormClose ran for this showing of the window; closeForGood is closing it.
    bool m_formClosed = false;
    bool m_closingForGood = false;
    bool m_accessGranted = false;
    bool m_terminateRequested = false;
    int m_loginResult = -1;
    QVariantList m_loginAnswer;
    QString m_gStSvrVersion;
    QString m_gStSvrDate;
    bool m_gBoTraza = false;
    qint16 m_gSmCantHilos = 1;
    bool m_bandera = false;
    TNavButtonSet m_btnNavigator;
    int m_appTag = 0;
    bool m_qbeEnabled = true;
    THwErrorLibrary m_hwError;
};

/*
 * Builds a master window around one main dataset and hands most of its work to feature objects.
 * Construction creates the data components, the feature host, the layout and the menus, then adds
 * the form's own features in a fixed order. From then on, changes on the main data source reach
 * the record guards and refresh the features' enabled state, while the handlers with classic names
 * forward to the feature that does the work. The host owns the features; the form keeps plain
 * pointers to them, usable only between addOwnFeatures and the destructor. Closing settles pending
 * changes first and then runs FormClose once.
 */
#include "forms/master/TfrmFormaMaestro.h"

#include "attachments/AttachmentsFeature.h"
#include "tools/ToolsFeature.h"
#include "audit/TKDatasetLog.h"
#include "audit/TKDatasetLogList.h"
#include "components/TTarvelDBgrid.h"
#include "data/SClientDataSet.h"
#include "exports/ExportsFeature.h"
#include "forms/master/MasterAuditDateFilter.h"
#include "groups/CompanyFlagsFeature.h"
#include "groups/GroupCommandsFeature.h"
#include "forms/master/MasterFeatureHost.h"
#include "forms/master/MasterGlobals.h"
#include "forms/master/MasterHelpMenu.h"
#include "forms/master/MasterLanguage.h"
#include "translation/TKLngDefi.h"
#include "forms/master/MasterNotesButton.h"
#include "forms/master/MasterPendingChanges.h"
#include "forms/master/MasterQbeButton.h"
#include "forms/master/MasterRecordCommands.h"
#include "forms/master/MasterRecordGuards.h"
#include "forms/master/MasterSavedQueryFilter.h"
#include "forms/master/TFormConnection.h"
#include "forms/master/TKDatasetToExportList.h"
#include "forms/master/TKListComponents.h"
#include "notes/TKNotas.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TParams.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "reports/designer/ReportPreview.h"
#include "reports/dynamic/DynamicReportsFeature.h"
#include "session/TSessionContext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScopedValueRollback>

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : TFrmCliAncestro(parent)
{
    m_dcom = new TFormConnection(this);
    construct();
}

TfrmFormaMaestro::TfrmFormaMaestro(AppServerPtr server, QWidget* parent) : TFrmCliAncestro(parent)
{
    // A null server gives the same connection object as the other constructor, so construct finds
    // m_dcom set in both cases.
    m_dcom = server ? new TFormConnection(std::move(server), this) : new TFormConnection(this);
    construct();
}

// Needs m_dcom, which both constructors set beforehand: it is named here, and buildDataComponents
// takes the datasets' provider from it.
void TfrmFormaMaestro::construct()
{
    m_dcom->setName(QStringLiteral("DCOMCnction"));
    setObjectName(QStringLiteral("frmFormaMaestro"));
    setWindowTitle(QString());
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(866, 554);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    // Comes before the feature host, which is given the data source created here.
    buildDataComponents();
    // The callback lets the host give buttons the same hint behaviour as the form's own, through
    // decorate.
    m_features = std::make_unique<MasterFeatureHost>(this, m_dtsFrm, m_dcom, [this](TSpeedButton* b) { decorate(b); });
    buildLayout();
    buildMenus();
    GnNormaFormCreate();
    // Before the features: a feature's own application-wide filter then comes first.
    qApp->installEventFilter(this);
    addOwnFeatures();
}

void TfrmFormaMaestro::addOwnFeatures()
{
    // The order is the order of their guards in the main dataset's chain and of their
    // items where they share a place.
    auto guards = std::make_unique<MasterRecordGuards>(*this);
    // The plain pointer is taken before the move, because the unique_ptr is empty afterwards. The
    // same pattern repeats for each feature the form calls later; those it never calls directly
    // are added without keeping a pointer.
    m_recordGuards = guards.get();
    m_features->addFeature(std::move(guards));
    auto pending = std::make_unique<MasterPendingChanges>(*this);
    m_pendingChanges = pending.get();
    m_features->addFeature(std::move(pending));
    auto commands = std::make_unique<MasterRecordCommands>(*this);
    m_recordCommands = commands.get();
    m_features->addFeature(std::move(commands));
    auto qbe = std::make_unique<MasterQbeButton>(*this);
    m_qbeButton = qbe.get();
    m_features->addFeature(std::move(qbe));
    auto saved = std::make_unique<MasterSavedQueryFilter>(*this);
    m_savedQueryFilter = saved.get();
    m_features->addFeature(std::move(saved));
    auto auditDate = std::make_unique<MasterAuditDateFilter>(*this);
    m_auditDateFilter = auditDate.get();
    m_features->addFeature(std::move(auditDate));
    auto notes = std::make_unique<MasterNotesButton>(*this);
    m_notesButton = notes.get();
    m_features->addFeature(std::move(notes));
    m_features->addFeature(std::make_unique<AttachmentsFeature>());
    auto reports = std::make_unique<DynamicReportsFeature>();
    // The report actions handed to the tools below capture this pointer, so they may run only
    // while the reports feature is alive.
    DynamicReportsFeature* dynamic = reports.get();
    m_features->addFeature(std::move(reports));
    auto tools = std::make_unique<ToolsFeature>();
    m_tools = tools.get();
    m_features->addFeature(std::move(tools));
    // The "&Reportes" sub-menu of the tools runs the dynamic reports windows.
    m_tools->setReportActions({[dynamic] { return dynamic->insertar(); }, [dynamic] { return dynamic->eliminar(); },
                               [dynamic] { return dynamic->editar(); }, [dynamic](int number) { dynamic->abrir(number); }});
    auto exports = std::make_unique<ExportsFeature>(exportsAccess());
    m_exports = exports.get();
    m_features->addFeature(std::move(exports));
    auto groupCommands = std::make_unique<GroupCommandsFeature>();
    m_groupCommands = groupCommands.get();
    m_features->addFeature(std::move(groupCommands));
    m_features->addFeature(std::make_unique<CompanyFlagsFeature>());
    auto help = std::make_unique<MasterHelpMenu>(*this);
    m_helpMenu = help.get();
    m_features->addFeature(std::move(help));
}

// Hands the export feature functions instead of values, so each call reads the form's state at
// that moment: an SQL text set after construction is still seen.
ExportsFormAccess TfrmFormaMaestro::exportsAccess()
{
    ExportsFormAccess access;
    access.details = [] {
        QList<ExportDetail> details;
        // The list is looked up on every call, so datasets registered later are included; with no
        // list the result is simply empty.
        if (const TKDatasetToExportList* list = masterglobals::detailExportList())
            for (int i = 0; i < list->count(); ++i) {
                TKDatasetToExportItem* item = list->items(i);
                ExportDetail d{item->titulo(), item->sqlInicial(), item->dataSet(), {}};
                // The wrapper turns the entry's callback, which expects the entry itself, into one
                // without arguments. It captures the entry's raw pointer, so a detail must not be
                // used after its entry has been removed from the list.
                if (item->onBeforeExport())
                    d.onBeforeExport = [item] { item->onBeforeExport()(item); };
                details << d;
            }
        return details;
    };
    access.chooseOption = [this](const QString& caption, const QStringList& options) {
        return InputOptionSelect(caption, options, 0, QString());
    };
    access.exportSql = [this] { return m_gStSqlExcel; };
    access.setExportSql = [this](const QString& sql) { m_gStSqlExcel = sql; };
    access.exportDataSet = [this] { return m_cdsTmpExpExcel; };
    access.levels = [this] { return m_payrollTreeLevels; };
    return access;
}

TfrmFormaMaestro::~TfrmFormaMaestro()
{
    // Goes first, so that no application event is filtered through this form while its members are
    // being torn down.
    qApp->removeEventFilter(this);
    m_language.reset();
    // FormDestroy: the main dataset gets its own handlers back; the lists of the form and
    // the module-wide ones it created go.
    m_features->guards().unhook();
    // The error handler is shared by the whole application; without m_started it is left as it is.
    if (m_started)
        UiErrors::setHandler({});
    // Has to run before m_features is reset below, because the record guards belong to the host.
    m_recordGuards->clearBeforePost();
    sessionContext().gLsVexflags.clear();
    // Deleting null does nothing, so no check is needed. The shared pointer is cleared right
    // after, so a later reader finds no list instead of a freed one.
    delete masterglobals::detailExportList();
    masterglobals::setDetailExportList(nullptr);
    // The shared registry may by now be that of another form; it is taken out only when it is this
    // form's own.
    if (masterglobals::componentRegistry() == m_registry.get())
        masterglobals::setComponentRegistry(nullptr);
    // Frees the registered components that are still alive, after the shared pointer has stopped
    // leading to them.
    m_registry.reset();
    m_features.reset();
}

void TfrmFormaMaestro::buildDataComponents()
{
    m_dtsFrm = new TDataSource(this);
    m_dtsFrm->setName(QStringLiteral("dtsFrm"));
    m_dtsFrm->OnDataChange = [this](TDataSource*, TField* field) {
        dtsFrmDataChange();
        // Only a notification without a field updates the record count and the features. A change
        // of one named field, such as typing into a single column, stops after dtsFrmDataChange.
        if (!field) {
            // The handler is installed before addOwnFeatures creates the guards, so a notification
            // during construction may find none.
            if (m_recordGuards)
                m_recordGuards->showRecordCount();
            refreshFeatures();
        }
    };
    m_dtsFrm->OnStateChange = [this](TDataSource*) { refreshFeatures(); };

    m_cdsGnEmpre = new TClientDataSet(this);
    m_cdsGnEmpre->setName(QStringLiteral("CdsGnEmpre"));
    m_cdsGnEmpre->setProviderName(QStringLiteral("DtsGnEmpre"));
    m_cdsGnEmpre->params().createParam(FieldType::Smallint, QStringLiteral("PSM_COD_EMPR"));
    m_dtsGnEmpre = new TDataSource(this);
    m_dtsGnEmpre->setName(QStringLiteral("DtsGnEmpre"));
    m_dtsGnEmpre->setDataSet(m_cdsGnEmpre);

    m_cdsTemporal = new TClientDataSet(this);
    m_cdsTemporal->setName(QStringLiteral("CdsTemporal"));
    m_cdsTemporal->setProviderName(QStringLiteral("DtsPTemporal"));

    m_cdsGnUempr = new TClientDataSet(this);
    m_cdsGnUempr->setName(QStringLiteral("CdsGnUempr"));
    m_cdsGnUempr->setProviderName(QStringLiteral("DtsPGnUempr"));
    // The user code is a bound parameter, so it needs a value before the query is opened.
    m_cdsGnUempr->setCommandText(QStringLiteral("select * from gn_uempr where cod_usua = :P_COD_USUA"));

    m_cdsTmpExpExcel = new TClientDataSet(this);
    m_cdsTmpExpExcel->setName(QStringLiteral("CdsTmpExpExcel"));
    m_cdsTmpExpExcel->setProviderName(QStringLiteral("DtsPExpExcel"));

    // All four helper datasets share the form's single connection, so they reach the same server
    // as the form's remote calls.
    for (TClientDataSet* ds : {m_cdsGnEmpre, m_cdsTemporal, m_cdsGnUempr, m_cdsTmpExpExcel})
        ds->setRemoteServer(m_dcom->provider());

    m_kdtstLgFrm = new TKDatasetLog(this);
    m_kdtstLgFrm->setName(QStringLiteral("KDtstLgFrm"));
    m_kdtstLgFrm->setCloseTime(60000);
}

void TfrmFormaMaestro::decorate(TSpeedButton* button)
{
    // The hint is read when the mouse enters, not when the button is decorated, so a text changed
    // or translated later is the one shown.
    button->OnMouseEnter = [this, button] { ObjectMouseEnter(button->hint()); };
    button->OnMouseLeave = [this] { ObjectMouseLeave(); };
}

// ---------------------------------------------------------------------------------------
// Features

void TfrmFormaMaestro::addFeature(std::unique_ptr<IMasterFormFeature> feature)
{
    // Features added from outside come after the form's own, which construct has already added,
    // and so their guards stand later in the chain.
    m_features->addFeature(std::move(feature));
}

MasterFormHost& TfrmFormaMaestro::featureHost() const
{
    return *m_features;
}

void TfrmFormaMaestro::refreshFeatures()
{
    // Null while the data components are being built, when the data source handlers already exist,
    // and again once the destructor has reset the host.
    if (m_features)
        m_features->refreshEnabled();
}

// ---------------------------------------------------------------------------------------
// Accessors

TSpeedButton* TfrmFormaMaestro::speedButton(const QString& name) const
{
    return m_features->speedButton(name);
}

QAction* TfrmFormaMaestro::menuItem(const QString& name) const
{
    return m_features->menuItem(name);
}

// This accessor and those below hand out widgets that belong to features, so none of them may be
// called before addOwnFeatures has run. The caller must not delete what it gets.
TKSDBQbe* TfrmFormaMaestro::DBQbe1() const { return m_qbeButton->button(); }
TKNotas* TfrmFormaMaestro::NotasTarvel() const { return m_notesButton->button(); }
QToolButton* TfrmFormaMaestro::TBtnFiltro() const { return m_savedQueryFilter->button(); }
QMenu* TfrmFormaMaestro::PpFiltro() const { return m_savedQueryFilter->menu(); }
QWidget* TfrmFormaMaestro::PnlFecFilt() const { return m_auditDateFilter->panel(); }
QLineEdit* TfrmFormaMaestro::EdtFecIfil() const { return m_auditDateFilter->startEdit(); }
QLineEdit* TfrmFormaMaestro::EdtFecFfil() const { return m_auditDateFilter->endEdit(); }
TSpeedButton* TfrmFormaMaestro::SpFecFiltr() const { return m_auditDateFilter->runButton(); }

// Null both when no dataset is assigned and when the assigned one is not a TClientDataSet;
// requireMainDataSet turns either case into an exception.
TClientDataSet* TfrmFormaMaestro::mainDataSet() const
{
    return qobject_cast<TClientDataSet*>(m_dtsFrm->dataSet());
}

TClientDataSet* TfrmFormaMaestro::requireMainDataSet() const
{
    TClientDataSet* ds = mainDataSet();
    if (!ds)
        throw Exception(QStringLiteral("Debe asignar el dataset principal del programa"));
    return ds;
}

QString TfrmFormaMaestro::mainTableOf(const TDataSet* dataSet)
{
    // Only an SClientDataSet knows its main table; for another kind of dataset, or null, the
    // answer is an empty string.
    if (const auto* s = qobject_cast<const SClientDataSet*>(dataSet))
        return s->sMainTable().trimmed();
    return QString();
}

SDCOMConnection* TfrmFormaMaestro::DCOMCnction() const
{
    return m_dcom;
}

AppServerPtr TfrmFormaMaestro::appServer() const
{
    return m_dcom->appServer();
}

// An error while connecting or calling passes to the caller, unlike in ExecRemoteFunction, which
// turns a failed connection into a result code.
QVariant TfrmFormaMaestro::serverDateTime()
{
    QVariantList args;
    return appServer()->call(QStringLiteral("BuscarFechaServidor"), args);
}

TQbeQuery& TfrmFormaMaestro::qbe()
{
    return DBQbe1()->query();
}

int TfrmFormaMaestro::qbeTag() const
{
    return DBQbe1()->tag();
}

// The title is stored in the notes button alone; the form has no copy, and the error dialog reads
// it from here too.
QString TfrmFormaMaestro::notasFormTitle() const
{
    return NotasTarvel()->tituloForma();
}

void TfrmFormaMaestro::setNotasFormTitle(const QString& title)
{
    NotasTarvel()->setTituloForma(title);
}

// ---------------------------------------------------------------------------------------
// The form's own units, by their classic names

void TfrmFormaMaestro::AfterOpenMaestro(TDataSet* dataSet) { m_features->guards().run(&TDataSet::AfterOpen, dataSet); }
// Runs the whole guard chain for this event, not just the form's own checks, so guards of other
// features take part when a derived form calls it by name.
void TfrmFormaMaestro::BeforeDeleteMaestro(TDataSet* dataSet) { m_features->guards().run(&TDataSet::BeforeDelete, dataSet); }
void TfrmFormaMaestro::BeforeEditMaestro(TDataSet* dataSet) { m_features->guards().run(&TDataSet::BeforeEdit, dataSet); }
void TfrmFormaMaestro::BeforeInsertMaestro(TDataSet* dataSet) { m_features->guards().run(&TDataSet::BeforeInsert, dataSet); }
// Goes straight to the record guards and not through the chain, unlike the four handlers above.
void TfrmFormaMaestro::BeforePostMaestro(TDataSet* dataSet) { m_recordGuards->beforePost(dataSet); }
void TfrmFormaMaestro::registrarBeforePost(TDataSet* dataSet) { m_recordGuards->registerBeforePost(dataSet); }

void TfrmFormaMaestro::dtsFrmDataChange()
{
    // The same handler can fire before the record guards exist, since the data source is wired
    // first.
    if (m_recordGuards)
        m_recordGuards->dataChange();
}

void TfrmFormaMaestro::SpeedButton2Click() { m_recordCommands->copy(); }
void TfrmFormaMaestro::SpeedButton4Click() { m_recordCommands->paste(); }
void TfrmFormaMaestro::SpbCortarClick() { m_recordCommands->cut(); }

void TfrmFormaMaestro::TBtnFiltroClick() { m_savedQueryFilter->fill(); }
void TfrmFormaMaestro::MyPopupHandler(const QString& caption) { m_savedQueryFilter->run(caption); }
QString TfrmFormaMaestro::savedQueryFolder() const { return m_savedQueryFilter->folder(); }

void TfrmFormaMaestro::SpFiltroFechaClick() { m_auditDateFilter->open(); }
void TfrmFormaMaestro::SpFecFiltrClick() { m_auditDateFilter->run(); }
void TfrmFormaMaestro::EdtFecFiltExit(QLineEdit* edit) { m_auditDateFilter->checkEdit(edit); }
bool TfrmFormaMaestro::acceptsDateKey(QChar key) { return MasterAuditDateFilter::acceptsDateKey(key); }

void TfrmFormaMaestro::MostrarAyuda() { m_helpMenu->showHelp(); }
QString TfrmFormaMaestro::helpErrorPage() { return MasterHelpMenu::errorPage(); }
void TfrmFormaMaestro::AcercadeTarveL1Click() { m_helpMenu->showAbout(); }

void TfrmFormaMaestro::VxAsignarRptPreview(const QList<QObject*>& components) { reports::VxAsignarRptPreview(components); }

void TfrmFormaMaestro::VxAsignarRptPreview() { reports::VxAsignarRptPreview(); }

void TfrmFormaMaestro::VxRptPreview(reports::TReportComponent* report, QDialog* preview) { reports::VxRptPreview(report, preview); }
void TfrmFormaMaestro::zzz1Click() { m_helpMenu->startCalculator(); }
QStringList TfrmFormaMaestro::calculatorPrograms() { return MasterHelpMenu::calculatorPrograms(); }

// ---------------------------------------------------------------------------------------
// Errors and hints

void TfrmFormaMaestro::AppException(const std::exception* error)
{
    // EAbort ends an operation silently, so nothing is shown. A null error is not caught here: the
    // cast gives null, and it goes on to be shown with an empty message.
    if (dynamic_cast<const EAbort*>(error))
        return;
    // Out of memory is not shown here but thrown on as EOutOfMemory with the same text, whatever
    // type it arrived as.
    if (THwErrorLibrary::isOutOfMemory(error))
        throw EOutOfMemory(QString::fromUtf8(error->what()));
    const auto* ex = dynamic_cast<const Exception*>(error);
    // Exceptions from outside the framework have no class name of their own here: a
    // std::runtime_error("x") is shown as class "Exception" with message "x".
    const QString className = ex ? QString::fromLatin1(ex->className()) : QStringLiteral("Exception");
    const QString message = ex ? ex->message() : (error ? QString::fromUtf8(error->what()) : QString());
    mostrarError(THwErrorLibrary::kindOf(error), className, inUserLanguage(message));
    // Override cursors are stacked and each restore removes one, so the loop runs until none is
    // left; a single call would leave a wait cursor that was set twice.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TfrmFormaMaestro::mostrarError(const QString& kind, const QString& className, const QString& message)
{
    const TSessionContext& s = sessionContext();
    // The title comes from the notes button, so this works only after the features have been
    // added.
    m_hwError.mostrarError(this, notasFormTitle(), kind, className, message, s.gStNombProg, s.gStCodiUsua);
}

void TfrmFormaMaestro::ObjectMouseEnter(const QString& hint)
{
    // A control without a hint leaves the current text standing instead of blanking the panel.
    if (!hint.isEmpty())
        m_pd->setText(hint);
}

void TfrmFormaMaestro::ObjectMouseLeave()
{
    // Translated on each leave, so a language loaded after construction takes effect the next
    // time.
    m_pd->setText(inUserLanguage(idleHint()));
}

QString TfrmFormaMaestro::inUserLanguage(const QString& text) const
{
    // Without a language component, or with one that has no dictionaries yet, the text comes back
    // unchanged; messages can therefore be shown before the language is loaded.
    return m_lngDefi && m_lngDefi->diccionarios() ? m_lngDefi->translateText(text) : text;
}

QString TfrmFormaMaestro::idleHint()
{
    return QString::fromUtf8("TARVEL HCM - Gestión Humana");
}

// ---------------------------------------------------------------------------------------
// Host calls and closing

void TfrmFormaMaestro::CambiarTamano(int alto, int ancho)
{
    // The height is the first parameter here, while Qt wants the width first. With alto 600 and
    // ancho 800 the limit becomes 798 wide by 591 high. This caps the size and does not itself ask
    // for that size.
    setMaximumSize(ancho - 2, alto - 9);
}

void TfrmFormaMaestro::CambiarAltura(int alto)
{
    // Limits the height alone and keeps the width limit: alto 600 gives at most 582, a larger
    // margin than the 9 taken off in CambiarTamano.
    setMaximumHeight(alto - 18);
}

// Adds the form's own server to the base class call and reports a failed connection the way a
// failed function is reported: result 1 and an explaining text.
int TfrmFormaMaestro::ExecRemoteFunction(const QString& functionName, const QVariant& pDataIn, QVariant& pDataOut,
                                         QString& pStError)
{
    AppServerPtr server;
    try {
        server = appServer();
    } catch (const Exception& e) {
        // Replaces whatever the caller's variable held, so an old answer cannot be taken for the
        // result of this call.
        pDataOut = QVariantList();
        pStError = remoteErrorMessage(functionName, e.message());
        return 1;
    }
    // The qualifier is required: this class's member of the same name hides the base one, and it
    // takes no server.
    return TFrmCliAncestro::ExecRemoteFunction(*server, functionName, pDataIn, pDataOut, pStError);
}

// Asks about the grid colours and tells the features first, while the form is still whole. Errors
// from those two steps reach the caller; only the server call after them is swallowed.
void TfrmFormaMaestro::FormClose()
{
    m_grid->askSaveColors();
    m_features->closing();
    try {
        QVariantList args{sessionContext().gStNombProg};
        // Reported only when access was granted and the connection is already open, so closing
        // does not connect just for this.
        if (m_accessGranted && m_dcom->connected())
            m_dcom->appServer()->call(QStringLiteral("ActualizarSalidas"), args);
    } catch (...) {
        // Leaving the program never fails on the server's bookkeeping.
    }
}

bool TfrmFormaMaestro::resolvePendingChanges(bool mayStay)
{
    // With mayStay true the answer may be false, meaning that the window is to stay open;
    // closeEvent acts on that.
    return m_pendingChanges->resolve(mayStay);
}

void TfrmFormaMaestro::closeForGood()
{
    // The flag is restored when the function ends, even by an exception, so a later ordinary close
    // can be refused again. close() delivers its event before it returns, so closeEvent sees the
    // flag set.
    const QScopedValueRollback forGood(m_closingForGood, true);
    close();
}

void TfrmFormaMaestro::closeEvent(QCloseEvent* event)
{
    bool resolved = false;
    // The result starts as false and is set only on a normal return, so a check that breaks off
    // with an error counts as unresolved.
    UiErrors::guard([&] { resolved = resolvePendingChanges(!m_closingForGood); });
    // An unresolved change keeps the window open only in an ordinary close. After closeForGood the
    // close goes on whatever the answer was.
    if (!resolved && !m_closingForGood) {
        event->ignore();
        return;
    }
    // The host closes the window before it unloads the program, which closes it again.
    if (!m_formClosed) {
        // Set before the call, so a second close does not repeat FormClose even if the first run
        // is still going or ended in an exception.
        m_formClosed = true;
        FormClose();
    }
    TFrmCliAncestro::closeEvent(event);
}

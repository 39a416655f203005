/*
 * Runs the attachment manager of one host record, over one of two stores chosen by documentMode().
 * In service mode the list is an in-memory dataset filled from the service's XML, and
 * IAttachmentService does the work; otherwise a header row in GN_RADJU leads to detail rows, whose
 * content lives in a database table, a folder or an FTP server according to each row's ADJ_TIPO.
 * The host sets the properties and calls GetSQLAdjuntos, then either asks tieneAdjuntos or calls
 * execute, which prepares the window, runs it and closes the lists. Both modes feed the same grid
 * through m_dtsLista, and refreshButtons turns the current row, the rights and the storage state
 * into enabled buttons.
 */
#include "attachments/TFrmAdjuntar.h"

#include "attachments/AttachmentFiles.h"
#include "attachments/FtpClient.h"
#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Shell.h"
#include "platform/core/SuitePaths.h"
#include "platform/core/Variant.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TParams.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamReader>

namespace {

const QString kAll = QStringLiteral("Todos los archivos|*.*");
const QString kDeleteCaption = QStringLiteral("Adjuntar Archivos");

SClientDataSet* dataSet(QObject* owner, const char* name, const char* provider)
{
    auto* ds = new SClientDataSet(owner);
    ds->setName(QLatin1String(name));
    ds->setProviderName(QLatin1String(provider));
    return ds;
}

TField* field(const TDataSet* ds, const char* name)
{
    return ds->fieldByName(QLatin1String(name));
}

// A column the dataset lacks reads as empty, so a comparison with a letter simply does not match.
// Values are trimmed: "S " counts as "S".
QString text(const TDataSet* ds, const char* name)
{
    const TField* f = ds->findField(QLatin1String(name));
    return f ? f->asString().trimmed() : QString();
}

// The hourglass while storage work runs; restored whatever happens.
class WaitCursor {
public:
    // Qt stacks override cursors, so each set needs its own restore; the destructor gives it even
    // when an exception leaves the block.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Keeps bound controls from following the cursor while a loop walks the dataset. The pointer is
// not owned, so the dataset must outlive the object.
class FrozenList {
public:
    explicit FrozenList(TDataSet* ds) : m_ds(ds) { m_ds->disableControls(); }
    ~FrozenList() { m_ds->enableControls(); }

private:
    TDataSet* m_ds;
};

// Writes the three audit columns: "A" for a new row, "M" for a changed one. The dataset must
// already be in insert or edit state.
void stamp(TDataSet* ds, const QString& state, const QString& user)
{
    field(ds, "ACT_ESTA")->setAsString(state);
    field(ds, "ACT_HORA")->setValue(Clock::now());
    field(ds, "ACT_USUA")->setAsString(user);
}

// Columns that the query did not return are passed over, so one list of captions can serve
// different column sets.
void label(TDataSet* ds, const char* name, const char* caption)
{
    if (TField* f = ds->findField(QLatin1String(name)))
        f->setDisplayLabel(QString::fromUtf8(caption));
}

} // namespace

// Creates datasets and their rules but no widgets; those wait for buildWindow. A manager used just
// for the existence check therefore costs no window.
TFrmAdjuntar::TFrmAdjuntar(QWidget* owner, TCustomRemoteServer* connection) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmAdjuntar"));
    m_qryGnRadju = dataSet(this, "QryGnRadju", "DtsPGnRadju");
    m_qryGnAdjun = dataSet(this, "QryGnAdjun", "DtsPGnAdjun");
    // This dataset, m_qryAdjFile and m_qryParams are given no command text in this class, so their
    // parameters are declared by hand for the later paramByName calls.
    m_qryGnAdjun->params().createParam(FieldType::Smallint, QStringLiteral("COD_EMPR"));
    m_qryGnAdjun->params().createParam(FieldType::Integer, QStringLiteral("RAD_CONT"));
    m_qryAdjFile = dataSet(this, "QryAdjFile", "DtsPGnAdjFile");
    m_qryAdjFile->params().createParam(FieldType::Smallint, QStringLiteral("COD_EMPR"));
    m_qryAdjFile->params().createParam(FieldType::Integer, QStringLiteral("RAD_CONT"));
    m_qryAdjFile->params().createParam(FieldType::Integer, QStringLiteral("ADJ_CONT"));
    m_qryParams = dataSet(this, "QryGnPazol", "DtsPAGnPazol");
    m_qryParams->params().createParam(FieldType::Smallint, QStringLiteral("PSM_COD_EMPR"));
    m_qryTemporal = dataSet(this, "QryTemporal", "DtsPTemporal");
    m_qryTipos = dataSet(this, "QryTipos", "DtsPTemporal");

    m_qryGnRadju->BeforePost = [this](TDataSet* ds) {
        // A new header is stamped "A" by Adicionar itself; without this test its post would turn
        // the mark into "M".
        if (ds->state() == TDataSetState::Edit)
            stamp(ds, QStringLiteral("M"), FUsuario);
    };
    m_qryGnAdjun->BeforeInsert = [this](TDataSet*) {
        // Only Adicionar raises the flag, around its own append. An insertion started anywhere
        // else, such as from the grid, is cancelled.
        if (!FAdicionando)
            Abort();
    };
    m_qryGnAdjun->BeforePost = [this](TDataSet* ds) {
        if (ds->state() == TDataSetState::Edit)
            stamp(ds, QStringLiteral("M"), FUsuario);
        // For type "U" the name column holds the address itself, so an empty one would leave a row
        // pointing nowhere. The focus returns to the grid, if it exists, for the correction.
        if (text(ds, "ADJ_TIPO") == u"U" && text(ds, "ADJ_NOMB").isEmpty()) {
            if (m_grid)
                m_grid->setFocus();
            throw Exception(QStringLiteral("Debe digitar una URL"));
        }
    };
    m_qryGnAdjun->AfterOpen = [](TDataSet* ds) {
        label(ds, "COD_EMPR", "Empresa");
        label(ds, "RAD_CONT", "Secuencial");
        label(ds, "ADJ_CONT", "Adjunto");
        label(ds, "ADJ_NOMB", "Nombre Adjunto");
        label(ds, "ACT_ESTA", "Estado");
        label(ds, "ACT_HORA", "Fecha");
        label(ds, "ADJ_TIPO", "Tipo Adjunto");
        label(ds, "ACT_USUA", "Usuario");
    };
    // A content row is only added and removed, by its key: the file's bytes are never sent
    // back to be compared.
    m_qryAdjFile->AfterOpen = [](TDataSet* ds) {
        for (TField* f : ds->fields())
            if (!(f->providerFlags() & ProviderFlag::InKey))
                f->setProviderFlags(f->providerFlags() & ~ProviderFlags(ProviderFlag::InWhere));
    };
    m_qryTipos->AfterOpen = [](TDataSet* ds) {
        label(ds, "COD_DOCU", "Documento");
        label(ds, "NOM_DOCU", "Descripción");
    };

    m_cdsServicio = new TClientDataSet(this);
    m_cdsServicio->setName(QStringLiteral("CdsServicio"));
    // The names double as the XML element names that loadServiceList looks up; an element with no
    // column here is read and dropped.
    const struct {
        const char* name;
        FieldType type;
        int size;
        const char* label;
    } columns[] = {
        {"COD_EMPR", FieldType::Smallint, 0, "Empresa"},     {"RAD_CONT", FieldType::Integer, 0, "Secuencial"},
        {"ADJ_CONT", FieldType::Integer, 0, "Adjunto"},      {"ADJ_NOMB", FieldType::String, 255, "Nombre Adjunto"},
        {"ACT_ESTA", FieldType::String, 1, "Estado"},        {"ACT_HORA", FieldType::DateTime, 0, "Fecha"},
        {"ADJ_TIPO", FieldType::String, 1, "Tipo Adjunto"},  {"ACT_USUA", FieldType::String, 8, "Usuario"},
        {"TIP_DOCU", FieldType::Integer, 0, "Tipo Documento"}, {"ADJ_GUID", FieldType::String, 36, "Identificador Brisol"},
        {"UPL_INTF", FieldType::String, 1, "Aplica Integración"},
    };
    for (const auto& c : columns) {
        FieldDef d;
        d.name = QLatin1String(c.name);
        d.type = c.type;
        d.size = c.size;
        m_cdsServicio->fieldDefs().append(d);
    }
    // The table is captured by value because the local array is gone by the time the dataset
    // opens.
    m_cdsServicio->AfterOpen = [columns](TDataSet* ds) {
        for (const auto& c : columns)
            label(ds, c.name, c.label);
    };

    m_dtsLista = new TDataSource(this);
    m_dtsLista->setDataSet(m_qryGnAdjun);
    m_dtsLista->OnDataChange = [this](TDataSource*, TField* f) {
        // A null field means that the row as a whole changed; edits to a single field do not
        // recompute the buttons.
        if (!f)
            UiErrors::guard([this] { serviceRowChanged(); });
    };
    m_dtsLista->OnStateChange = [this](TDataSource*) { refreshButtons(); };
    m_dtsTipos = new TDataSource(this);
    m_dtsTipos->setDataSet(m_qryTipos);

    bindAll(connection);
}

TFrmAdjuntar::~TFrmAdjuntar()
{
    // The datasets go before the widgets: what they tell while they close must not reach
    // buttons that are already gone.
    m_dtsLista->OnStateChange = nullptr;
    m_dtsLista->OnDataChange = nullptr;
    // Makes refreshButtons return at once if a closing dataset still reaches it.
    m_built = false;
    delete m_dtsLista;
    delete m_dtsTipos;
    delete m_cdsServicio;
}

void TFrmAdjuntar::bindAll(TCustomRemoteServer* connection)
{
    // m_cdsServicio is left out: it is filled from the service's answer and does not use the
    // connection.
    for (SClientDataSet* ds : {m_qryGnRadju, m_qryGnAdjun, m_qryAdjFile, m_qryParams, m_qryTemporal, m_qryTipos})
        ds->setRemoteServer(connection);
}

QString TFrmAdjuntar::title() const
{
    return QApplication::applicationDisplayName();
}

void TFrmAdjuntar::showError(const QString& message)
{
    DialogService::instance().messageBox(title(), message, MsgIcon::Error, MsgButtons::Ok);
}

// The one place that maps the mode to a dataset; currentName, currentType and currentNumber read
// through it and so work in both modes.
TDataSet* TFrmAdjuntar::lista() const
{
    return documentMode() ? static_cast<TDataSet*>(m_cdsServicio) : m_qryGnAdjun;
}

// Window -------------------------------------------------------------------------------------

void TFrmAdjuntar::buildWindow()
{
    // showList, showTypes and prepareShowing all call this, so a second call must not add a second
    // set of widgets.
    if (m_built)
        return;
    m_built = true;
    setWindowTitle(QStringLiteral("Archivos adjuntos"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* top = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PgCtrlAdjuntos"));
    m_pages->setDocumentMode(true);
    top->addWidget(m_pages);

    m_listPage = new QWidget;
    m_listPage->setObjectName(QStringLiteral("TbShtLista"));
    auto* listLayout = new QHBoxLayout(m_listPage);
    m_grid = new TDBGrid(m_listPage);
    m_grid->setObjectName(QStringLiteral("DBGrdAdjuntos"));
    m_grid->setDataSource(m_dtsLista);
    m_grid->setOptions(m_grid->options() | TDBGrid::Option::RowSelect | TDBGrid::Option::AlwaysShowSelection);
    // Starts read-only; refreshButtons opens the grid for rows that hold a web address.
    m_grid->setReadOnly(true);
    TColumn* number = m_grid->columns()->add();
    number->setFieldName(QStringLiteral("ADJ_CONT"));
    number->setReadOnly(true);
    m_grid->columns()->add()->setFieldName(QStringLiteral("ADJ_NOMB"));
    m_grid->setMinimumSize(420, 240);
    listLayout->addWidget(m_grid, 1);
    auto* buttons = new QVBoxLayout;
    // The object names are also used by setListButtonsEnabled and refreshButtons to find the
    // buttons, so a rename has to be made in all three places.
    const struct {
        const char* name;
        const char* caption;
        void (TFrmAdjuntar::*action)();
    } listButtons[] = {
        {"BtnAdicionar", "Adicionar", &TFrmAdjuntar::Adicionar},
        {"BtnDescargar", "Descargar", &TFrmAdjuntar::Descargar},
        {"BtnDescargarTodo", "Descargar Todo", &TFrmAdjuntar::DescargarTodo},
        {"BtnAbrir", "Abrir", &TFrmAdjuntar::Abrir},
        {"BtnEliminar", "Eliminar", &TFrmAdjuntar::Eliminar},
        {"BtnEliminarTodo", "Eliminar Todo", &TFrmAdjuntar::EliminarTodo},
    };
    for (const auto& b : listButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), m_listPage);
        button->setObjectName(QLatin1String(b.name));
        button->setAutoDefault(false);
        // Copied out because the slot runs after the local table has gone.
        const auto action = b.action;
        UiErrors::connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), m_listPage);
    close->setObjectName(QStringLiteral("BtnCerrar"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    listLayout->addLayout(buttons);
    m_pages->addTab(m_listPage, QStringLiteral("Lista de Archivos adjuntos"));

    m_typesPage = new QWidget;
    m_typesPage->setObjectName(QStringLiteral("TbShtTipos"));
    auto* typesLayout = new QVBoxLayout(m_typesPage);
    auto* prompt = new QLabel(QStringLiteral("Seleccione Tipo de Documento asociado al archivo a adjuntar.."), m_typesPage);
    typesLayout->addWidget(prompt);
    m_gridTipos = new TDBGrid(m_typesPage);
    m_gridTipos->setObjectName(QStringLiteral("DBGrdTipos"));
    m_gridTipos->setDataSource(m_dtsTipos);
    m_gridTipos->setReadOnly(true);
    m_gridTipos->setOptions(m_gridTipos->options() | TDBGrid::Option::RowSelect);
    for (const char* name : {"COD_DOCU", "NOM_DOCU"})
        m_gridTipos->columns()->add()->setFieldName(QLatin1String(name));
    // Double click, the Adicionar button of this page and the Enter key all end in addChosenType.
    m_gridTipos->OnDblClick = [this](TDBGrid*) { UiErrors::guard([this] { addChosenType(); }); };
    typesLayout->addWidget(m_gridTipos, 1);
    auto* typeButtons = new QHBoxLayout;
    typeButtons->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("Adicionar"), m_typesPage);
    add->setObjectName(QStringLiteral("BtnAdicionarTipo"));
    add->setAutoDefault(false);
    UiErrors::connect(add, &QPushButton::clicked, this, [this] { addChosenType(); });
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), m_typesPage);
    cancel->setObjectName(QStringLiteral("BtnCancelarTipo"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { showList(); });
    typeButtons->addWidget(add);
    typeButtons->addWidget(cancel);
    typesLayout->addLayout(typeButtons);
    // The tab belongs to the window from the start (hidden until a type is asked for), so
    // its grid goes with the window and never outlives the datasets it shows.
    m_pages->addTab(m_typesPage, QStringLiteral("Tipos de Documentos"));
    m_pages->setTabVisible(m_pages->indexOf(m_typesPage), false);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StBrServicio"));
    m_status->setSizeGripEnabled(false);
    m_panel0 = new QLabel(m_status);
    m_panel1 = new QLabel(m_status);
    m_status->addWidget(m_panel0, 3);
    m_status->addWidget(m_panel1, 1);
    top->addWidget(m_status);
    // Ties the dialog to the size its layout asks for; the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);
}

// Finds a button by object name; null until buildWindow has run, which is why refreshButtons tests
// m_built first.
QPushButton* TFrmAdjuntar::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

QString TFrmAdjuntar::statusText(int panel) const
{
    const QLabel* l = panel == 0 ? m_panel0 : m_panel1;
    return l ? l->text() : QString();
}

void TFrmAdjuntar::keyPressEvent(QKeyEvent* event)
{
    // On the type page Enter chooses the current type; elsewhere the key goes on to QDialog.
    if (m_gridTipos && m_pages && m_pages->currentWidget() == m_typesPage
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        UiErrors::guard([this] { addChosenType(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

// Exactly one page is visible at a time, so the type page is left by choosing or cancelling, not
// by clicking the other tab. showList does the reverse.
void TFrmAdjuntar::showTypes()
{
    buildWindow();
    m_pages->setTabVisible(m_pages->indexOf(m_listPage), false);
    m_pages->setTabVisible(m_pages->indexOf(m_typesPage), true);
    m_pages->setCurrentWidget(m_typesPage);
}

void TFrmAdjuntar::showList()
{
    buildWindow();
    m_pages->setTabVisible(m_pages->indexOf(m_listPage), true);
    m_pages->setTabVisible(m_pages->indexOf(m_typesPage), false);
    m_pages->setCurrentWidget(m_listPage);
}

// Configuration ------------------------------------------------------------------------------

void TFrmAdjuntar::readServiceConfiguration()
{
    m_qryTemporal->close();
    m_qryTemporal->setCommandText(QStringLiteral("SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = :P_COD_EMPR AND TIP_SERV = :P_TIP_SERV"));
    m_qryTemporal->params().paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(FEmpresa);
    m_qryTemporal->params().paramByName(QStringLiteral("P_TIP_SERV")).setAsString(QStringLiteral("M"));
    m_qryTemporal->open();
    // The presence of a row for service "M" sets the flag; the address is read from that row and
    // cleared when there is none, so a value from an earlier call does not linger.
    FUseMTOM = !m_qryTemporal->isEmpty();
    FURLService = FUseMTOM ? text(m_qryTemporal, "WES_URLU") : QString();
    m_qryTemporal->close();
}

void TFrmAdjuntar::loadDocumentTypes()
{
    m_qryTipos->close();
    m_qryTipos->setCommandText(QStringLiteral(
        "SELECT D.COD_DOCU, D.NOM_DOCU FROM BI_DOCUM D, BI_DDOPR P WHERE D.COD_EMPR = :P_COD_EMPR AND P.COD_EMPR = D.COD_EMPR "
        "AND P.COD_DOCU = D.COD_DOCU AND UPPER(P.COD_PROG) = :P_COD_PROG ORDER BY D.COD_DOCU"));
    m_qryTipos->params().paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(FEmpresa);
    // The query compares UPPER(COD_PROG), so the program goes in upper case: KBiZelcu is searched
    // as KBIZELCU.
    m_qryTipos->params().paramByName(QStringLiteral("P_COD_PROG")).setAsString(FPrograma.trimmed().toUpper());
    m_qryTipos->open();
    if (!m_qryTipos->isEmpty())
        return;
    // No type is linked to this program, so all the company's types are offered instead.
    m_qryTipos->close();
    m_qryTipos->setCommandText(QStringLiteral("SELECT COD_DOCU, NOM_DOCU FROM BI_DOCUM WHERE COD_EMPR = :P_COD_EMPR ORDER BY COD_DOCU"));
    m_qryTipos->params().paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(FEmpresa);
    m_qryTipos->open();
}

void TFrmAdjuntar::prepareHeaderQuery()
{
    // Only sets up the query; tieneAdjuntos and openHeaderAndDetails open it. The properties must
    // be set before this runs, because their values are copied into the parameters here.
    m_qryGnRadju->close();
    QString columns = QStringLiteral("ACT_ESTA, ACT_USUA, ACT_HORA, COD_EMPR, RAD_CONT, RAD_TABL, PRO_CODI, RAD_LLAV");
    // The column is asked for only when the host's own dataset carries an ADJ_GUID field.
    if (FUseGUID)
        columns += QStringLiteral(", ADJ_GUID");
    m_qryGnRadju->setCommandText(QStringLiteral("SELECT %1 FROM GN_RADJU WHERE COD_EMPR = :COD_EMPR AND PRO_CODI = :PRO_CODI "
                                                "AND UPPER(RAD_TABL) = :RAD_TABL AND RAD_LLAV = :RAD_LLAV")
                                     .arg(columns));
    TParams& p = m_qryGnRadju->params();
    p.paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(FEmpresa);
    p.paramByName(QStringLiteral("PRO_CODI")).setAsString(FPrograma);
    p.paramByName(QStringLiteral("RAD_TABL")).setAsString(FTabla.trimmed().toUpper());
    // Trimmed exactly as Adicionar stores it; if the two differed, the header just written would
    // not be found again.
    p.paramByName(QStringLiteral("RAD_LLAV")).setAsString(FLlave.trimmed());
}

void TFrmAdjuntar::GetSQLAdjuntos(bool hostHasGuid)
{
    // Set first because prepareHeaderQuery reads it to decide its columns.
    FUseGUID = hostHasGuid;
    readServiceConfiguration();
    prepareHeaderQuery();
    // Document types and the service's list matter only where the service keeps the files;
    // the check runs on every scroll of the host, so nothing else is asked.
    if (documentMode()) {
        loadDocumentTypes();
        // A list that cannot be read counts as not obtained here; the window reports it.
        try {
            loadServiceList();
        } catch (const EAbort&) {
            // Caught ahead of the general handler, so that a deliberate cancel is passed on and
            // not taken for an unreadable list.
            throw;
        } catch (const Exception&) {
            m_serviceListed = false;
        }
    }
}

void TFrmAdjuntar::readCompanyParameters()
{
    // Reads where new files go and how large they may be. The dataset stays open because
    // ftpSettings takes the FTP columns from it later.
    m_qryParams->close();
    m_qryParams->params().paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(FEmpresa);
    m_qryParams->open();
    const bool database = text(m_qryParams, "USA_BASD") == u"S";
    const bool ftp = text(m_qryParams, "USA_RFTP") == u"S";
    // Database wins over FTP, and FTP over the folder: with both flags at "S" the type is "A",
    // with neither it is "D". The letter is written into each new row, so later reads follow the
    // row and not the current setting.
    FTipo = database ? QStringLiteral("A") : ftp ? QStringLiteral("F") : QStringLiteral("D");
    FModo = database ? 0 : ftp ? 1 : 2;
    m_arcPhat = m_qryParams->isEmpty() ? QString() : text(m_qryParams, "ARC_PHAT");
    // Zero means no size limit in checkChosenFile.
    m_pesArch = m_qryParams->isEmpty() ? 0 : field(m_qryParams, "PES_ARCH")->asInteger();
}

// Reads the parameters opened by readCompanyParameters, which must have run. Host, port, user and
// password are required; a blank folder is accepted.
FtpSettings TFrmAdjuntar::ftpSettings() const
{
    FtpSettings f;
    // A missing parameter row, a missing column and a null value all read as empty, so the single
    // test below covers them.
    const auto value = [this](const char* name) {
        const TField* field = m_qryParams->isEmpty() ? nullptr : m_qryParams->findField(QLatin1String(name));
        return field && !field->isNull() ? field->asString().trimmed() : QString();
    };
    f.host = value("FTP_HOST");
    const QString port = value("FTP_PUER");
    f.user = value("FTP_USUA");
    const QString stored = value("FTP_PASS");
    if (f.host.isEmpty() || port.isEmpty() || f.user.isEmpty() || stored.isEmpty())
        throw Exception(QString::fromUtf8("Parámetros de Conexión FTP inconsistentes en KGnPazol"));
    f.port = port.toInt();
    // The installed function turns the stored text into the password; with none installed the
    // stored text is used as it is.
    f.password = passwordUnscrambler() ? passwordUnscrambler()(stored) : stored;
    f.folder = value("FTP_RUTA");
    return f;
}

// Hands out a reference to one shared function object, so assigning to the call's result installs
// the function for all managers.
std::function<QString(const QString&)>& TFrmAdjuntar::passwordUnscrambler()
{
    static std::function<QString(const QString&)> unscramble;
    return unscramble;
}

QString TFrmAdjuntar::companyFolderPath() const
{
    return AttachmentFiles::companyFolder(m_arcPhat);
}

void TFrmAdjuntar::prepareCompanyStorage()
{
    if (FTipo == u"F") {
        // Logging in once here proves the settings before the window offers any transfer; a
        // failure is raised to prepareShowing.
        FtpClient(ftpSettings()).open();
        return;
    }
    // Database storage has nothing to prove beyond the connection already in use.
    if (FTipo != u"D")
        return;
    if (m_arcPhat.isEmpty())
        throw Exception(QStringLiteral("No se ha Parametrizado Directorio en KGnPazol."));
    const QString folder = companyFolderPath();
    if (QFileInfo(folder).isDir()) {
        QDir dir(folder);
        const QString probe = QStringLiteral("AdjButton_Prueba_Escritura");
        // Creating and removing a directory tests the actual right to write. A failure turns off
        // adding and deleting, while downloads stay available.
        m_canWrite = dir.mkdir(probe) && dir.rmdir(probe);
    } else {
        // A folder that is not there is reported but does not stop the window; storeContent tries
        // to create it when a file is added.
        showError(QString::fromUtf8("No Existe ó No Tiene Permisos en el Directorio ") + u'"' + m_arcPhat + QStringLiteral("\"."));
    }
}

void TFrmAdjuntar::openHeaderAndDetails()
{
    m_qryGnRadju->close();
    m_qryGnRadju->open();
    // The header has to be open first, since the details take their RAD_CONT from it.
    openDetails();
}

void TFrmAdjuntar::openDetails()
{
    m_qryGnAdjun->close();
    m_qryGnAdjun->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(FEmpresa);
    // Without a header row the details are asked for number -1. The dataset is opened all the
    // same, so its state and row count can be read.
    m_qryGnAdjun->params().paramByName(QStringLiteral("RAD_CONT"))
        .setAsInteger(m_qryGnRadju->isEmpty() ? -1 : field(m_qryGnRadju, "RAD_CONT")->asInteger());
    m_qryGnAdjun->open();
}

bool TFrmAdjuntar::tieneAdjuntos()
{
    // Answers from the list that GetSQLAdjuntos fetched, with no further call; a list that was
    // never obtained counts as no attachments.
    if (documentMode())
        return m_serviceListed && !m_cdsServicio->isEmpty();
    m_qryGnRadju->close();
    m_qryGnRadju->open();
    // Most of the cost is saved here for records without a header: the detail query is not sent. A
    // header alone does not count, because its details may all have been deleted.
    if (m_qryGnRadju->isEmpty())
        return false;
    openDetails();
    return !m_qryGnAdjun->isEmpty();
}

void TFrmAdjuntar::prepareShowing()
{
    buildWindow();
    // Resets what an earlier showing may have left. Writing and storage are taken as available
    // until a check below says otherwise.
    FAdjuntos = false;
    FGestionExterna = false;
    m_canWrite = true;
    m_storageReady = true;
    {
        WaitCursor wait;
        showList();
        readServiceConfiguration();
        prepareHeaderQuery();
        // Must precede prepareCompanyStorage, which depends on the storage type and folder read
        // here.
        readCompanyParameters();
        m_panel0->clear();
        m_panel1->clear();
        if (documentMode()) {
            loadDocumentTypes();
            // The grid and the button rules follow the source, so it is pointed at the right list
            // before that list is loaded.
            m_dtsLista->setDataSet(m_cdsServicio);
            const AttachmentServiceAnswer a = IAttachmentService::create(FURLService)->isServiceOnline();
            if (a.code == 0) {
                m_panel0->setText(QStringLiteral("Servicio en Linea..."));
                m_panel1->setText(QStringLiteral("OK"));
            } else {
                // Disables the list buttons, though the list is still requested below; the status
                // bar shows the reason.
                m_storageReady = false;
                m_panel0->setText(a.text);
            }
            try {
                loadServiceList();
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& e) {
                // An unreadable list is reported and the window opens anyway.
                showError(e.message());
            }
        } else {
            m_dtsLista->setDataSet(m_qryGnAdjun);
            try {
                prepareCompanyStorage();
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& e) {
                // The rows can still be shown when their storage cannot be reached, so the lists
                // are opened below with the buttons disabled.
                m_storageReady = false;
                showError(e.message());
            }
            openHeaderAndDetails();
        }
    }
    // Comes last because the flags it reads are settled only now; the wait cursor has been
    // restored too.
    refreshButtons();
    if (FLlaveNula)
        showError(QStringLiteral("DataSet \"%1\" tiene mal definidos los campos llave.\rProceda a devolver el programa a Desarrollo.\r\rERROR CODE: LazyDev")
                      .arg(FNombreDataSet));
}

int TFrmAdjuntar::execute()
{
    prepareShowing();
    const int result = ModalRunner::run(this);
    // Runs after the dialog ends and settles FAdjuntos outside service mode, which the host reads
    // once execute has returned.
    closeLists();
    return result;
}

void TFrmAdjuntar::closeLists()
{
    if (!documentMode()) {
        // A corrected address still being edited would be lost by closing, so pending rows are
        // posted first.
        for (SClientDataSet* ds : {m_qryGnRadju, m_qryGnAdjun})
            if (ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert)
                ds->post();
        // Counted while the details are still open; after the close below the answer would be
        // false. In service mode loadServiceList has already kept the flag.
        FAdjuntos = m_qryGnAdjun->active() && !m_qryGnAdjun->isEmpty();
    }
    m_qryGnAdjun->close();
    m_qryGnRadju->close();
}

// Buttons ------------------------------------------------------------------------------------

void TFrmAdjuntar::setListButtonsEnabled(bool on)
{
    // Cerrar is not in the list, so the user can leave the window whatever state the storage is
    // in.
    for (const char* name : {"BtnAdicionar", "BtnDescargar", "BtnDescargarTodo", "BtnAbrir", "BtnEliminar", "BtnEliminarTodo"})
        if (QPushButton* b = button(QLatin1String(name)))
            b->setEnabled(on);
}

void TFrmAdjuntar::refreshButtons()
{
    // The data source reports changes even while there is no window, as during a check for the
    // host, and then there are no buttons to update.
    if (!m_built)
        return;
    if (!m_storageReady) {
        setListButtonsEnabled(false);
        return;
    }
    const TDataSet* list = lista();
    const bool browsing = list->active() && list->state() == TDataSetState::Browse && !list->isEmpty();
    // Deleting needs four things: the right, a user who is not an auditor ("A"), changes allowed
    // for the record, and a store that can be written.
    const bool mayChange = FDelete == 1 && FTipoUsuario.trimmed() != u"A" && FModAdjuntos && m_canWrite;
    // In service mode a row marked as managed from outside can be neither downloaded, opened nor
    // deleted.
    bool download = browsing && !(documentMode() && FGestionExterna);
    bool downloadAll = download && list->recordCount() > 1;
    const bool remove = download && mayChange;
    const bool removeAll = downloadAll && mayChange;
    const bool open = download;
    // The delete and open flags above are taken before an address switches download off. A web
    // address can therefore be opened and deleted but not downloaded; moving this test up would
    // disable all of them.
    const bool address = !documentMode() && browsing && text(list, "ADJ_TIPO") == u"U";
    if (address)
        download = downloadAll = false;
    // A web address can be corrected in place; every other row is read-only.
    const bool editing = !documentMode() && list->active()
                         && (list->state() == TDataSetState::Edit || text(list, "ADJ_TIPO") == u"U");
    m_grid->setReadOnly(!editing);
    // Adding does not depend on the current row, so it works on an empty list.
    button(QStringLiteral("BtnAdicionar"))->setEnabled(FInsert == 1 && FModAdjuntos && m_canWrite);
    button(QStringLiteral("BtnDescargar"))->setEnabled(download);
    button(QStringLiteral("BtnDescargarTodo"))->setEnabled(downloadAll);
    button(QStringLiteral("BtnAbrir"))->setEnabled(open);
    button(QStringLiteral("BtnEliminar"))->setEnabled(remove);
    button(QStringLiteral("BtnEliminarTodo"))->setEnabled(removeAll);
}

void TFrmAdjuntar::serviceRowChanged()
{
    // UPL_INTF = "S" marks the current row as managed elsewhere. The flag is kept per row, so it
    // has to be recomputed before the buttons are.
    if (documentMode())
        FGestionExterna = m_cdsServicio->active() && !m_cdsServicio->isEmpty() && text(m_cdsServicio, "UPL_INTF") == u"S";
    refreshButtons();
}

// Document service ---------------------------------------------------------------------------

void TFrmAdjuntar::loadServiceList()
{
    const AttachmentServiceAnswer a = IAttachmentService::create(FURLService)->viewListOfAttachments(FEmpresa, FGUID);
    // A refused call leaves the list and its flags as they were, without a message.
    if (a.code != 0)
        return;
    // The dataset is normally read-only; this opens it for filling, and both ways out below close
    // it again.
    m_cdsServicio->setReadOnly(false);
    m_cdsServicio->close();
    // Recreating the dataset from its field definitions drops the rows of the previous answer.
    m_cdsServicio->createDataSet();
    if (!a.text.trimmed().isEmpty()) {
        QXmlStreamReader xml(a.text);
        // Three nested levels: the document element, one element per attachment, one per column. A
        // document element with two children gives two rows.
        if (xml.readNextStartElement()) {
            while (xml.readNextStartElement()) {
                m_cdsServicio->append();
                while (xml.readNextStartElement()) {
                    // Upper case, so an element named adj_cont fills ADJ_CONT.
                    const QString name = xml.name().toString().toUpper();
                    // Read even when no column matches, because this is what moves the reader past
                    // the element; without it the loop would lose its place.
                    const QString value = xml.readElementText();
                    if (TField* f = m_cdsServicio->findField(name))
                        f->setAsString(value);
                }
                m_cdsServicio->post();
            }
        }
        if (xml.hasError()) {
            // A broken document discards the rows read before the break too, so half a list is not
            // taken for a whole one.
            m_cdsServicio->close();
            m_cdsServicio->createDataSet();
            m_serviceListed = false;
            m_cdsServicio->setReadOnly(true);
            throw Exception(QStringLiteral("El servicio de documentos respondió una lista que no se puede leer: ") + xml.errorString());
        }
        m_cdsServicio->first();
    }
    // Reached only after a complete reading, or an empty answer, which is a valid list with no
    // rows.
    m_serviceListed = true;
    FAdjuntos = !m_cdsServicio->isEmpty();
    m_cdsServicio->setReadOnly(true);
    // Called directly because during the host's check the data source may still point at the other
    // list and would not report this one.
    serviceRowChanged();
}

void TFrmAdjuntar::addChosenType()
{
    if (!m_qryTipos->active() || m_qryTipos->isEmpty())
        throw Exception(QStringLiteral("Debe seleccionar un Tipo de Documento."));
    const int type = field(m_qryTipos, "COD_DOCU")->asInteger();
    // A cancelled file dialog returns normally, so the list page comes back in that case as well.
    // An exception skips showList and leaves the type page up, unless the check that raised it
    // changed the page.
    addToService(type);
    showList();
}

void TFrmAdjuntar::addToService(int documentType)
{
    auditorCheck();
    // Checked again here although Adicionar did it, since the type page lies between the two and
    // its add can be reached on its own.
    maximumCheck(m_cdsServicio->active() ? m_cdsServicio->recordCount() : 0);
    const std::optional<QString> path = DialogService::instance().openFile(FileRequest{QStringLiteral("Abrir"), FFiltro, {}, {}, {}});
    if (!path)
        return;
    checkChosenFile(*path);
    AttachmentServiceAnswer a;
    {
        WaitCursor wait;
        a = IAttachmentService::create(FURLService)
                ->loadFileFromPath(FEmpresa, FGUID, QFileInfo(*path).fileName(), FPrograma, FTabla, QString(), documentType, *path);
        if (a.code == 0) {
            // The first upload goes out without an identifier and the service answers with the
            // group's. It is kept for the list call below, later uploads and the button's update
            // of the record.
            FGUID = a.text.trimmed();
            FAdjuntos = true;
        }
        // Reloaded whether or not the upload worked, so the error is shown over the current list.
        loadServiceList();
    }
    if (a.code != 0)
        showError(a.text);
}

// Checks -------------------------------------------------------------------------------------

void TFrmAdjuntar::auditorCheck()
{
    if (FTipoUsuario.trimmed() != u"A")
        return;
    // The auditor may have come from the type page, so the list is brought back before the error.
    showList();
    throw Exception(QStringLiteral("Un Usuario Auditor no puede modificar Archivos Adjuntos."));
}

void TFrmAdjuntar::maximumCheck(int listed)
{
    // Zero or less means no maximum. With a maximum of 3, two listed files let one more in and
    // three do not.
    if (FMaximoArchivos <= 0 || listed < FMaximoArchivos)
        return;
    DialogService::instance().messageBox(title(), QString::fromUtf8("Máximo número de archivos permitidos: ") + QString::number(FMaximoArchivos),
                                         MsgIcon::Warning, MsgButtons::Ok);
    // The user has already been told, so the operation ends through an abort and not through an
    // error with its own text.
    Abort();
}

void TFrmAdjuntar::checkChosenFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.suffix().isEmpty())
        throw Exception(QString::fromUtf8("El archivo a adjuntar debe tener una extensión."));
    if (!info.isFile() || !info.isReadable())
        throw Exception(QStringLiteral("No se puede leer el archivo \"%1\".").arg(path));
    // Compared as fractions of a KByte, so no rounding hides an excess: with a limit of 100,
    // 102400 bytes pass and 102401 do not.
    if (m_pesArch > 0 && double(info.size()) / 1024.0 > double(m_pesArch))
        throw Exception(QString::fromUtf8("El Tamaño del Archivo Seleccionado Supera el Máximo Permitido ") + QString::number(m_pesArch)
                        + QStringLiteral(" KBytes."));
    // The same length as the ADJ_NOMB column defined for the service list.
    if (info.fileName().size() > 255)
        throw Exception(QString::fromUtf8("El nombre del archivo a adjuntar no puede superar 255 caracteres."));
}

// Company storage ----------------------------------------------------------------------------

QString TFrmAdjuntar::currentName() const
{
    // For a row of type "U" this is the web address, not a file name.
    return text(lista(), "ADJ_NOMB");
}

QString TFrmAdjuntar::currentType() const
{
    return text(lista(), "ADJ_TIPO");
}

int TFrmAdjuntar::currentNumber(const char* name) const
{
    return field(lista(), name)->asInteger();
}

QString TFrmAdjuntar::storedNameOf(int radCont, int adjCont) const
{
    // The user's file name takes no part, so two attachments called acta.pdf are told apart by
    // their numbers. Program and company do take part and must be the same when reading as they
    // were when storing.
    return AttachmentFiles::storedName(FPrograma, FEmpresa, radCont, adjCont);
}

void TFrmAdjuntar::saveAddressCorrection()
{
    // Called before the cursor moves or rows change. An empty address is refused by BeforePost,
    // and that exception also stops the operation that called this.
    if (m_qryGnAdjun->state() == TDataSetState::Edit)
        m_qryGnAdjun->post();
}

void TFrmAdjuntar::Adicionar()
{
    if (documentMode()) {
        auditorCheck();
        maximumCheck(m_cdsServicio->active() ? m_cdsServicio->recordCount() : 0);
        // The service needs a document type with each file, so the upload itself happens later, in
        // addToService.
        showTypes();
        return;
    }
    auditorCheck();
    maximumCheck(m_qryGnAdjun->active() ? m_qryGnAdjun->recordCount() : 0);
    saveAddressCorrection();
    const std::optional<QString> path = DialogService::instance().openFile(FileRequest{QStringLiteral("Abrir"), FFiltro, {}, {}, {}});
    if (!path)
        return;
    // All checks on the file come before the first row is written, so a rejected file leaves no
    // trace in the tables.
    checkChosenFile(*path);
    WaitCursor wait;
    if (m_qryGnRadju->state() == TDataSetState::Edit)
        m_qryGnRadju->post();
    if (!m_qryGnRadju->active())
        m_qryGnRadju->open();
    // The first attachment of a record creates its header; later ones reuse it.
    if (m_qryGnRadju->isEmpty()) {
        m_qryGnRadju->append();
        field(m_qryGnRadju, "COD_EMPR")->setAsInteger(FEmpresa);
        field(m_qryGnRadju, "RAD_TABL")->setAsString(FTabla.trimmed());
        field(m_qryGnRadju, "PRO_CODI")->setAsString(FPrograma);
        field(m_qryGnRadju, "RAD_LLAV")->setAsString(FLlave.trimmed());
        stamp(m_qryGnRadju, QStringLiteral("A"), FUsuario);
        // Posted as 0; the number used from here on is the one the row holds after the post, read
        // back below.
        field(m_qryGnRadju, "RAD_CONT")->setAsInteger(0);
        m_qryGnRadju->post();
        // The details were last opened for a record without a header, so they are reopened with
        // the new number.
        openDetails();
    }
    const int radCont = field(m_qryGnRadju, "RAD_CONT")->asInteger();
    // Lets the append through BeforeInsert. It must be lowered on both ways out, or the grid could
    // insert rows by itself.
    FAdicionando = true;
    try {
        m_qryGnAdjun->append();
        field(m_qryGnAdjun, "COD_EMPR")->setAsInteger(FEmpresa);
        field(m_qryGnAdjun, "RAD_CONT")->setAsInteger(radCont);
        field(m_qryGnAdjun, "ADJ_NOMB")->setAsString(QFileInfo(*path).fileName());
        field(m_qryGnAdjun, "ADJ_TIPO")->setAsString(FTipo);
        stamp(m_qryGnAdjun, QStringLiteral("A"), FUsuario);
        field(m_qryGnAdjun, "ADJ_CONT")->setAsInteger(0);
        m_qryGnAdjun->post();
    } catch (...) {
        FAdicionando = false;
        // An append that failed halfway is cancelled, so the list returns to its rows before the
        // error goes on.
        if (m_qryGnAdjun->state() == TDataSetState::Insert)
            m_qryGnAdjun->cancel();
        throw;
    }
    FAdicionando = false;
    const int adjCont = field(m_qryGnAdjun, "ADJ_CONT")->asInteger();
    // The row comes first and the content second, because the stored name and the content key need
    // the number given to the row. If storing fails the row is deleted again; a header created
    // above stays and is used by the next attempt.
    try {
        storeContent(*path, radCont, adjCont);
    } catch (const Exception& e) {
        // A file that could not be stored leaves no row behind.
        if (m_qryGnAdjun->locate(QStringLiteral("ADJ_CONT"), adjCont))
            m_qryGnAdjun->deleteRecord();
        showError(e.message());
    }
    refreshButtons();
}

// Stores according to FTipo, the company's current setting, which is also what the new row was
// marked with.
void TFrmAdjuntar::storeContent(const QString& path, int radCont, int adjCont)
{
    if (FTipo == u"D") {
        const QString folder = companyFolderPath();
        const QString failed = QStringLiteral("Error Copiando Archivo al Directorio ") + m_arcPhat;
        // mkpath also succeeds when the folder already exists, so this creates it only if needed.
        if (!QDir().mkpath(folder))
            throw Exception(failed);
        if (!AttachmentFiles::copyReplacing(path, AttachmentFiles::storedPath(folder, storedNameOf(radCont, adjCont))))
            throw Exception(failed);
        return;
    }
    if (FTipo == u"A") {
        // Read before the dataset is touched, so an unreadable file fails without leaving a
        // content row half made.
        const QByteArray bytes = AttachmentFiles::readFile(path);
        m_qryAdjFile->close();
        m_qryAdjFile->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(FEmpresa);
        m_qryAdjFile->params().paramByName(QStringLiteral("RAD_CONT")).setAsInteger(radCont);
        m_qryAdjFile->params().paramByName(QStringLiteral("ADJ_CONT")).setAsInteger(adjCont);
        m_qryAdjFile->open();
        try {
            m_qryAdjFile->append();
            field(m_qryAdjFile, "COD_EMPR")->setAsInteger(FEmpresa);
            field(m_qryAdjFile, "RAD_CONT")->setAsInteger(radCont);
            field(m_qryAdjFile, "ADJ_CONT")->setAsInteger(adjCont);
            field(m_qryAdjFile, "ADJ_FILE")->setValue(bytes);
            stamp(m_qryAdjFile, QStringLiteral("A"), FUsuario);
            m_qryAdjFile->post();
        } catch (...) {
            // Drops the row that was not accepted, so it is not left pending in a dataset that is
            // used again.
            m_qryAdjFile->cancelUpdates();
            m_qryAdjFile->close();
            throw;
        }
        m_qryAdjFile->close();
        return;
    }
    FtpClient ftp(ftpSettings());
    // Only "F" is left here. Opening first makes bad settings fail with the connection or folder
    // message and not with the transfer one.
    ftp.open();
    ftp.store(path, storedNameOf(radCont, adjCont));
}

void TFrmAdjuntar::fetchContent(const QString& path)
{
    // The old file goes first, so a failed fetch does not leave earlier content that could pass
    // for the new one. Callers must have the user's consent, or use a folder of their own, before
    // they call.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw Exception(QStringLiteral("No se pudo reemplazar el archivo \"%1\".").arg(path));
    if (documentMode()) {
        // An unanswered fetch leaves an empty file, as the service's users expect, and is
        // still reported: an empty file is not the one asked for.
        const AttachmentServiceAnswer a =
            IAttachmentService::create(FURLService)->getFileToPath(FEmpresa, currentNumber("RAD_CONT"), currentNumber("ADJ_CONT"), path);
        if (a.code != 0)
            throw Exception(a.text);
        return;
    }
    // The row's own type decides, not FTipo: a file stored in the folder is still looked for there
    // after the company changes to FTP.
    const QString type = currentType();
    const int radCont = currentNumber("RAD_CONT");
    const int adjCont = currentNumber("ADJ_CONT");
    if (type == u"A") {
        m_qryAdjFile->close();
        m_qryAdjFile->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(FEmpresa);
        m_qryAdjFile->params().paramByName(QStringLiteral("RAD_CONT")).setAsInteger(radCont);
        m_qryAdjFile->params().paramByName(QStringLiteral("ADJ_CONT")).setAsInteger(adjCont);
        m_qryAdjFile->open();
        // The list row exists but its content row does not.
        if (m_qryAdjFile->isEmpty())
            throw Exception(QStringLiteral("No Existe el Archivo Solicitado: ") + currentName());
        const QByteArray bytes = field(m_qryAdjFile, "ADJ_FILE")->value().toByteArray();
        m_qryAdjFile->close();
        AttachmentFiles::writeFile(path, bytes);
        return;
    }
    if (type == u"D") {
        const QString source = AttachmentFiles::storedPath(companyFolderPath(), storedNameOf(radCont, adjCont));
        // Tested apart from the copy, so that a missing file gets a message of its own.
        if (!QFileInfo::exists(source))
            throw Exception(QString::fromUtf8("No Existe el Archivo Solicitado ó No Tiene Permisos en el Directorio ") + m_arcPhat);
        if (!AttachmentFiles::copyReplacing(source, path))
            throw Exception(QStringLiteral("Error Descargando Archivo desde Directorio."));
        return;
    }
    if (type == u"F") {
        FtpClient ftp(ftpSettings());
        ftp.open();
        ftp.retrieve(storedNameOf(radCont, adjCont), path);
        return;
    }
    // Reached by type "U" and by a type not handled above.
    throw Exception(QString::fromUtf8("Una dirección web no tiene archivo para descargar."));
}

void TFrmAdjuntar::Descargar()
{
    const TDataSet* list = lista();
    if (!list->active() || list->isEmpty())
        throw Exception(QStringLiteral("Debe seleccionar un Archivo."));
    // The stored name came from another machine, so it is turned into one usable here; "adjunto"
    // is the fallback passed along.
    const QString proposed = AttachmentFiles::safeFileName(currentName(), QStringLiteral("adjunto"));
    const std::optional<QString> path =
        DialogService::instance().saveFile(FileRequest{QStringLiteral("Guardar como"), kAll, {}, proposed, {}});
    if (!path)
        return;
    // fetchContent deletes an existing target without asking, so the question has to be put here.
    if (QFileInfo::exists(*path)
        && DialogService::instance().messageBox(title(),
                                                QStringLiteral("Ya existe un Archivo con el nombre \"%1\". ").arg(*path)
                                                    + QString::fromUtf8("¿Desea reemplazar el archivo existente?"),
                                                MsgIcon::Confirmation, MsgButtons::YesNo)
               != MsgButton::Yes)
        return;
    {
        WaitCursor wait;
        fetchContent(*path);
    }
    if (!documentMode())
        DialogService::instance().messageBox(title(), QStringLiteral("Archivo Descargado Correctamente."), MsgIcon::Information,
                                             MsgButtons::Ok);
}

void TFrmAdjuntar::DescargarTodo()
{
    TDataSet* list = lista();
    if (!list->active() || list->isEmpty())
        throw Exception(QStringLiteral("No existen Archivos para descargar."));
    const std::optional<QString> folder = DialogService::instance().selectFolder(QStringLiteral("Seleccione directorio destino"), QString());
    if (!folder || folder->isEmpty())
        return;
    int failures = 0;
    {
        WaitCursor wait;
        // The walk moves the cursor over the whole list; without this the grid would follow each
        // step.
        FrozenList frozen(list);
        bool yesToAll = false;
        for (list->first(); !list->eof(); list->next()) {
            // These rows are managed outside, and their download button is disabled as well.
            if (documentMode() && text(list, "UPL_INTF") == u"S")
                continue;
            if (!documentMode() && currentType() == u"U")
                continue;
            // Carries the attachment number, so that nameless rows do not share a target: number 7
            // gives adjunto_7.
            const QString fallback = QStringLiteral("adjunto_%1").arg(currentNumber("ADJ_CONT"));
            const QString target = QDir(*folder).filePath(AttachmentFiles::safeFileName(currentName(), fallback));
            // Also met by two attachments of the same name, where the second finds the file just
            // written for the first. Once yes to all is given, nothing more is asked.
            if (QFileInfo::exists(target) && !yesToAll) {
                const MsgButton answer = DialogService::instance().messageBox(
                    title(),
                    QStringLiteral("Ya existe un Archivo con el nombre \"%1\".\r").arg(target)
                        + QString::fromUtf8("¿Desea reemplazar el archivo existente?"),
                    MsgIcon::Confirmation, MsgButtons::YesNoToAll);
                // Ends the whole walk: the rows that follow are not fetched, even when their
                // targets are free. A plain no skips just this row.
                if (answer == MsgButton::NoToAll)
                    break;
                if (answer == MsgButton::YesToAll)
                    yesToAll = true;
                else if (answer != MsgButton::Yes)
                    continue;
            }
            try {
                fetchContent(target);
            } catch (const Exception&) {
                // One failed file does not stop the rest; the count only decides the closing
                // message.
                ++failures;
            }
        }
        list->first();
    }
    if (failures > 0)
        DialogService::instance().messageBox(title(), QStringLiteral("Se presentaron errores durante la descarga."), MsgIcon::Error,
                                             MsgButtons::Ok);
    else
        DialogService::instance().messageBox(title(), QStringLiteral("Proceso Terminado."), MsgIcon::Information, MsgButtons::Ok);
}

void TFrmAdjuntar::openAddress(const QString& address)
{
    // Only web pages: an address written by another workstation must not start a local
    // program or open a local file.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    // fromUserInput gives a bare host name the http scheme and makes an absolute local path a file
    // address, so the scheme is tested on its result and not on the typed text.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !(scheme == u"http" || scheme == u"https" || scheme == u"ftp"))
        throw Exception(QString::fromUtf8("La dirección \"%1\" no es una dirección web válida.").arg(address));
    if (!Shell::instance().openUrl(url.toString()))
        throw Exception(QStringLiteral("No se pudo abrir la dirección \"%1\".").arg(address));
}

void TFrmAdjuntar::Abrir()
{
    const TDataSet* list = lista();
    if (!list->active() || list->isEmpty())
        throw Exception(QStringLiteral("Debe seleccionar un Archivo."));
    // Addresses have no content to fetch, so they leave before the temporary folder is made.
    if (!documentMode() && currentType() == u"U") {
        openAddress(currentName());
        return;
    }
    // A folder of the user's own under the temporary folder, so the file opened is the one
    // fetched, whatever other users leave in the shared temporary folder.
    const QString folder = QDir(SuitePaths::temp()).filePath(QStringLiteral("tarvel-adjuntos-") + qEnvironmentVariable("USER", QStringLiteral("usuario")));
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("No se pudo crear la carpeta temporal \"%1\".").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString fallback = QStringLiteral("adjunto_%1").arg(currentNumber("ADJ_CONT"));
    const QString path = QDir(folder).filePath(AttachmentFiles::safeFileName(currentName(), fallback));
    {
        WaitCursor wait;
        // Replaces without asking any copy that an earlier opening left under the same name.
        fetchContent(path);
    }
    if (!Shell::instance().openDocument(path))
        throw Exception(QStringLiteral("No se pudo abrir el archivo \"%1\".").arg(path));
}

// Removes the content of the current row, wherever its own type says it is. It reads the numbers
// from that row, so it must run before the row is deleted. An address has no content and nothing
// happens.
void TFrmAdjuntar::removeStoredContent()
{
    const QString type = currentType();
    const int radCont = currentNumber("RAD_CONT");
    const int adjCont = currentNumber("ADJ_CONT");
    if (type == u"D") {
        const QString path = AttachmentFiles::storedPath(companyFolderPath(), storedNameOf(radCont, adjCont));
        // A file already gone is accepted, so its row can still be deleted; one that exists and
        // cannot be removed raises, and the row stays.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw Exception(QStringLiteral("No se pudo borrar el archivo \"%1\".").arg(path));
    } else if (type == u"F") {
        // A file the server cannot delete does not keep its row.
        try {
            FtpClient(ftpSettings()).remove(storedNameOf(radCont, adjCont));
        } catch (const Exception&) {
        }
    } else if (type == u"A") {
        m_qryAdjFile->close();
        m_qryAdjFile->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(FEmpresa);
        m_qryAdjFile->params().paramByName(QStringLiteral("RAD_CONT")).setAsInteger(radCont);
        m_qryAdjFile->params().paramByName(QStringLiteral("ADJ_CONT")).setAsInteger(adjCont);
        m_qryAdjFile->open();
        // A missing content row is not an error: there is simply nothing to delete.
        if (!m_qryAdjFile->isEmpty())
            m_qryAdjFile->deleteRecord();
        m_qryAdjFile->close();
    }
}

// Deletes the current row and its content; false only when the user says no, which EliminarTodo
// uses to step over the row.
bool TFrmAdjuntar::eliminarActual(bool ask)
{
    const QString name = currentName();
    if (ask) {
        const QString question = (currentType() == u"U" ? QStringLiteral("Esta seguro de borrar la URL")
                                                        : QStringLiteral("Esta seguro de borrar el Archivo"))
                                 + QStringLiteral(" \"") + name + QStringLiteral("\"?");
        if (DialogService::instance().messageBox(kDeleteCaption, question, MsgIcon::Confirmation, MsgButtons::YesNo) != MsgButton::Yes)
            return false;
    }
    auditorCheck();
    WaitCursor wait;
    // Content before row: if this raises, the row remains and the deletion can be tried again.
    removeStoredContent();
    m_qryGnAdjun->deleteRecord();
    return true;
}

void TFrmAdjuntar::Eliminar()
{
    TDataSet* list = lista();
    if (!list->active() || list->isEmpty())
        throw Exception(QStringLiteral("Debe seleccionar un Archivo."));
    if (documentMode()) {
        const AttachmentServiceAnswer a =
            IAttachmentService::create(FURLService)->dropFile(FEmpresa, currentNumber("RAD_CONT"), currentNumber("ADJ_CONT"));
        // Reloaded after the call whatever it answered, so the list shows what the service still
        // holds before an error is reported.
        loadServiceList();
        if (a.code != 0)
            showError(a.text);
        return;
    }
    // A pending correction is posted first, so the question names the address as it now stands.
    saveAddressCorrection();
    eliminarActual(true);
    refreshButtons();
}

void TFrmAdjuntar::EliminarTodo()
{
    TDataSet* list = lista();
    if (documentMode()) {
        if (!list->active() || list->isEmpty())
            throw Exception(QStringLiteral("No Hay Archivos para Eliminar."));
        // The call is given the numbers of the current row, so the list must not be empty and is
        // reloaded only afterwards.
        const AttachmentServiceAnswer a =
            IAttachmentService::create(FURLService)->dropAllFiles(FEmpresa, currentNumber("RAD_CONT"), currentNumber("ADJ_CONT"));
        loadServiceList();
        if (a.code != 0)
            showError(a.text);
        return;
    }
    if (!list->active() || list->isEmpty())
        throw Exception(QStringLiteral("Debe seleccionar un Archivo."));
    saveAddressCorrection();
    // A deletion moves the next row into the same position, so the position advances only on a
    // refusal. With three rows, deleting the first leaves two at position 1; refusing the next
    // moves to 2; deleting the last leaves one, and 2 > 1 ends the loop.
    int row = 1;
    while (row <= list->recordCount()) {
        list->setRecNo(row);
        if (!eliminarActual(true))
            ++row;
    }
    refreshButtons();
}

void TFrmAdjuntar::eliminarTodoSinPreguntar()
{
    // Outside service mode nothing is done, because there EliminarTodo asks about each row.
    if (!documentMode())
        return;
    // The list is refreshed first, since dropping the group needs a current row to take its
    // numbers from.
    loadServiceList();
    if (m_cdsServicio->active() && !m_cdsServicio->isEmpty())
        EliminarTodo();
}

void TFrmAdjuntar::BorrarTodo()
{
    // Uses the header query as prepareHeaderQuery left it, so GetSQLAdjuntos must have run for the
    // record.
    openHeaderAndDetails();
    // Details go before the header they belong to. Each deletion shortens the list, so the loop
    // ends when it is empty; only the rows of these two datasets are deleted here.
    while (!m_qryGnAdjun->isEmpty())
        m_qryGnAdjun->deleteRecord();
    if (!m_qryGnRadju->isEmpty())
        m_qryGnRadju->deleteRecord();
}

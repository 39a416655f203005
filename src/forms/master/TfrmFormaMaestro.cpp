#include "forms/master/TfrmFormaMaestro.h"

#include "audit/TKDatasetLog.h"
#include "components/TKNavegador.h"
#include "components/TKsCmbCodigo.h"
#include "components/TKsFecha.h"
#include "components/TTarvelDBgrid.h"
#include "audit/TKDatasetLogList.h"
#include "data/SClientDataSet.h"
#include "dialogs/TFrmGnAcerc.h"
#include "forms/master/MasterFilterSql.h"
#include "forms/master/MasterGlobals.h"
#include "forms/master/SessionHandOff.h"
#include "forms/master/TKDatasetToExportList.h"
#include "forms/master/TFormConnection.h"
#include "forms/master/TKListComponents.h"
#include "session/THwErrorLibrary.h"
#include "session/TSessionContext.h"
#include "notes/TKNotas.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Shell.h"
#include "platform/core/SuitePaths.h"
#include "platform/core/TIniFile.h"
#include "platform/core/Variant.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/ModalRunner.h"

#include <QSet>
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/TDBText.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "qbe/builder/QbeSavedQueries.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "translation/TKLngDefi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

QColor fromSuiteColor(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QLabel* statusPanel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAutoFillBackground(true);
    return l;
}

// Removes every occurrence of each word, ignoring case.
QString removeAll(QString text, const QStringList& words)
{
    for (const QString& w : words)
        text.remove(w, Qt::CaseInsensitive);
    return text;
}

const QList<TNavigateBtn> kMoveButtons{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                       TNavigateBtn::nbLast};

} // namespace

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : TFrmCliAncestro(parent)
{
    m_dcom = new TFormConnection(this);
    construct();
}

TfrmFormaMaestro::TfrmFormaMaestro(AppServerPtr server, QWidget* parent) : TFrmCliAncestro(parent)
{
    m_dcom = server ? new TFormConnection(std::move(server), this) : new TFormConnection(this);
    construct();
}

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

    buildDataComponents();
    buildLayout();
    buildMenus();
    GnNormaFormCreate();
    qApp->installEventFilter(this);
}

TfrmFormaMaestro::~TfrmFormaMaestro()
{
    qApp->removeEventFilter(this);
    // FormDestroy: the lists of the form and the module-wide ones it created.
    if (m_hookedDataSet) {
        m_hookedDataSet->AfterOpen = m_prevAfterOpen;
        m_hookedDataSet->BeforeDelete = m_prevBeforeDelete;
        m_hookedDataSet->BeforeEdit = m_prevBeforeEdit;
        m_hookedDataSet->BeforeInsert = m_prevBeforeInsert;
    }
    if (m_started)
        UiErrors::setHandler({});
    m_listaBeforePost.clear();
    sessionContext().gLsVexflags.clear();
    delete masterglobals::detailExportList();
    masterglobals::setDetailExportList(nullptr);
    if (masterglobals::componentRegistry() == m_registry.get())
        masterglobals::setComponentRegistry(nullptr);
    m_registry.reset();
}

// ---------------------------------------------------------------------------------------
// Creation

void TfrmFormaMaestro::buildDataComponents()
{
    m_dtsFrm = new TDataSource(this);
    m_dtsFrm->setName(QStringLiteral("dtsFrm"));
    m_dtsFrm->OnDataChange = [this](TDataSource*, TField*) { dtsFrmDataChange(); };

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
    m_cdsGnUempr->setCommandText(QStringLiteral("select * from gn_uempr where cod_usua = :P_COD_USUA"));

    m_cdsTmpExpExcel = new TClientDataSet(this);
    m_cdsTmpExpExcel->setName(QStringLiteral("CdsTmpExpExcel"));
    m_cdsTmpExpExcel->setProviderName(QStringLiteral("DtsPExpExcel"));

    for (TClientDataSet* ds : {m_cdsGnEmpre, m_cdsTemporal, m_cdsGnUempr, m_cdsTmpExpExcel})
        ds->setRemoteServer(m_dcom->provider());

    m_kdtstLgFrm = new TKDatasetLog(this);
    m_kdtstLgFrm->setName(QStringLiteral("KDtstLgFrm"));
    m_kdtstLgFrm->setCloseTime(60000);
}

TSpeedButton* TfrmFormaMaestro::addToolButton(QWidget* parent, const QString& name, const QString& glyph,
                                              const QString& hint)
{
    auto* b = new TSpeedButton(parent);
    b->setObjectName(name);
    b->setFixedSize(28, 28);
    b->setFlat(true);
    if (!glyph.isEmpty())
        b->loadGlyph(glyph, 2);
    b->setHint(hint);
    decorate(b);
    m_buttons.insert(name, b);
    return b;
}

void TfrmFormaMaestro::decorate(TSpeedButton* button)
{
    button->OnMouseEnter = [this, button] { ObjectMouseEnter(button->hint()); };
    button->OnMouseLeave = [this] { ObjectMouseLeave(); };
}

void TfrmFormaMaestro::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("MMnFrm"));
    root->setMenuBar(m_menu);

    // Tool bar area and product image.
    auto* gridPanel = new QWidget(this);
    gridPanel->setObjectName(QStringLiteral("GridPanel1"));
    gridPanel->setFixedHeight(65);
    auto* gridLayout = new QHBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto* pnlMenu = new QWidget(gridPanel);
    pnlMenu->setObjectName(QStringLiteral("PnlMenu"));
    auto* pnlTarvel = new QWidget(gridPanel);
    pnlTarvel->setObjectName(QStringLiteral("PnlTarveL"));
    pnlTarvel->setFixedWidth(185);
    auto* img = new QLabel(pnlTarvel);
    img->setObjectName(QStringLiteral("ImgTarvel"));
    img->setToolTip(QStringLiteral("Acerca de TarveL"));
    img->setText(QStringLiteral("TARVEL HCM"));
    img->setAlignment(Qt::AlignCenter);
    auto* tarvelLayout = new QHBoxLayout(pnlTarvel);
    tarvelLayout->setContentsMargins(0, 0, 0, 0);
    tarvelLayout->addWidget(img);
    gridLayout->addWidget(pnlMenu, 1);
    gridLayout->addWidget(pnlTarvel);
    root->addWidget(gridPanel);

    auto* rows = new QVBoxLayout(pnlMenu);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(0);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(2);
    rows->addLayout(row1);
    rows->addLayout(row2);

    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpdBttnCorreo"), QStringLiteral("correo"), S("Correo Electrónico")));
    auto* copiar = addToolButton(pnlMenu, QStringLiteral("SpeedButton2"), QStringLiteral("copiar"), QStringLiteral("Copiar Registro"));
    copiar->OnClick = [this] { UiErrors::guard([this] { SpeedButton2Click(); }); };
    row1->addWidget(copiar);
    auto* pegar = addToolButton(pnlMenu, QStringLiteral("SpeedButton4"), QStringLiteral("pegar"), QStringLiteral("Pegar Registro"));
    pegar->OnClick = [this] { UiErrors::guard([this] { SpeedButton4Click(); }); };
    row1->addWidget(pegar);
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("spbReporte"), QStringLiteral("imprimir"), QStringLiteral("Imprimir Reporte")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("spbPreview"), QStringLiteral("preview"), S("Presentación Preliminar")));

    m_nav = new TKNavegador(pnlMenu);
    m_nav->setObjectName(QStringLiteral("KNvgdrFrm"));
    m_nav->setFixedSize(252, 28);
    m_nav->setFlat(true);
    m_nav->setDataSource(m_dtsFrm);
    m_nav->setVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast,
                              TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit,
                              TNavigateBtn::nbPost, TNavigateBtn::nbCancel});
    row1->addWidget(m_nav);

    m_dbQbe1 = new TKSDBQbe(pnlMenu);
    m_dbQbe1->setObjectName(QStringLiteral("DBQbe1"));
    m_dbQbe1->setPermiteFiltro(true);
    decorate(m_dbQbe1);
    // Connected after the button's own handler: the grid comes forward once the dialog ran.
    connect(m_dbQbe1, &QToolButton::clicked, this, [this] { UiErrors::guard([this] { DBQbe1Click(); }); });
    row1->addWidget(m_dbQbe1);
    auto* formaTabla = addToolButton(pnlMenu, QStringLiteral("SpeedButton1"), QStringLiteral("formatabla"), QStringLiteral("Forma / Tabla"));
    formaTabla->OnClick = [this] { UiErrors::guard([this] { SpeedButton1Click(); }); };
    row1->addWidget(formaTabla);
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpdBttnGraph"), QStringLiteral("graficas"), S("Cubo / Gráficas")));
    m_notas = new TKNotas(pnlMenu);
    m_notas->setObjectName(QStringLiteral("NotasTarvel"));
    row1->addWidget(m_notas);
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpdBttnReportes"), QStringLiteral("reportes"), S("Reportes Dinámicos")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpBAyuda"), QStringLiteral("word"), S("Combinación con Word")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpExportaExcel"), QStringLiteral("excel"), QStringLiteral("Exportar Excel")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("spAccessExport"), QStringLiteral("TKAccessExport"), QStringLiteral("Exportar MS Access")));
    row1->addStretch(1);
    for (const char* name : {"SpdBttnCorreo", "SpdBttnGraph", "SpdBttnReportes", "SpBAyuda", "SpExportaExcel",
                             "spAccessExport"})
        disablePending(m_buttons.value(QString::fromLatin1(name)));

    m_cmbEmpresa = new TKsCmbCodigo(pnlMenu);
    m_cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    m_cmbEmpresa->setFixedWidth(400);
    m_cmbEmpresa->setOwnerDrawn(QColor(0, 0, 128), m_cmbEmpresa->palette().color(QPalette::ToolTipBase), true);
    connect(m_cmbEmpresa, &QComboBox::activated, this, [this] { UiErrors::guard([this] { cmbEmpresaChange(); }); });
    row2->addWidget(m_cmbEmpresa);

    auto* pnlFiltQbe = new QWidget(pnlMenu);
    m_pnlFiltQbe = pnlFiltQbe;
    pnlFiltQbe->setObjectName(QStringLiteral("PnlFiltQbe"));
    auto* filtLayout = new QHBoxLayout(pnlFiltQbe);
    filtLayout->setContentsMargins(0, 0, 0, 0);
    filtLayout->setSpacing(0);
    m_ppFiltro = new QMenu(this);
    m_ppFiltro->setObjectName(QStringLiteral("PpFiltro"));
    m_btnFiltro = new QToolButton(pnlFiltQbe);
    m_btnFiltro->setObjectName(QStringLiteral("TBtnFiltro"));
    m_btnFiltro->setToolTip(QStringLiteral("Ejecutar Filtros"));
    m_btnFiltro->setIcon(Glyphs::icon(QStringLiteral("EJECFILTRO")));
    m_btnFiltro->setMenu(m_ppFiltro);
    m_btnFiltro->setPopupMode(QToolButton::MenuButtonPopup);
    m_btnFiltro->setFixedHeight(28);
    connect(m_btnFiltro, &QToolButton::clicked, this, [this] {
        UiErrors::guard([this] {
            TBtnFiltroClick();
            m_btnFiltro->showMenu();
        });
    });
    connect(m_ppFiltro, &QMenu::aboutToShow, this, [this] { UiErrors::guard([this] { TBtnFiltroClick(); }); });
    filtLayout->addWidget(m_btnFiltro);
    auto* spFiltroFecha = addToolButton(pnlFiltQbe, QStringLiteral("SpFiltroFecha"), QStringLiteral("FECHA1"),
                                        QStringLiteral("Seleccionar X Fecha Auditoria"));
    spFiltroFecha->OnClick = [this] { UiErrors::guard([this] { SpFiltroFechaClick(); }); };
    filtLayout->addWidget(spFiltroFecha);
    // The audit-date filter's panel; its edits and button come with the start-up.
    m_pnlFecFilt = new QWidget(pnlFiltQbe);
    m_pnlFecFilt->setObjectName(QStringLiteral("PnlFecFilt"));
    m_pnlFecFilt->setFixedSize(208, 26);
    m_pnlFecFilt->hide();
    filtLayout->addWidget(m_pnlFecFilt);
    row2->addWidget(pnlFiltQbe);
    for (const char* name : {"SBReglas", "SBReglasInactivo"}) {
        auto* b = addToolButton(pnlMenu, QString::fromLatin1(name), QString(), QString());
        b->hide();
    }
    row2->addStretch(1);

    // Grid and record view in the same place.
    auto* pnlPrincipal = new QWidget(this);
    m_pnlPrincipal = pnlPrincipal;
    pnlPrincipal->setObjectName(QStringLiteral("PnlFrmPrncpal"));
    auto* panel2 = new QWidget(pnlPrincipal);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto* pnlGrd = new QWidget(panel2);
    pnlGrd->setObjectName(QStringLiteral("PnlGrdFrm"));
    pnlGrd->resize(pnlGrd->width(), 422);
    auto* principalLayout = new QVBoxLayout(pnlPrincipal);
    principalLayout->setContentsMargins(0, 0, 0, 0);
    principalLayout->addWidget(panel2);
    auto* panel2Layout = new QVBoxLayout(panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->addWidget(pnlGrd);
    auto* stack = new QGridLayout(pnlGrd);
    stack->setContentsMargins(4, 4, 4, 4);
    m_grid = new TTarvelDBgrid(pnlGrd);
    m_grid->setObjectName(QStringLiteral("DBGFrm"));
    m_grid->applyMasterDesign();
    // The grid puts its dataset into edit whenever it shows an editor; shown on every move
    // of the current cell, that would leave the main dataset editing after each scroll.
    m_grid->setOptions(m_grid->options() & ~TDBGrid::Options(TDBGrid::Option::AlwaysShowEditor));
    m_grid->setDataSource(m_dtsFrm);
    m_grid->OnDblClick = [this](TDBGrid*) { SpeedButton1Click(); };
    m_scroll = new QScrollArea(pnlGrd);
    m_scroll->setObjectName(QStringLiteral("ScBFrm"));
    m_scroll->setWidgetResizable(true);
    auto* recordView = new QWidget;
    recordView->setObjectName(QStringLiteral("ScBFrmContents"));
    m_scroll->setWidget(recordView);
    stack->addWidget(m_grid, 0, 0);
    stack->addWidget(m_scroll, 0, 0);
    root->addWidget(pnlPrincipal, 1);

    // Audit stamp of the current row.
    auto* pnlAuditor = new QWidget(this);
    pnlAuditor->setObjectName(QStringLiteral("pnlAuditor"));
    pnlAuditor->setFixedHeight(38);
    auto* audLayout = new QHBoxLayout(pnlAuditor);
    audLayout->setContentsMargins(4, 0, 4, 0);
    audLayout->addWidget(new QLabel(QStringLiteral("Usuario"), pnlAuditor));
    m_dbeUsuario = new TDBEdit(pnlAuditor);
    m_dbeUsuario->setObjectName(QStringLiteral("DBEUsuario"));
    m_dbeUsuario->setMaxLength(8);
    m_dbeUsuario->setDataSource(m_dtsFrm);
    m_dbeUsuario->setDataField(QStringLiteral("act_usua"));
    m_dbeUsuario->setReadOnly(true);
    audLayout->addWidget(m_dbeUsuario);
    audLayout->addWidget(new QLabel(QStringLiteral("Fecha/Hora"), pnlAuditor));
    m_dbeFecha = new TDBEdit(pnlAuditor);
    m_dbeFecha->setObjectName(QStringLiteral("DBEFecha"));
    m_dbeFecha->setDataSource(m_dtsFrm);
    m_dbeFecha->setDataField(QStringLiteral("act_hora"));
    m_dbeFecha->setReadOnly(true);
    // Wide enough for a whole date and time ("22/12/2026 17:49:19").
    m_dbeFecha->setMinimumWidth(m_dbeFecha->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 16);
    audLayout->addWidget(m_dbeFecha);
    m_dbrgAuditor = new TDBRadioGroup(pnlAuditor);
    m_dbrgAuditor->setObjectName(QStringLiteral("dbrgAuditor"));
    m_dbrgAuditor->setColumns(3);
    m_dbrgAuditor->setItems({S("Adicionó"), S("Modificó"), QStringLiteral("Temporal")});
    m_dbrgAuditor->setValues({QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("T")});
    m_dbrgAuditor->setDataSource(m_dtsFrm);
    m_dbrgAuditor->setDataField(QStringLiteral("act_esta"));
    m_dbrgAuditor->setReadOnly(true);
    audLayout->addWidget(m_dbrgAuditor, 1);
    root->addWidget(pnlAuditor);

    // Status line.
    auto* pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    pnlStatus->setFixedHeight(22);
    auto* statusLayout = new QHBoxLayout(pnlStatus);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(1);
    m_panel4 = statusPanel(pnlStatus, QStringLiteral("Panel4"));
    m_panel4->setMinimumWidth(60);
    m_pd = statusPanel(pnlStatus, QStringLiteral("PD"));
    m_pd->setText(idleHint());
    m_pnlEmpresa = new TDBText(pnlStatus);
    m_pnlEmpresa->setObjectName(QStringLiteral("pnlEmpresa"));
    m_pnlEmpresa->setFrameShape(QFrame::Panel);
    m_pnlEmpresa->setFrameShadow(QFrame::Sunken);
    m_pnlEmpresa->setAutoFillBackground(true);
    m_pnlEmpresa->setMinimumWidth(80);
    m_pnlEmpresa->setDataSource(m_dtsGnEmpre);
    m_pnlEmpresa->setDataField(QStringLiteral("INI_EMPR"));
    m_pnlUsuario = statusPanel(pnlStatus, QStringLiteral("pnlUsuario"));
    m_pnlPrograma = statusPanel(pnlStatus, QStringLiteral("pnlPrograma"));
    m_pnlMotor = statusPanel(pnlStatus, QStringLiteral("pnlMotor"));
    m_pnlMotor->setFixedWidth(9);
    statusLayout->addWidget(m_panel4);
    statusLayout->addWidget(m_pd, 1);
    statusLayout->addWidget(m_pnlEmpresa);
    statusLayout->addWidget(m_pnlUsuario);
    statusLayout->addWidget(m_pnlPrograma);
    statusLayout->addWidget(m_pnlMotor);
    root->addWidget(pnlStatus);
}

QAction* TfrmFormaMaestro::addMenuItem(QMenu* menu, const QString& name, const QString& caption)
{
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    m_items.insert(name, a);
    return a;
}

void TfrmFormaMaestro::buildMenus()
{
    auto* archivo = m_menu->addMenu(QStringLiteral("&Archivo"));
    archivo->setObjectName(QStringLiteral("Archivo1"));
    addMenuItem(archivo, QStringLiteral("Imprimir3"), QStringLiteral("Presentacion Preliminar"));
    addMenuItem(archivo, QStringLiteral("PrepararPgina1"), S("Preparar Página ..."));
    addMenuItem(archivo, QStringLiteral("Imprimir1"), QStringLiteral("Imprimir ..."));
    disablePending(addMenuItem(archivo, QStringLiteral("GenerarReportes1"), QStringLiteral("Generar Reportes")));
    disablePending(m_items.value(QStringLiteral("PrepararPgina1")));

    auto* edicion = m_menu->addMenu(S("&Edición"));
    edicion->setObjectName(QStringLiteral("Edicion1"));
    QAction* cortar = addMenuItem(edicion, QStringLiteral("Cortar1"), QStringLiteral("Cortar Registro"));
    cortar->setVisible(false);
    connect(cortar, &QAction::triggered, this, [this] { UiErrors::guard([this] { SpbCortarClick(); }); });
    connect(addMenuItem(edicion, QStringLiteral("Copiar1"), QStringLiteral("Copiar Registro")), &QAction::triggered,
            this, [this] { UiErrors::guard([this] { SpeedButton2Click(); }); });
    connect(addMenuItem(edicion, QStringLiteral("Pegar1"), QStringLiteral("Pegar Registro")), &QAction::triggered,
            this, [this] { UiErrors::guard([this] { SpeedButton4Click(); }); });
    connect(addMenuItem(edicion, QStringLiteral("QBE1"), QStringLiteral("QBE")), &QAction::triggered, this,
            [this] { m_dbQbe1->click(); });
    connect(addMenuItem(edicion, QStringLiteral("Tabla1"), QStringLiteral("Tabla")), &QAction::triggered, this,
            [this] { UiErrors::guard([this] { Tabla1Click(); }); });
    auto* borrado = edicion->addMenu(QStringLiteral("Borrado en Grupo"));
    borrado->setObjectName(QStringLiteral("BorradoenGrupo1"));
    m_items.insert(borrado->objectName(), borrado->menuAction());
    disablePending(addMenuItem(borrado, QStringLiteral("LogRegistro1"), QStringLiteral("Log Registro")));
    disablePending(addMenuItem(borrado, QStringLiteral("LogGeneral1"), QStringLiteral("Log General")));
    auto* actualizacion = edicion->addMenu(QStringLiteral("Actualizacion en Grupo"));
    actualizacion->setObjectName(QStringLiteral("ActualizacionenGrupo1"));
    m_items.insert(actualizacion->objectName(), actualizacion->menuAction());
    disablePending(addMenuItem(actualizacion, QStringLiteral("LogRegistro2"), QStringLiteral("Log Registro")));
    disablePending(addMenuItem(actualizacion, QStringLiteral("LogGeneral2"), QStringLiteral("Log General")));

    auto* exportar = m_menu->addMenu(QStringLiteral("E&xportar"));
    exportar->setObjectName(QStringLiteral("Exportar1"));
    disablePending(addMenuItem(exportar, QStringLiteral("Texto1"), QStringLiteral("Texto")));
    disablePending(addMenuItem(exportar, QStringLiteral("MnuIExportXML"), QStringLiteral("XML")));

    auto* herramientas = m_menu->addMenu(QStringLiteral("Herramientas"));
    herramientas->setObjectName(QStringLiteral("Correo1"));
    m_items.insert(herramientas->objectName(), herramientas->menuAction());
    disablePending(herramientas->menuAction());

    m_mnuAyuda = m_menu->addMenu(QStringLiteral("?"));
    m_mnuAyuda->setObjectName(QStringLiteral("N1"));
    m_items.insert(m_mnuAyuda->objectName(), m_mnuAyuda->menuAction());
    connect(addMenuItem(m_mnuAyuda, QStringLiteral("Ayuda1"), QStringLiteral("Ayuda")), &QAction::triggered, this,
            [this] { UiErrors::guard([this] { MostrarAyuda(); }); });
    connect(addMenuItem(m_mnuAyuda, QStringLiteral("zzz1"), QStringLiteral("Calculadora")), &QAction::triggered, this,
            [this] { UiErrors::guard([this] { zzz1Click(); }); });
    connect(addMenuItem(m_mnuAyuda, QStringLiteral("AcercadeTarveL1"), QStringLiteral("Acerca de TarveL")),
            &QAction::triggered, this, [this] { UiErrors::guard([this] { AcercadeTarveL1Click(); }); });

    m_infoBde = m_menu->addAction(QString());
    m_infoBde->setObjectName(QStringLiteral("InfoBde"));
    m_items.insert(m_infoBde->objectName(), m_infoBde);
}

void TfrmFormaMaestro::disablePending(QObject* item)
{
    if (!item)
        return;
    m_pending.append(item);
    setItemEnabled(item, false);
}

void TfrmFormaMaestro::setItemEnabled(QObject* item, bool enabled)
{
    if (!item)
        return;
    for (const auto& p : m_pending) {
        if (p == item)
            enabled = false;
    }
    if (auto* a = qobject_cast<QAction*>(item))
        a->setEnabled(enabled);
    else if (auto* w = qobject_cast<QWidget*>(item))
        w->setEnabled(enabled);
}

void TfrmFormaMaestro::GnNormaFormCreate()
{
    m_registry = std::make_unique<TKListComponents>();
    masterglobals::setComponentRegistry(m_registry.get());

    m_mnuParametros = new QMenu(S("&Parámetros"), m_menu);
    m_mnuParametros->setObjectName(QStringLiteral("MnuParametros"));
    m_menu->insertMenu(m_mnuAyuda->menuAction(), m_mnuParametros);
    m_items.insert(m_mnuParametros->objectName(), m_mnuParametros->menuAction());
    QAction* vexflags = addMenuItem(m_mnuParametros, QStringLiteral("MnuIGnVexif"), QStringLiteral("Vex&Flags"));
    // The company flags dialog comes with the flags work; until then the item only
    // shows whether the program has flag variables.
    vexflags->setEnabled(false);
    QAction* depend = addMenuItem(m_mnuParametros, QStringLiteral("MnuParametrosDependInfo"), S("Librerías Vinculadas"));
    connect(depend, &QAction::triggered, this, [this] { UiErrors::guard([this] { MnuParametrosDependInfoClick(); }); });

    m_logList = std::make_unique<TKDatasetLogList>(this, sessionContext().gStCodiUsua);

    m_lngDefi = new TKLngDefi(this);
    m_lngDefi->setName(QStringLiteral("KLngDefiTarvel"));

    m_registry->add(m_mnuParametros->menuAction());
    m_registry->add(vexflags);
    m_registry->add(depend);
    m_registry->add(m_lngDefi);
}

// ---------------------------------------------------------------------------------------
// Accessors

TSpeedButton* TfrmFormaMaestro::speedButton(const QString& name) const
{
    return m_buttons.value(name);
}

QAction* TfrmFormaMaestro::menuItem(const QString& name) const
{
    return m_items.value(name);
}

TClientDataSet* TfrmFormaMaestro::mainDataSet() const
{
    return qobject_cast<TClientDataSet*>(m_dtsFrm->dataSet());
}

QString TfrmFormaMaestro::mainTableOf(const TDataSet* dataSet)
{
    if (const auto* s = qobject_cast<const SClientDataSet*>(dataSet))
        return s->sMainTable().trimmed();
    return QString();
}

QString TfrmFormaMaestro::idleHint()
{
    return S("TARVEL HCM - Gestión Humana");
}

// ---------------------------------------------------------------------------------------
// Start-up

void TfrmFormaMaestro::showEvent(QShowEvent* event)
{
    TFrmCliAncestro::showEvent(event);
    if (m_started)
        return;
    try {
        FormCreate();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        try {
            AppException(&e);
        } catch (const std::exception& shown) {
            qWarning("%s", shown.what());
        }
    }
}

void TfrmFormaMaestro::FormCreate()
{
    if (m_started)
        return;
    m_started = true;
    TSessionContext& s = sessionContext();

    // 1-2
    // A deep copy: the application outlives this library, and a literal's text lives in the
    // library's own memory, which is gone once the host unloads it.
    const QString title = notasFormTitle();
    QApplication::setApplicationDisplayName(QString(title.unicode(), title.size()));
    s.gLsVexflags.clear();
    const QHostInfo host = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : host.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            s.gStIPCliente = a.toString();
            break;
        }
    }
    m_gStSqlExcel.clear();

    // 3
    decorateComponents();
    setUpUserAndConnection();
    hookEvents();

    // 4
    connectToServer();

    // 5
    programLogin();

    // 6
    m_pnlPrograma->setText(s.gStNombProg);
    m_listaBeforePost.clear();
    m_listsCreated = true;
    s.gVaRegistroCopiado = QVariantList(2);
    m_bandera = true;
    s.gStMaquinaCliente = QHostInfo::localHostName();

    // 7
    const SessionHandOff::Texts handOff = SessionHandOff::take();
    if (SessionHandOff::refused(handOff, m_loginResult))
        throw Exception(SessionHandOff::refusedMessage());

    // 8
    if (!decideAccess()) {
        m_terminateRequested = true;
        emit terminateApplication();
        return;
    }
    m_accessGranted = true;

    // 9
    s.applyLoginAnswer(var::toString(m_loginAnswer.value(0)), var::toString(m_loginAnswer.value(11)));
    applyPermissions();
    passSessionToComponents();

    // 10
    if (var::toBool(m_loginAnswer.value(6))) {
        fillCompanies();
        m_grid->setColorsChanged(false);
        applyDateFormat();
        firstData();
        m_notas->setNotesGlyph(m_notas->existenNotas());
        m_grid->buildColumnMenu();
        buildDateFilter();
        m_gStSvrVersion = var::toString(m_loginAnswer.value(9));
        m_gStSvrDate = var::toString(m_loginAnswer.value(10));
        s.gStSvrVersion = m_gStSvrVersion;
        s.gStSvrDate = m_gStSvrDate;
        s.gInValorSesion = var::toInt(m_loginAnswer.value(12));
        const qsizetype high = m_loginAnswer.size() - 1;
        if (high > 13) {
            m_gSmCantHilos = qint16(var::toInt(m_loginAnswer.value(14)));
            if (m_gSmCantHilos == 0)
                m_gSmCantHilos = 1;
        }
        if (high > 14)
            m_gBoTraza = var::toBool(m_loginAnswer.value(15));
        s.gSmCantHilos = m_gSmCantHilos;
        s.gBoTraza = m_gBoTraza;
        buildInfoBde();
        try {
            InicLanguage(m_cdsTemporal, s.gStCodiUsua, s.gStNombProg);
            Traducir(this);
            for (QObject* c : children()) {
                if (qobject_cast<TComponent*>(c) && !qobject_cast<TDataSet*>(c) && !c->children().isEmpty()
                    && !qobject_cast<TKLngDefi*>(c))
                    Traducir(c);
            }
        } catch (...) {
            // The program keeps its built-in texts.
        }
    } else {
        DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                             QStringLiteral("El Usuario \"%1\" no tiene permisos para la(s) empresa(s) del sistema.")
                                                 .arg(s.gStCodiUsua),
                                             MsgIcon::Error, MsgButtons::Ok);
    }

    // 11
    for (int i = 0; i < kNavigateBtnCount; ++i)
        decorate(m_nav->button(TNavigateBtn(i)));
}

void TfrmFormaMaestro::connectToServer()
{
    const TSessionContext& s = sessionContext();
    m_dcom->setConnected(true);
    if (s.gStProtocolo.trimmed().toUpper() != QLatin1String("DCOM")) {
        QVariantList args{s.gStProtocolo, s.gStServidorApp};
        m_dcom->appServer()->call(QStringLiteral("Set_Appserver"), args);
    }
}

void TfrmFormaMaestro::decorateComponents()
{
    // Date pickers, query-by-example buttons other than DBQbe1 and the notes button get
    // their glyphs and the status-line hints; every suite navigator its height and hints.
    for (TKsFecha* f : findChildren<TKsFecha*>()) {
        f->setFixedSize(28, 28);
        f->loadGlyph(QStringLiteral("Fecha"), 2);
        decorate(f);
    }
    for (TKSDBQbe* q : findChildren<TKSDBQbe*>()) {
        if (q != m_dbQbe1) {
            q->setFixedSize(28, 28);
            q->loadGlyph(QStringLiteral("QBE"), 2);
            decorate(q);
        }
    }
    m_notas->setFixedSize(28, 28);
    m_notas->loadGlyph(QStringLiteral("NOTAS"), 2);
    decorate(m_notas);
    for (TKNavegador* nav : findChildren<TKNavegador*>()) {
        nav->setFixedHeight(28);
        if (nav->hints().isEmpty())
            nav->setHints(TKNavegador::suiteHints());
        for (int i = 0; i < kNavigateBtnCount; ++i)
            decorate(nav->button(TNavigateBtn(i)));
    }
}

void TfrmFormaMaestro::setUpUserAndConnection()
{
    TSessionContext& s = sessionContext();
    QStringList fieldNames;
    // The names come from the dataset's persistent fields (or its field definitions):
    // before the login nothing has run yet.
    if (TClientDataSet* ds = qbe().dataset()) {
        for (const TField* f : ds->fields())
            fieldNames << f->fieldName();
        for (const FieldDef& d : ds->fieldDefs())
            fieldNames << d.name;
    }
    s.setUpUser(fieldNames);
    m_pnlUsuario->setText(s.gStUsuarioWindows + QLatin1Char(':') + s.gStCodiUsua);
    m_notas->setUsuario(s.gStCodiUsua);
    m_dcom->configure(s);
}

void TfrmFormaMaestro::hookEvents()
{
    UiErrors::setHandler([this](const Exception& e) {
        try {
            AppException(&e);
        } catch (const std::exception& shown) {
            qWarning("%s", shown.what());
        }
    });
    m_nav->setConfirmDelete(false);
    TClientDataSet* ds = qbe().dataset();
    if (!ds)
        return;
    m_hookedDataSet = ds;
    m_prevAfterOpen = ds->AfterOpen;
    m_prevBeforeDelete = ds->BeforeDelete;
    m_prevBeforeEdit = ds->BeforeEdit;
    m_prevBeforeInsert = ds->BeforeInsert;
    ds->AfterOpen = [this](TDataSet* d) { AfterOpenMaestro(d); };
    ds->BeforeDelete = [this](TDataSet* d) { BeforeDeleteMaestro(d); };
    ds->BeforeEdit = [this](TDataSet* d) { BeforeEditMaestro(d); };
    ds->BeforeInsert = [this](TDataSet* d) { BeforeInsertMaestro(d); };
}

void TfrmFormaMaestro::programLogin()
{
    TSessionContext& s = sessionContext();
    const QVariantList input{s.gStLlaveLogin, s.gStCodiUsua,   s.gStClave,     s.gStTipoUsuario,
                             s.gStCodiEmpr.toInt(), s.gStNombProg, s.gStIPCliente, s.gStProtocolo};
    QVariantList args{QVariant(input), QVariant(QVariantList()), QVariant(QString())};
    const QVariant rc = appServer()->call(QStringLiteral("ProgramLogin"), args);
    m_loginResult = var::toInt(rc);
    m_loginAnswer = args.value(1).toList();
    if (m_loginResult == 1)
        throw Exception(QStringLiteral("Error al iniciar sesión: ") + var::toString(args.value(2)));
}

bool TfrmFormaMaestro::decideAccess()
{
    TSessionContext& s = sessionContext();
    if (s.gStCodiUsua.isEmpty()) {
        DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                             S("TarveL\rNo Existe Usuario de Conexión a TarveL!!"), MsgIcon::Error,
                                             MsgButtons::Ok);
        return false;
    }
    if (var::toBool(m_loginAnswer.value(4))) {
        try {
            DialogService::instance().messageBox(notasFormTitle(),
                                                 QStringLiteral("TarveL\r") + var::toString(m_loginAnswer.value(3)),
                                                 MsgIcon::Error, MsgButtons::Ok);
        } catch (const Exception&) {
            DialogService::instance().messageBox(
                notasFormTitle(), QStringLiteral("TarveL\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!"),
                MsgIcon::Error, MsgButtons::Ok);
        }
        return false;
    }
    return true;
}

void TfrmFormaMaestro::applyNavigatorPermissions(TDBNavigator* nav, bool p1, bool p2, bool p3, bool p4)
{
    TNavButtonSet visible = nav->visibleButtons();
    if (!p4) {
        for (TNavigateBtn b : kMoveButtons)
            visible.remove(b);
    }
    if (!p1) {
        if (nav->dataSource())
            nav->dataSource()->setAutoEdit(false);
        visible.remove(TNavigateBtn::nbEdit);
    }
    if (!p2)
        visible.remove(TNavigateBtn::nbInsert);
    if (!p3)
        visible.remove(TNavigateBtn::nbDelete);
    nav->setVisibleButtons(visible);
}

void TfrmFormaMaestro::applyPermissions()
{
    const UserPermissions& p = sessionContext().gPermisos;

    // Main navigator and buttons (effects 1 to 3).
    applyNavigatorPermissions(m_nav, p.edit, p.insert, p.remove, p.consult);
    m_qbeEnabled = p.consult;
    setItemEnabled(m_dbQbe1, p.consult);
    setItemEnabled(m_items.value(QStringLiteral("QBE1")), p.consult);
    for (const char* name : {"spbReporte", "spbPreview", "SpdBttnGraph", "SpdBttnReportes", "SpBAyuda",
                             "SpExportaExcel", "spAccessExport"})
        setItemEnabled(m_buttons.value(QString::fromLatin1(name)), p.print);
    setItemEnabled(m_items.value(QStringLiteral("Imprimir3")), p.print);
    setItemEnabled(m_items.value(QStringLiteral("Imprimir1")), p.print);

    // Navigators of the record view (effect 4).
    for (TKNavegador* nav : m_scroll->findChildren<TKNavegador*>()) {
        if (nav->metaObject() != &TKNavegador::staticMetaObject)
            continue;
        try {
            applyNavigatorPermissions(nav, p.edit, p.insert, p.remove, p.consult);
            if (!p.edit && !p.insert && !p.remove) {
                TNavButtonSet v = nav->visibleButtons();
                v.remove(TNavigateBtn::nbPost);
                v.remove(TNavigateBtn::nbCancel);
                nav->setVisibleButtons(v);
                if (TDataSet* ds = nav->dataSet())
                    ds->setReadOnly(true);
            }
            if (TDataSet* ds = nav->dataSet(); ds && !mainTableOf(ds).isEmpty())
                m_logList->add(ds);
        } catch (...) {
            // One navigator that cannot be set must not stop the others.
        }
    }

    // Effect 5.
    m_logList->setUsua(sessionContext().gStCodiUsua);

    // Effect 6.
    if (!p.edit && !p.insert && !p.remove) {
        TNavButtonSet v = m_nav->visibleButtons();
        v.remove(TNavigateBtn::nbPost);
        v.remove(TNavigateBtn::nbCancel);
        m_nav->setVisibleButtons(v);
        if (TDataSet* ds = m_dtsFrm->dataSet())
            ds->setReadOnly(true);
    }

    // Effect 7.
    m_items.value(QStringLiteral("BorradoenGrupo1"))->setVisible(p.deleteByRecord || p.deleteGeneral);
    m_items.value(QStringLiteral("LogRegistro1"))->setVisible(p.deleteByRecord);
    m_items.value(QStringLiteral("LogGeneral1"))->setVisible(p.deleteGeneral);
    m_items.value(QStringLiteral("ActualizacionenGrupo1"))->setVisible(p.updateByRecord || p.updateGeneral);
    m_items.value(QStringLiteral("LogRegistro2"))->setVisible(p.updateByRecord);
    m_items.value(QStringLiteral("LogGeneral2"))->setVisible(p.updateGeneral);

    // Effect 8.
    m_btnNavigator = m_nav->visibleButtons();
}

void TfrmFormaMaestro::passSessionToComponents()
{
    // Lookup fields, attachment and notes buttons take the session here as they are
    // added to the framework.
    const TSessionContext& s = sessionContext();
    m_kdtstLgFrm->setDataSet(m_dtsFrm->dataSet());
    m_kdtstLgFrm->setEnabled(true);
    m_kdtstLgFrm->setUsua(s.gStCodiUsua);
    for (TKNotas* n : findChildren<TKNotas*>()) {
        n->setServidor(m_dcom);
        n->setUsuario(s.gStCodiUsua);
        n->setForma(objectName());
        n->setHint(QStringLiteral("Notas ") + QApplication::applicationDisplayName());
    }
}

void TfrmFormaMaestro::fillCompanies()
{
    TSessionContext& s = sessionContext();
    const QStringList codes = var::toString(m_loginAnswer.value(7)).split(QLatin1Char(','));
    const QStringList names = var::toString(m_loginAnswer.value(8)).split(QLatin1Char(','));
    m_cmbEmpresa->fillPairs(codes, names);
    if (!m_cmbEmpresa->selectCodigo(s.gStCodiEmpr))
        m_cmbEmpresa->setItemIndex(m_cmbEmpresa->count() > 0 ? 0 : -1);
}

void TfrmFormaMaestro::applyDateFormat()
{
    TSessionContext& s = sessionContext();
    FormatSettings fs = FormatSettings::current();
    const QDate clientDate = QDate::fromString(s.gStFechaCliente.trimmed(), fs.dateFormat);
    const QString format = var::toString(m_loginAnswer.value(13)).trimmed();
    if (!format.isEmpty()) {
        fs.dateFormat = format;
        FormatSettings::setCurrent(fs);
        qbe().setFormatoFecha(format);
    }
    if (clientDate.isValid())
        s.gStFechaCliente = clientDate.toString(fs.dateFormat);
}

void TfrmFormaMaestro::firstData()
{
    TSessionContext& s = sessionContext();
    TClientDataSet* ds = qbe().dataset();
    if (ds) {
        m_dbQbe1->setTag(QRegularExpression(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption)
                             .match(ds->commandText())
                             .hasMatch()
                         ? 1
                         : 0);
        qbe().inicializar(s.gBoUsuaAudi);
    }
    cmbEmpresaChange();
    if (!ds)
        return;
    if (!s.gBoFiltroInicial) {
        if (!ds->active())
            ds->open();
        if (s.gBoUsuaAudi) {
            for (const char* field : {"act_usua", "act_hora", "act_esta"}) {
                TColumn* c = m_grid->columns()->add();
                c->setFieldName(QString::fromLatin1(field));
            }
        }
        return;
    }
    openWithHostCriteria(ds);
}

QString TfrmFormaMaestro::mainTableAlias(const QString& commandText, const QString& mainTable)
{
    if (mainTable.trimmed().isEmpty())
        return QString();
    static const QRegularExpression fromRe(QStringLiteral("\\bFROM\\b(.*?)(\\bWHERE\\b|\\bGROUP\\b|\\bORDER\\b|$)"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = fromRe.match(commandText);
    if (!m.hasMatch())
        return QString();
    for (const QString& item : m.captured(1).split(QLatin1Char(','))) {
        const QString t = item.simplified();
        if (!t.contains(mainTable.trimmed(), Qt::CaseInsensitive))
            continue;
        const qsizetype blank = t.indexOf(QLatin1Char(' '));
        return blank < 0 ? QString() : t.mid(blank + 1).trimmed();
    }
    return QString();
}

void TfrmFormaMaestro::openWithHostCriteria(TClientDataSet* ds)
{
    TSessionContext& s = sessionContext();
    const QString alias = mainTableAlias(ds->commandText(), mainTableOf(ds));
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString sql = qbe().originalSql().isEmpty() ? ds->commandText() : qbe().originalSql();
    sql += (qbe().tag() == 1 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + prefix
        + QStringLiteral("COD_EMPR = ") + s.gStCodiEmpr;
    QString conditions;
    for (const QString& piece : s.gStFiltroInicial.toUpper().split(QStringLiteral("AND"))) {
        if (piece.trimmed().isEmpty())
            continue;
        if (piece.contains(QStringLiteral("UPPER(")))
            conditions += QStringLiteral(" AND UPPER(") + prefix + QString(piece).remove(QStringLiteral("UPPER(")).trimmed();
        else
            conditions += QStringLiteral(" AND ") + prefix + piece.trimmed();
    }
    ds->close();
    ds->setCommandText(sql + QLatin1Char(' ') + conditions);
    ds->open();
    if (ds->isEmpty()) {
        ds->append();
        QString criteria = s.gStFiltroInicial.trimmed();
        if (!criteria.startsWith(QLatin1String("AND"), Qt::CaseInsensitive))
            criteria.prepend(QStringLiteral("AND "));
        bool more = true;
        while (more) {
            QString field, value;
            HallarVariyValor(criteria, more, field, value);
            TField* f = ds->findField(field);
            if (!f)
                continue;
            if (isTextType(f->dataType()))
                f->setAsString(value);
            else
                f->setAsFloat(value.toDouble());
        }
    }
    s.gBoFiltroInicial = false;
}

void TfrmFormaMaestro::HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStVari, QString& pStValo)
{
    const qsizetype first = pCadena.indexOf(QStringLiteral("AND"), 0, Qt::CaseInsensitive);
    QString rest = (first < 0 ? pCadena : pCadena.mid(first + 3)).trimmed();
    QString condition;
    // A following "AND" at position 2 or later (1-based) ends this condition.
    const qsizetype next = rest.indexOf(QStringLiteral("AND"), 1, Qt::CaseInsensitive);
    if (next >= 1) {
        condition = rest.left(next);
        pCadena = rest.mid(next);
    } else {
        condition = rest;
        pCadena.clear();
        pBoCade = false;
    }
    condition.remove(QLatin1Char(' '));
    const qsizetype eq = condition.indexOf(QLatin1Char('='));
    const QString left = eq < 0 ? condition : condition.left(eq);
    const QString right = eq < 0 ? QString() : condition.mid(eq + 1);
    pStVari = removeAll(left.toUpper().trimmed(), {QStringLiteral("UPPER"), QStringLiteral("("), QStringLiteral(")")});
    pStValo = removeAll(right.trimmed(), {QStringLiteral("UPPER"), QStringLiteral("("), QStringLiteral(")"),
                                          QStringLiteral("'")});
}

void TfrmFormaMaestro::cmbEmpresaChange()
{
    TSessionContext& s = sessionContext();
    const QString code = m_cmbEmpresa->codigo().trimmed();
    qbe().setCodEmpr(code);
    m_cdsGnEmpre->close();
    m_cdsGnEmpre->params().paramByName(QStringLiteral("PSM_COD_EMPR")).setValue(QVariant::fromValue(qint16(code.toInt())));
    m_cdsGnEmpre->open();

    if (code != QLatin1String("0")) {
        s.gStCodiEmpr = code;
        m_appTag = code.toInt();
        if (component::tag(m_nav) == 1) {
            TNavButtonSet v = m_nav->visibleButtons();
            v.insert(TNavigateBtn::nbInsert);
            m_nav->setVisibleButtons(v);
            component::setTag(m_nav, 0);
        }
        if (!s.gBoFiltroInicial && qbe().dataset())
            qbe().kquery(QStringLiteral(" AND 1=0"));
        setStatusColors(code != s.gStEmpresaInicial);
    } else {
        m_appTag = 0;
        const bool wasVisible = m_nav->visibleButtons().contains(TNavigateBtn::nbInsert);
        component::setTag(m_nav, wasVisible ? 1 : 0);
        TNavButtonSet v = m_nav->visibleButtons();
        v.remove(TNavigateBtn::nbInsert);
        m_nav->setVisibleButtons(v);
        if (!s.gBoFiltroInicial && qbe().dataset())
            qbe().kquery(qbe().tag() == 1 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    }
    s.gSmEmpresaActual = qint16(m_appTag);
    QVariantList args{QVariant(QVariantList{m_appTag})};
    appServer()->call(QStringLiteral("AsignaEmpresa"), args);
    reloadVexflags();
}

void TfrmFormaMaestro::reloadVexflags()
{
    TSessionContext& s = sessionContext();
    s.gLsVexflags.clear();
    m_cdsTemporal->close();
    m_cdsTemporal->setCommandText(
        QStringLiteral(" SELECT COD_VARI FROM GN_DVEXI \r\n WHERE UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG "));
    m_cdsTemporal->params().paramByName(QStringLiteral("P_COD_PROG")).setValue(s.gStNombProg.trimmed().toUpper());
    m_cdsTemporal->open();
    for (m_cdsTemporal->first(); !m_cdsTemporal->eof(); m_cdsTemporal->next())
        s.gLsVexflags << m_cdsTemporal->fieldByName(QStringLiteral("COD_VARI"))->asString().trimmed().toUpper();
    m_cdsTemporal->close();
    m_items.value(QStringLiteral("MnuIGnVexif"))->setEnabled(!s.gLsVexflags.isEmpty());
}

void TfrmFormaMaestro::setStatusColors(bool otherCompany)
{
    const QColor c = palette().color(otherCompany ? QPalette::ToolTipBase : QPalette::Button);
    for (QWidget* w : std::initializer_list<QWidget*>{m_panel4, m_pd, m_pnlUsuario, m_pnlPrograma, m_pnlEmpresa}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, c);
        w->setPalette(pal);
    }
}

quint32 TfrmFormaMaestro::engineColor(const QString& engine, bool trace)
{
    if (trace)
        return 0x06FFFF;
    if (engine == QLatin1String("ORA"))
        return 0x0000FF;
    if (engine == QLatin1String("MSSQL"))
        return 0xFF0000;
    if (engine == QLatin1String("PG"))
        return 0x008000;
    return TFrmCliAncestro::kClNone;
}

QString TfrmFormaMaestro::infoBdeCaption(const QString& engine, const QString& base, const QString& server,
                                         const QString& protocol)
{
    QString caption = QStringLiteral("    Motor :") + engine;
    if (engine != QLatin1String("ORA"))
        caption += QStringLiteral("  Base :") + base + QStringLiteral("  Servidor : ") + server;
    else
        caption += QStringLiteral("  Base :") + QStringLiteral("  Servidor : ") + base;
    return caption + QStringLiteral("     Protocolo: ") + protocol;
}

void TfrmFormaMaestro::buildInfoBde()
{
    TSessionContext& s = sessionContext();
    const QString engine = var::toString(m_loginAnswer.value(0));
    const QString base = var::toString(m_loginAnswer.value(1));
    const QString server = var::toString(m_loginAnswer.value(2));
    m_infoBde->setText(infoBdeCaption(engine, base, server, s.gStProtocolo));
    s.gStNombreServidor = server;
    s.gStNombreBase = base;
    const quint32 color = engineColor(engine, m_gBoTraza);
    if (color != kClNone) {
        QPalette pal = m_pnlMotor->palette();
        pal.setColor(QPalette::Window, fromSuiteColor(color));
        m_pnlMotor->setPalette(pal);
    }
}

// ---------------------------------------------------------------------------------------
// Dataset guards

void TfrmFormaMaestro::AfterOpenMaestro(TDataSet* dataSet)
{
    // Auto-edit comes back on only for users who may edit.
    m_dtsFrm->setAutoEdit(sessionContext().gPermisos.edit);
    if (dataSet->isEmpty()) {
        m_nav->button(TNavigateBtn::nbEdit)->setEnabled(false);
        m_dtsFrm->setAutoEdit(false);
    }
    m_panel4->setText(QString::number(dataSet->recordCount()));
    if (m_prevAfterOpen)
        m_prevAfterOpen(dataSet);
}

void TfrmFormaMaestro::BeforeDeleteMaestro(TDataSet* dataSet)
{
    if (!sessionContext().gPermisos.remove)
        Abort();
    if (DialogService::instance().messageBox(QApplication::applicationDisplayName(), QStringLiteral("Eliminar Registro ?"),
                                             MsgIcon::Confirmation, MsgButtons::OkCancel)
        != MsgButton::Ok)
        Abort();
    if (m_prevBeforeDelete)
        m_prevBeforeDelete(dataSet);
}

void TfrmFormaMaestro::BeforeEditMaestro(TDataSet* dataSet)
{
    if (!sessionContext().gPermisos.edit)
        Abort();
    if (m_prevBeforeEdit)
        m_prevBeforeEdit(dataSet);
}

void TfrmFormaMaestro::BeforeInsertMaestro(TDataSet* dataSet)
{
    if (!sessionContext().gPermisos.insert)
        Abort();
    if (m_prevBeforeInsert)
        m_prevBeforeInsert(dataSet);
}

void TfrmFormaMaestro::registrarBeforePost(TDataSet* dataSet)
{
    if (!dataSet)
        return;
    for (const auto& e : m_listaBeforePost) {
        if (e.dataSet == dataSet)
            return;
    }
    m_listaBeforePost.append({dataSet, dataSet->BeforePost});
    dataSet->BeforePost = [this](TDataSet* d) { BeforePostMaestro(d); };
}

void TfrmFormaMaestro::BeforePostMaestro(TDataSet* dataSet)
{
    for (const auto& e : m_listaBeforePost) {
        if (e.dataSet != dataSet)
            continue;
        if (TField* f = dataSet->findField(QStringLiteral("ACT_HORA")))
            f->setAsDateTime(var::toDateTime(serverDateTime()));
        if (e.previous)
            e.previous(dataSet);
        return;
    }
}

void TfrmFormaMaestro::dtsFrmDataChange()
{
    TDataSet* ds = m_dtsFrm->dataSet();
    if (!ds || !m_nav)
        return;
    m_dtsFrm->setAutoEdit(sessionContext().gPermisos.edit);
    if (ds->active() && ds->isEmpty()) {
        m_nav->button(TNavigateBtn::nbEdit)->setEnabled(false);
        m_dtsFrm->setAutoEdit(false);
    }
}

// ---------------------------------------------------------------------------------------
// Errors, hints and views

void TfrmFormaMaestro::AppException(const std::exception* error)
{
    if (dynamic_cast<const EAbort*>(error))
        return;
    if (THwErrorLibrary::isOutOfMemory(error))
        throw EOutOfMemory(QString::fromUtf8(error->what()));
    const auto* ex = dynamic_cast<const Exception*>(error);
    const QString className = ex ? QString::fromLatin1(ex->className()) : QStringLiteral("Exception");
    const QString message = ex ? ex->message() : (error ? QString::fromUtf8(error->what()) : QString());
    mostrarError(THwErrorLibrary::kindOf(error), className, message);
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TfrmFormaMaestro::mostrarError(const QString& kind, const QString& className, const QString& message)
{
    const TSessionContext& s = sessionContext();
    m_hwError.pgnMostrarError(this, notasFormTitle(), kind, className, message, s.gStNombProg, s.gStCodiUsua);
}

void TfrmFormaMaestro::ObjectMouseEnter(const QString& hint)
{
    if (!hint.isEmpty())
        m_pd->setText(hint);
}

void TfrmFormaMaestro::ObjectMouseLeave()
{
    m_pd->setText(idleHint());
}

void TfrmFormaMaestro::SpeedButton1Click()
{
    m_grid->setFocusPolicy(m_grid->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus : Qt::NoFocus);
    if (m_scroll->isVisible()) {
        m_scroll->hide();
        m_grid->show();
        m_grid->setFocus();
    } else {
        m_scroll->show();
        m_scroll->raise();
        m_scroll->setFocus();
    }
}

void TfrmFormaMaestro::Tabla1Click()
{
    m_scroll->setVisible(!m_scroll->isVisible());
}

// ---------------------------------------------------------------------------------------
// Host calls and closing

void TfrmFormaMaestro::CambiarTamano(int alto, int ancho)
{
    setMaximumSize(ancho - 2, alto - 9);
}

void TfrmFormaMaestro::CambiarAltura(int alto)
{
    setMaximumHeight(alto - 18);
}

int TfrmFormaMaestro::ExecRemoteFunction(const QString& functionName, const QVariant& pDataIn, QVariant& pDataOut,
                                         QString& pStError)
{
    AppServerPtr server;
    try {
        server = appServer();
    } catch (const Exception& e) {
        pDataOut = QVariantList();
        pStError = remoteErrorMessage(functionName, e.message());
        return 1;
    }
    return TFrmCliAncestro::ExecRemoteFunction(*server, functionName, pDataIn, pDataOut, pStError);
}

void TfrmFormaMaestro::FormClose()
{
    m_grid->askSaveColors();
    try {
        QVariantList args{sessionContext().gStNombProg};
        if (m_accessGranted && m_dcom->connected())
            m_dcom->appServer()->call(QStringLiteral("ActualizarSalidas"), args);
    } catch (...) {
        // Leaving the program never fails on the server's bookkeeping.
    }
}

void TfrmFormaMaestro::closeEvent(QCloseEvent* event)
{
    FormClose();
    TFrmCliAncestro::closeEvent(event);
}

// ---------------------------------------------------------------------------------------
// Connection, query-by-example state and notes title

SDCOMConnection* TfrmFormaMaestro::DCOMCnction() const
{
    return m_dcom;
}

AppServerPtr TfrmFormaMaestro::appServer() const
{
    return m_dcom->appServer();
}

TQbeQuery& TfrmFormaMaestro::qbe()
{
    return m_dbQbe1->query();
}

int TfrmFormaMaestro::qbeTag() const
{
    return m_dbQbe1->tag();
}

QString TfrmFormaMaestro::notasFormTitle() const
{
    return m_notas->tituloForma();
}

void TfrmFormaMaestro::setNotasFormTitle(const QString& title)
{
    m_notas->setTituloForma(title);
}

TClientDataSet* TfrmFormaMaestro::requireMainDataSet() const
{
    TClientDataSet* ds = mainDataSet();
    if (!ds)
        throw Exception(QStringLiteral("Debe asignar el dataset principal del programa"));
    return ds;
}

QVariant TfrmFormaMaestro::serverDateTime()
{
    QVariantList args;
    return appServer()->call(QStringLiteral("BuscarFechaServidor"), args);
}

// ---------------------------------------------------------------------------------------
// Record commands

void TfrmFormaMaestro::SpeedButton2Click()
{
    TClientDataSet* ds = requireMainDataSet();
    TSessionContext& s = sessionContext();
    QVariantList buffer;
    buffer.reserve(ds->fields().size());
    for (const TField* f : ds->fields())
        buffer << f->value();
    s.gVaRegistroCopiado = buffer;
    s.gBoCopyPaste = true;
}

void TfrmFormaMaestro::SpeedButton4Click()
{
    TClientDataSet* ds = requireMainDataSet();
    const TSessionContext& s = sessionContext();
    if (ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert)
        ds->cancel();
    ds->insert();
    const QVariantList buffer = s.gVaRegistroCopiado;
    const QVector<TField*> fields = ds->fields();
    for (int i = 0; i < fields.size(); ++i) {
        TField* f = fields[i];
        const QString name = f->fieldName().trimmed().toUpper();
        try {
            if (name == QLatin1String("ACT_USUA"))
                f->setAsString(s.gStCodiUsua);
            else if (name == QLatin1String("ACT_HORA"))
                f->setAsDateTime(var::toDateTime(serverDateTime()));
            else if (name == QLatin1String("ACT_ESTA"))
                f->setAsString(QStringLiteral("A"));
            else if (i < buffer.size() && buffer[i].isValid())
                f->setValue(buffer[i]);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            // A field that refuses its value stays empty; the others are still filled.
        }
    }
}

void TfrmFormaMaestro::SpbCortarClick()
{
    TClientDataSet* ds = requireMainDataSet();
    TSessionContext& s = sessionContext();
    ds->edit();
    QVariantList buffer;
    for (TField* f : ds->fields()) {
        buffer << f->value();
        try {
            f->setValue(var::null());
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            // Read-only and calculated fields keep their value.
        }
    }
    s.gVaRegistroCopiado = buffer;
    QWidget* focused = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focused))
        line->cut();
    else if (auto* text = qobject_cast<QTextEdit*>(focused))
        text->cut();
}

// ---------------------------------------------------------------------------------------
// Grid in front, keys and modal dialogs

void TfrmFormaMaestro::DBQbe1Click()
{
    m_grid->setFocusPolicy(m_grid->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus : Qt::NoFocus);
    m_scroll->hide();
    m_grid->show();
    m_grid->setFocus();
    m_grid->refresh();
}

bool TfrmFormaMaestro::FormKeyPress(QObject* receiver, int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
        return false;
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w || !isAncestorOf(w) || w->window() != window())
        return false;
    // Inside a grid the key moves between its cells.
    for (QWidget* p = w; p && p != this; p = p->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(p))
            return false;
    }
    const bool forward = key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
    focusNextPrevChild(forward);
    return true;
}

void TfrmFormaMaestro::ApplicationEventsModalBegin(QWidget* modal)
{
    if (m_modalDepth++ > 0)
        return;
    // A window opened by a control of the form (the notes window by its button) is a child
    // of that control: disabling the control would disable the window too.
    QSet<QWidget*> holders;
    for (QWidget* p = modal ? modal->parentWidget() : nullptr; p && p != this; p = p->parentWidget())
        holders << p;
    QList<QWidget*> targets;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow())
            targets << w;
    }
    for (TDBGrid* g : findChildren<TDBGrid*>())
        targets << g;
    for (QWidget* w : targets) {
        // Controls disabled on purpose stay so afterwards.
        if (w->testAttribute(Qt::WA_ForceDisabled) || holders.contains(w))
            continue;
        w->setEnabled(false);
        m_modalDisabled << w;
    }
}

void TfrmFormaMaestro::ApplicationEventsModalEnd()
{
    if (m_modalDepth == 0 || --m_modalDepth > 0)
        return;
    for (qsizetype i = m_modalDisabled.size() - 1; i >= 0; --i) {
        if (m_modalDisabled[i])
            m_modalDisabled[i]->setEnabled(true);
    }
    m_modalDisabled.clear();
}

bool TfrmFormaMaestro::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((watched == m_edtFecIfil || watched == m_edtFecFfil) && !key->text().isEmpty()
            && !acceptsDateKey(key->text().at(0)))
            return true;
        if (FormKeyPress(watched, key->key(), key->modifiers()))
            return true;
        break;
    }
    case QEvent::FocusOut:
        if (watched == m_edtFecIfil || watched == m_edtFecFfil) {
            auto* edit = static_cast<QLineEdit*>(watched);
            UiErrors::guard([this, edit] { EdtFecFiltExit(edit); });
        }
        break;
    case QEvent::Show:
    case QEvent::Hide: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow() || !w->isModal() || w == window())
            break;
        QPointer<QWidget> p(w);
        if (event->type() == QEvent::Show && !m_openModals.contains(p)) {
            m_openModals << p;
            ApplicationEventsModalBegin(w);
        } else if (event->type() == QEvent::Hide && m_openModals.removeAll(p) > 0) {
            ApplicationEventsModalEnd();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched->objectName() == QLatin1String("ImgTarvel") && isAncestorOf(qobject_cast<QWidget*>(watched)))
            UiErrors::guard([this] { AcercadeTarveL1Click(); });
        break;
    default:
        break;
    }
    return TFrmCliAncestro::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Quick filter from the saved queries

QString TfrmFormaMaestro::savedQueryFolder() const
{
    return QbeSavedQueries(QStringLiteral("T") + objectName()).folder();
}

void TfrmFormaMaestro::TBtnFiltroClick()
{
    m_ppFiltro->clear();
    m_filterFolder = savedQueryFolder();
    const QDir dir(m_filterFolder);
    if (!dir.exists())
        return;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QString file = fi.fileName();
        if (!file.endsWith(QbeSavedQueries::kExtension, Qt::CaseInsensitive))
            continue;
        QAction* item = m_ppFiltro->addAction(file.left(file.size() - 4));
        connect(item, &QAction::triggered, this, [this, item] { UiErrors::guard([this, item] { MyPopupHandler(item->text()); }); });
    }
}

void TfrmFormaMaestro::runFilter(TClientDataSet* ds, const QString& commandText)
{
    ds->close();
    ds->setCommandText(commandText);
    ds->open();
    if (ds->AfterScroll)
        ds->AfterScroll(ds);
}

void TfrmFormaMaestro::MyPopupHandler(const QString& caption)
{
    TClientDataSet* ds = requireMainDataSet();
    ds->close();
    QString name = caption;
    const qsizetype amp = name.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        name.remove(amp, 1);
    const QbeSavedQueries saved(QStringLiteral("T") + objectName());
    const TIniFile file(saved.fileName(QbeSavedQueries::checkedName(name)));
    const QString statement = qbe().originalSql().isEmpty() ? ds->commandText() : qbe().originalSql();
    const QString alias = mainTableAlias(statement, mainTableOf(ds));
    const MasterFilterSql::Base base = MasterFilterSql::base(statement, alias, m_appTag);
    const QString conditions = MasterFilterSql::savedQueryConditions(file, *ds, alias, m_appTag);
    runFilter(ds, MasterFilterSql::compose(base, conditions, MasterFilterSql::savedQueryOrder(file)));
    m_grid->setFocus();
}

// ---------------------------------------------------------------------------------------
// Audit-date filter

void TfrmFormaMaestro::buildDateFilter()
{
    if (m_edtFecIfil)
        return;
    m_edtFecIfil = new QLineEdit(m_pnlFecFilt);
    m_edtFecIfil->setObjectName(QStringLiteral("EdtFecIfil"));
    m_edtFecIfil->setGeometry(2, 2, 87, 22);
    m_edtFecFfil = new QLineEdit(m_pnlFecFilt);
    m_edtFecFfil->setObjectName(QStringLiteral("EdtFecFfil"));
    m_edtFecFfil->setGeometry(92, 2, 87, 22);
    for (QLineEdit* e : {m_edtFecIfil, m_edtFecFfil})
        e->setMaxLength(10);
    m_spFecFiltr = new TSpeedButton(m_pnlFecFilt);
    m_spFecFiltr->setObjectName(QStringLiteral("SpFecFiltr"));
    m_spFecFiltr->setGeometry(182, 2, 23, 22);
    m_spFecFiltr->OnClick = [this] { UiErrors::guard([this] { SpFecFiltrClick(); }); };
}

bool TfrmFormaMaestro::acceptsDateKey(QChar key)
{
    QString separators = FormatSettings::current().dateFormat;
    separators.remove(QRegularExpression(QStringLiteral("[dMyhmsz]")));
    return key == QChar(7) || key == QChar(8) || key == QChar(9) || key == QChar(13) || key.isDigit()
        || (!separators.isEmpty() && key == separators.at(0));
}

void TfrmFormaMaestro::SpFiltroFechaClick()
{
    buildDateFilter();
    const QString today = Clock::today().toString(FormatSettings::current().dateFormat);
    for (QWidget* w : std::initializer_list<QWidget*>{m_edtFecIfil, m_edtFecFfil, m_spFecFiltr})
        w->setEnabled(true);
    m_edtFecIfil->setText(today);
    m_edtFecFfil->setText(today);
    m_spFecFiltr->loadGlyph(QStringLiteral("FECHA1"), 2);
    m_pnlFecFilt->setParent(m_pnlPrincipal);
    m_pnlFecFilt->move(456, 0);
    m_pnlFecFilt->show();
    m_pnlFecFilt->raise();
}

void TfrmFormaMaestro::EdtFecFiltExit(QLineEdit* edit)
{
    if (!edit || !edit->isVisible())
        return;
    if (QDate::fromString(edit->text().trimmed(), FormatSettings::current().dateFormat).isValid())
        return;
    edit->setFocus();
    throw Exception(S("Formato de Fecha no Válido"));
}

void TfrmFormaMaestro::closeDateFilter()
{
    m_pnlFecFilt->hide();
    m_pnlFecFilt->setParent(m_pnlFiltQbe);
    m_pnlFiltQbe->layout()->addWidget(m_pnlFecFilt);
    m_pnlFecFilt->hide();
}

void TfrmFormaMaestro::SpFecFiltrClick()
{
    const QString format = FormatSettings::current().dateFormat;
    const QDate start = QDate::fromString(m_edtFecIfil->text().trimmed(), format);
    if (!start.isValid()) {
        m_edtFecIfil->setFocus();
        throw Exception(S("Formato de Fecha no válido"));
    }
    const QDate end = QDate::fromString(m_edtFecFfil->text().trimmed(), format);
    if (!end.isValid()) {
        m_pnlFecFilt->setFocus();
        throw Exception(S("Formato de Fecha no válido"));
    }
    if (end < start)
        throw Exception(QStringLiteral("Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final"));

    TClientDataSet* ds = requireMainDataSet();
    const QString statement = qbe().originalSql().isEmpty() ? ds->commandText() : qbe().originalSql();
    const QString alias = mainTableAlias(statement, mainTableOf(ds));
    const MasterFilterSql::Base base = MasterFilterSql::base(statement, alias, m_appTag);
    // The program's own parameters survive the new statement, by name.
    QList<TParam> kept;
    if (base.keepsWhere) {
        for (int i = 0; i < ds->params().count(); ++i)
            kept << ds->params()[i];
    }
    ds->close();
    ds->setCommandText(MasterFilterSql::compose(base, MasterFilterSql::auditDateConditions(alias),
                                                MasterFilterSql::auditDateOrder(alias)));
    TParams& params = ds->params();
    for (const TParam& p : kept) {
        if (TParam* target = params.findParam(p.name())) {
            target->setDataType(p.dataType());
            target->setValue(p.value());
        }
    }
    TParam& from = params.paramByName(QStringLiteral("PDT_ACT_HORA_INIC"));
    from.setDataType(FieldType::DateTime);
    from.setValue(QDateTime(start, QTime(0, 0)));
    TParam& to = params.paramByName(QStringLiteral("PDT_ACT_HORA_FINA"));
    to.setDataType(FieldType::DateTime);
    to.setValue(QDateTime(end.addDays(1), QTime(0, 0)));
    TParam& company = params.paramByName(QStringLiteral("P_COD_EMPR"));
    company.setDataType(FieldType::Smallint);
    company.setValue(QVariant::fromValue(qint16(m_appTag)));
    ds->open();
    if (ds->AfterScroll)
        ds->AfterScroll(ds);
    closeDateFilter();
}

// ---------------------------------------------------------------------------------------
// Help, about box and calculator

QString TfrmFormaMaestro::helpErrorPage()
{
    return SuitePaths::toLocal(QStringLiteral("c:\\tarvel\\kdblocal\\errayuda.html"));
}

void TfrmFormaMaestro::MostrarAyuda()
{
    const TIniFile ini(QStringLiteral("c:\\Tarvel\\Version\\help.ini"));
    const QString server = ini.readString(QStringLiteral("AYUDAS"), QStringLiteral("ServidorWeb"), QStringLiteral("ERROR"));
    const QString folder = server == QLatin1String("ERROR") ? QStringLiteral("C:\\TarveL\\Ayuda")
                                                            : server + QStringLiteral("\\Ayudas");
    m_cdsTemporal->close();
    m_cdsTemporal->setCommandText(
        QStringLiteral(" select * from gn_progr  where upper (cod_prog) = upper(:P_COD_PROG) "));
    m_cdsTemporal->params().paramByName(QStringLiteral("P_COD_PROG")).setValue(sessionContext().gStNombProg);
    m_cdsTemporal->open();
    const TField* rtf = m_cdsTemporal->findField(QStringLiteral("rtf_help"));
    const QString helpFile = rtf && !m_cdsTemporal->isEmpty() ? rtf->asString().trimmed() : QString();
    m_cdsTemporal->close();
    if (!helpFile.isEmpty()) {
        // The name comes from the database: it must stay inside the help folder.
        const QString path = SuitePaths::resolveUnder(SuitePaths::toLocal(folder), helpFile);
        if (!Shell::instance().openDocument(path))
            DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                                 QStringLiteral("No fue posible abrir el archivo de ayuda ") + path,
                                                 MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    const QString page = helpErrorPage();
    QDir().mkpath(QFileInfo(page).absolutePath());
    QSaveFile out(page);
    if (!out.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("No fue posible escribir ") + page);
    const QString html = QStringLiteral("<html>\n<head>\n<title>") + idleHint()
        + QStringLiteral("</title>\n</head>\n<body bgcolor=\"#cbdbea\">\n"
                         "<p><font face=\"Arial\" size=\"3\"><b>No fue posible localizar el archivo de ayuda "
                         "seleccionado</b></font></p>\n<p><font face=\"Arial\" size=\"2\"></font></p>\n</body>\n</html>\n");
    out.write(html.toUtf8());
    if (!out.commit())
        throw EInOutError(QStringLiteral("No fue posible escribir ") + page);
}

void TfrmFormaMaestro::AcercadeTarveL1Click()
{
    const TSessionContext& s = sessionContext();
    TFrmGnAcerc about(this);
    about.pGnAcercade(notasFormTitle(), s.gStNombProg, m_gStSvrVersion, m_gStSvrDate, s.gStVersionCliente,
                      s.gStFechaCliente);
    ModalRunner::run(&about);
}

QStringList TfrmFormaMaestro::calculatorPrograms()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
            QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

void TfrmFormaMaestro::zzz1Click()
{
    for (const QString& program : calculatorPrograms()) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty() && Shell::instance().runProgram(path, {}))
            return;
    }
    DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                         QStringLiteral("No hay una calculadora instalada en este equipo."),
                                         MsgIcon::Information, MsgButtons::Ok);
}

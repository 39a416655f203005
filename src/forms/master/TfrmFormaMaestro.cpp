#include "forms/master/TfrmFormaMaestro.h"

#include "audit/TKDatasetLog.h"
#include "audit/TKDatasetLogList.h"
#include "data/SClientDataSet.h"
#include "forms/master/MasterGlobals.h"
#include "forms/master/SessionHandOff.h"
#include "forms/master/TKDatasetToExportList.h"
#include "forms/master/TKListComponents.h"
#include "host/session/THwErrorLibrary.h"
#include "host/session/TSessionContext.h"
#include "platform/core/Exception.h"
#include "platform/core/DialogService.h"
#include "platform/core/Variant.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TDBNavigator.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/TDBText.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "translation/TKLngDefi.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollArea>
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

TfrmFormaMaestro::TfrmFormaMaestro(AppServerPtr server, QWidget* parent)
    : TFrmCliAncestro(parent), m_server(std::move(server))
{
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
}

TfrmFormaMaestro::~TfrmFormaMaestro()
{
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
        ds->setRemoteServer(m_server);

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
    b->OnMouseEnter = [this, b] { ObjectMouseEnter(b->hint()); };
    b->OnMouseLeave = [this] { ObjectMouseLeave(); };
    m_buttons.insert(name, b);
    return b;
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
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpeedButton2"), QStringLiteral("copiar"), QStringLiteral("Copiar Registro")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpeedButton4"), QStringLiteral("pegar"), QStringLiteral("Pegar Registro")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("spbReporte"), QStringLiteral("imprimir"), QStringLiteral("Imprimir Reporte")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("spbPreview"), QStringLiteral("preview"), S("Presentación Preliminar")));

    m_nav = new TDBNavigator(pnlMenu);
    m_nav->setObjectName(QStringLiteral("KNvgdrFrm"));
    m_nav->setFixedSize(252, 28);
    m_nav->setFlat(true);
    m_nav->setDataSource(m_dtsFrm);
    m_nav->setVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast,
                              TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit,
                              TNavigateBtn::nbPost, TNavigateBtn::nbCancel});
    m_nav->loadGlyphs(QStringLiteral("dbn_"));
    row1->addWidget(m_nav);

    // The query-by-example button's place; the button comes with the dialog.
    auto* qbePlace = new QWidget(pnlMenu);
    qbePlace->setObjectName(QStringLiteral("DBQbe1Place"));
    qbePlace->setFixedSize(28, 28);
    row1->addWidget(qbePlace);
    auto* formaTabla = addToolButton(pnlMenu, QStringLiteral("SpeedButton1"), QStringLiteral("formatabla"), QStringLiteral("Forma / Tabla"));
    formaTabla->OnClick = [this] { UiErrors::guard([this] { SpeedButton1Click(); }); };
    row1->addWidget(formaTabla);
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpdBttnGraph"), QStringLiteral("graficas"), S("Cubo / Gráficas")));
    // The notes button's place.
    auto* notesPlace = new QWidget(pnlMenu);
    notesPlace->setObjectName(QStringLiteral("NotasTarvelPlace"));
    notesPlace->setFixedSize(28, 28);
    row1->addWidget(notesPlace);
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpdBttnReportes"), QStringLiteral("reportes"), S("Reportes Dinámicos")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpBAyuda"), QStringLiteral("word"), S("Combinación con Word")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("SpExportaExcel"), QStringLiteral("excel"), QStringLiteral("Exportar Excel")));
    row1->addWidget(addToolButton(pnlMenu, QStringLiteral("spAccessExport"), QStringLiteral("TKAccessExport"), QStringLiteral("Exportar MS Access")));
    row1->addStretch(1);
    for (const char* name : {"SpdBttnCorreo", "SpeedButton2", "SpeedButton4", "SpdBttnGraph", "SpdBttnReportes",
                             "SpBAyuda", "SpExportaExcel", "spAccessExport"})
        disablePending(m_buttons.value(QString::fromLatin1(name)));

    m_cmbEmpresa = new QComboBox(pnlMenu);
    m_cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    m_cmbEmpresa->setFixedWidth(400);
    QFont bold = m_cmbEmpresa->font();
    bold.setBold(true);
    m_cmbEmpresa->setFont(bold);
    QPalette cp = m_cmbEmpresa->palette();
    cp.setColor(QPalette::Text, QColor(0, 0, 128));
    cp.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    cp.setColor(QPalette::Base, cp.color(QPalette::ToolTipBase));
    cp.setColor(QPalette::Button, cp.color(QPalette::ToolTipBase));
    m_cmbEmpresa->setPalette(cp);
    connect(m_cmbEmpresa, &QComboBox::activated, this, [this] { UiErrors::guard([this] { cmbEmpresaChange(); }); });
    row2->addWidget(m_cmbEmpresa);

    auto* pnlFiltQbe = new QWidget(pnlMenu);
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
    disablePending(m_btnFiltro);
    filtLayout->addWidget(m_btnFiltro);
    auto* spFiltroFecha = addToolButton(pnlFiltQbe, QStringLiteral("SpFiltroFecha"), QStringLiteral("FECHA1"),
                                        QStringLiteral("Seleccionar X Fecha Auditoria"));
    disablePending(spFiltroFecha);
    filtLayout->addWidget(spFiltroFecha);
    // The audit-date filter's panel, with the place of its date pickers.
    auto* pnlFecFilt = new QWidget(pnlFiltQbe);
    pnlFecFilt->setObjectName(QStringLiteral("PnlFecFilt"));
    pnlFecFilt->hide();
    filtLayout->addWidget(pnlFecFilt);
    row2->addWidget(pnlFiltQbe);
    for (const char* name : {"SBReglas", "SBReglasInactivo"}) {
        auto* b = addToolButton(pnlMenu, QString::fromLatin1(name), QString(), QString());
        b->hide();
    }
    row2->addStretch(1);

    // Grid and record view in the same place.
    auto* pnlPrincipal = new QWidget(this);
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
    m_grid = new TDBGrid(pnlGrd);
    m_grid->setObjectName(QStringLiteral("DBGFrm"));
    m_grid->setDataSource(m_dtsFrm);
    m_ppGrilla = new QMenu(this);
    m_ppGrilla->setObjectName(QStringLiteral("PpMGrilla"));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { if (!m_ppGrilla->isEmpty()) m_ppGrilla->popup(m_grid->mapToGlobal(p)); });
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
    addMenuItem(edicion, QStringLiteral("Cortar1"), QStringLiteral("Cortar Registro"))->setVisible(false);
    disablePending(addMenuItem(edicion, QStringLiteral("Copiar1"), QStringLiteral("Copiar Registro")));
    disablePending(addMenuItem(edicion, QStringLiteral("Pegar1"), QStringLiteral("Pegar Registro")));
    disablePending(addMenuItem(edicion, QStringLiteral("QBE1"), QStringLiteral("QBE")));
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
    disablePending(addMenuItem(m_mnuAyuda, QStringLiteral("Ayuda1"), QStringLiteral("Ayuda")));
    disablePending(addMenuItem(m_mnuAyuda, QStringLiteral("zzz1"), QStringLiteral("Calculadora")));
    disablePending(addMenuItem(m_mnuAyuda, QStringLiteral("AcercadeTarveL1"), QStringLiteral("Acerca de TarveL")));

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
    QApplication::setApplicationDisplayName(m_notasFormTitle);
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
    if (!m_server)
        throw Exception(QStringLiteral("No hay conexión con el servidor de aplicaciones"));
    if (s.gStProtocolo.trimmed().toUpper() != QLatin1String("DCOM")) {
        QVariantList args{s.gStProtocolo, s.gStServidorApp};
        m_server->call(QStringLiteral("Set_Appserver"), args);
    }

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
        m_gridColorsChanged = false;
        applyDateFormat();
        firstData();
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
    for (int i = 0; i < kNavigateBtnCount; ++i) {
        TSpeedButton* b = m_nav->button(TNavigateBtn(i));
        b->OnMouseEnter = [this, b] { ObjectMouseEnter(b->hint()); };
        b->OnMouseLeave = [this] { ObjectMouseLeave(); };
    }
}

void TfrmFormaMaestro::decorateComponents()
{
    m_nav->setFixedHeight(28);
    if (m_nav->hints().isEmpty()) {
        m_nav->setHints({QStringLiteral("Primer Registro"), QStringLiteral("Anterior"), QStringLiteral("Siguiente"),
                         S("Último Registro"), QStringLiteral("Insertar"), QStringLiteral("Borrar"),
                         QStringLiteral("Editar"), QStringLiteral("Aplicar"), QStringLiteral("Cancelar"),
                         QStringLiteral("Refrescar"), QStringLiteral("Aplicar Cambios"),
                         QStringLiteral("Cancelar Cambios")});
    }
}

void TfrmFormaMaestro::setUpUserAndConnection()
{
    TSessionContext& s = sessionContext();
    QStringList fieldNames;
    // The names come from the dataset's persistent fields (or its field definitions):
    // before the login nothing has run yet.
    if (TClientDataSet* ds = m_qbe.dataset()) {
        for (const TField* f : ds->fields())
            fieldNames << f->fieldName();
        for (const FieldDef& d : ds->fieldDefs())
            fieldNames << d.name;
    }
    s.setUpUser(fieldNames);
    m_pnlUsuario->setText(s.gStUsuarioWindows + QLatin1Char(':') + s.gStCodiUsua);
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
    TClientDataSet* ds = m_qbe.dataset();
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
    const QVariant rc = m_server->call(QStringLiteral("ProgramLogin"), args);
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
            DialogService::instance().messageBox(m_notasFormTitle,
                                                 QStringLiteral("TarveL\r") + var::toString(m_loginAnswer.value(3)),
                                                 MsgIcon::Error, MsgButtons::Ok);
        } catch (const Exception&) {
            DialogService::instance().messageBox(
                m_notasFormTitle, QStringLiteral("TarveL\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!"),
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
    for (const char* name : {"spbReporte", "spbPreview", "SpdBttnGraph", "SpdBttnReportes", "SpBAyuda",
                             "SpExportaExcel", "spAccessExport"})
        setItemEnabled(m_buttons.value(QString::fromLatin1(name)), p.print);
    setItemEnabled(m_items.value(QStringLiteral("Imprimir3")), p.print);
    setItemEnabled(m_items.value(QStringLiteral("Imprimir1")), p.print);

    // Navigators of the record view (effect 4).
    for (TDBNavigator* nav : m_scroll->findChildren<TDBNavigator*>()) {
        if (nav->metaObject() != &TDBNavigator::staticMetaObject)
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
}

void TfrmFormaMaestro::fillCompanies()
{
    TSessionContext& s = sessionContext();
    const QStringList codes = var::toString(m_loginAnswer.value(7)).split(QLatin1Char(','));
    const QStringList names = var::toString(m_loginAnswer.value(8)).split(QLatin1Char(','));
    m_cmbEmpresa->clear();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString code = codes[i].trimmed();
        if (code.isEmpty())
            continue;
        m_cmbEmpresa->addItem(names.value(i).trimmed(), code);
    }
    int index = m_cmbEmpresa->findData(s.gStCodiEmpr.trimmed());
    if (index < 0)
        index = m_cmbEmpresa->count() > 0 ? 0 : -1;
    m_cmbEmpresa->setCurrentIndex(index);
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
        m_qbe.setFormatoFecha(format);
    }
    if (clientDate.isValid())
        s.gStFechaCliente = clientDate.toString(fs.dateFormat);
}

void TfrmFormaMaestro::firstData()
{
    TSessionContext& s = sessionContext();
    TClientDataSet* ds = m_qbe.dataset();
    if (ds) {
        m_qbe.setTag(QRegularExpression(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption)
                             .match(ds->commandText())
                             .hasMatch()
                         ? 1
                         : 0);
        m_qbe.inicializar(s.gBoUsuaAudi);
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
    QString sql = m_qbe.originalSql().isEmpty() ? ds->commandText() : m_qbe.originalSql();
    sql += (m_qbe.tag() == 1 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + prefix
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
    const QString code = m_cmbEmpresa->currentData().toString().trimmed();
    m_qbe.setCodEmpr(code);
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
        if (!s.gBoFiltroInicial && m_qbe.dataset())
            m_qbe.kquery(QStringLiteral(" AND 1=0"));
        setStatusColors(code != s.gStEmpresaInicial);
    } else {
        m_appTag = 0;
        const bool wasVisible = m_nav->visibleButtons().contains(TNavigateBtn::nbInsert);
        component::setTag(m_nav, wasVisible ? 1 : 0);
        TNavButtonSet v = m_nav->visibleButtons();
        v.remove(TNavigateBtn::nbInsert);
        m_nav->setVisibleButtons(v);
        if (!s.gBoFiltroInicial && m_qbe.dataset())
            m_qbe.kquery(m_qbe.tag() == 1 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    }
    s.gSmEmpresaActual = qint16(m_appTag);
    QVariantList args{QVariant(QVariantList{m_appTag})};
    m_server->call(QStringLiteral("AsignaEmpresa"), args);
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
        if (TField* f = dataSet->findField(QStringLiteral("ACT_HORA"))) {
            QVariantList args;
            f->setAsDateTime(var::toDateTime(m_server->call(QStringLiteral("BuscarFechaServidor"), args)));
        }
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
    m_hwError.pgnMostrarError(this, m_notasFormTitle, kind, className, message, s.gStNombProg, s.gStCodiUsua);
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
    if (!m_server) {
        pDataOut = QVariantList();
        pStError = remoteErrorMessage(functionName, QStringLiteral("No hay conexión con el servidor de aplicaciones"));
        return 1;
    }
    return TFrmCliAncestro::ExecRemoteFunction(*m_server, functionName, pDataIn, pDataOut, pStError);
}

void TfrmFormaMaestro::FormClose()
{
    try {
        QVariantList args{sessionContext().gStNombProg};
        if (m_server && m_accessGranted)
            m_server->call(QStringLiteral("ActualizarSalidas"), args);
    } catch (...) {
        // Leaving the program never fails on the server's bookkeeping.
    }
}

void TfrmFormaMaestro::closeEvent(QCloseEvent* event)
{
    FormClose();
    TFrmCliAncestro::closeEvent(event);
}

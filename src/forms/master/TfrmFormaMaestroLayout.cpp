// The master form's layout and menus, top to bottom: the tool bar rows beside the product
// picture, the grid and the record view in one place, the audit stamp of the row and the
// status line. Features add their items into the places named here (MasterFormHost).
#include "forms/master/TfrmFormaMaestro.h"

#include "components/TKNavegador.h"
#include "components/TKsCmbCodigo.h"
#include "components/TTarvelDBgrid.h"
#include "audit/TKDatasetLog.h"
#include "audit/TKDatasetLogList.h"
#include "forms/master/MasterFeatureHost.h"
#include "forms/master/MasterGlobals.h"
#include "forms/master/TKListComponents.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/TDBText.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "session/TSessionContext.h"
#include "translation/TKLngDefi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Runs at run time and gives a string with its own copy of the text. It serves the captions with
// accents ("Correo Electrónico"); the plain ones use QStringLiteral.
QString S(const char* text) { return QString::fromUtf8(text); }

// Gives a bare sunken label owned by the parent. The caller still has to put it into a layout and
// set its width and text, as buildStatusLine does.
QLabel* statusPanel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAutoFillBackground(true);
    return l;
}

} // namespace

// Appends at the right end of the named row, so the order of the calls is the order of the buttons
// on the screen. The bar argument is the name under which buildToolBar registered the row as a
// place, not a widget.
TSpeedButton* TfrmFormaMaestro::addToolButton(const char* bar, const QString& name, const QString& glyph,
                                              const QString& hint)
{
    return m_features->addToolButton(name, glyph, hint, ItemPlace::atEnd(QString::fromLatin1(bar)));
}

// The menu is passed on by its object name, not by its pointer: it must have been named and
// registered with addPlace before the first item is added, which the lambdas in buildMenus take
// care of.
QAction* TfrmFormaMaestro::addMenuItem(QMenu* menu, const QString& name, const QString& caption)
{
    return m_features->addMenuItem(name, caption, ItemPlace::atEnd(menu->objectName()));
}

// Creates the widgets that the rest of the start-up relies on. m_features and the data sources
// must exist before, since the rows register places and bind controls here; buildMenus can run
// only afterwards, because it fills the menu bar made here.
void TfrmFormaMaestro::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The window keeps the size it is given (its design size on its own, the host's place
    // when docked): the tool bar rows need more than the course form's 784 pixels and are
    // clipped, as in the suite, instead of widening the window.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("MMnFrm"));
    root->setMenuBar(m_menu);

    root->addWidget(buildToolBar());
    // The one row with a stretch factor. The tool bar (65), the audit stamp (38) and the status
    // line (22) have fixed heights, 125 pixels together, so the height left below the menu bar
    // goes to the grid and the record view.
    root->addWidget(buildGridAndRecordView(), 1);
    root->addWidget(buildAuditStamp());
    root->addWidget(buildStatusLine());
}

// Splits the bar into the command rows on the left and the product picture on the right. Both rows
// are registered as places under their MasterFormHost names, so that this class and the features
// add buttons by the same route.
QWidget* TfrmFormaMaestro::buildToolBar()
{
    // Tool bar rows and product image.
    auto* gridPanel = new QWidget(this);
    gridPanel->setObjectName(QStringLiteral("GridPanel1"));
    gridPanel->setFixedHeight(65);
    auto* gridLayout = new QHBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto* pnlMenu = new QWidget(gridPanel);
    pnlMenu->setObjectName(QStringLiteral("PnlMenu"));
    auto* pnlTarvel = new QWidget(gridPanel);
    pnlTarvel->setObjectName(QStringLiteral("PnlTarveL"));
    // The product image gives way on a narrow screen, so the tool bar's controls never have
    // to squeeze over each other.
    pnlTarvel->setMinimumWidth(0);
    pnlTarvel->setMaximumWidth(185);
    pnlTarvel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* img = new QLabel(pnlTarvel);
    img->setObjectName(QStringLiteral("ImgTarvel"));
    img->setToolTip(QStringLiteral("Acerca de TarveL"));
    img->setText(QStringLiteral("TARVEL HCM"));
    img->setAlignment(Qt::AlignCenter);
    auto* tarvelLayout = new QHBoxLayout(pnlTarvel);
    tarvelLayout->setContentsMargins(0, 0, 0, 0);
    tarvelLayout->addWidget(img);
    // The stretch gives spare width to the command rows, while the picture stays at 185 pixels or
    // less.
    gridLayout->addWidget(pnlMenu, 1);
    gridLayout->addWidget(pnlTarvel);

    auto* rows = new QVBoxLayout(pnlMenu);
    // Of the 65 pixels of the panel, the margins take 4 and the spacing 2. That leaves 59 for two
    // rows, about 29 each, enough for the navigator's 28. A higher control in a row needs a higher
    // GridPanel1 too.
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    // The two rows are made without a parent; addLayout below hands them to the outer layout,
    // which then owns them.
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(0);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(2);
    rows->addLayout(row1);
    rows->addLayout(row2);
    // Has to come before buildTopRow and buildSecondRow: their addToolButton calls name the row
    // and do not pass its layout.
    m_features->addPlace(QString::fromLatin1(MasterFormHost::kTopBar), row1);
    m_features->addPlace(QString::fromLatin1(MasterFormHost::kSecondBar), row2);
    buildTopRow(pnlMenu, row1);
    buildSecondRow(pnlMenu, row2);
    return gridPanel;
}

// Fills the row from left to right in call order. The navigator goes straight into the layout, the
// buttons through the feature host, so moving a line here moves the control on the screen.
void TfrmFormaMaestro::buildTopRow(QWidget* pnlMenu, QBoxLayout* row)
{
    // The record commands come after the mail button, the QBE button after the navigator,
    // the notes button after the graphs (features).
    const char* bar = MasterFormHost::kTopBar;
    addToolButton(bar, QStringLiteral("SpdBttnCorreo"), QStringLiteral("correo"), S("Correo Electrónico"));
    addToolButton(bar, QStringLiteral("spbReporte"), QStringLiteral("imprimir"), QStringLiteral("Imprimir Reporte"));
    addToolButton(bar, QStringLiteral("spbPreview"), QStringLiteral("preview"), S("Presentación Preliminar"));

    m_nav = new TKNavegador(pnlMenu);
    m_nav->setObjectName(QStringLiteral("KNvgdrFrm"));
    // 252 is nine times 28: a square as high as the bar for each of the nine buttons made visible
    // below. Adding a button to that set calls for a new width.
    m_nav->setFixedSize(252, 28);
    m_nav->setFlat(true);
    // The navigator, the grid and the audit stamp all hang on m_dtsFrm and therefore show and move
    // the same current row. They know the source and not the dataset, so the dataset is exchanged
    // in one place.
    m_nav->setDataSource(m_dtsFrm);
    // This is the upper limit of what a user can get. applyNavigatorPermissions starts from the
    // visible set and only takes buttons out, then applyPermissions keeps the remainder in
    // m_btnNavigator. A button missing here is not brought back by a permission.
    m_nav->setVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast,
                              TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit,
                              TNavigateBtn::nbPost, TNavigateBtn::nbCancel});
    row->addWidget(m_nav);

    TSpeedButton* formaTabla = addToolButton(bar, QStringLiteral("SpeedButton1"), QStringLiteral("formatabla"),
                                             QStringLiteral("Forma / Tabla"));
    // Of the buttons added in this method, this is the one that gets its click here; the other
    // eight are marked as pending at the end.
    formaTabla->OnClick = [this] { UiErrors::guard([this] { SpeedButton1Click(); }); };
    addToolButton(bar, QStringLiteral("SpdBttnGraph"), QStringLiteral("graficas"), S("Cubo / Gráficas"));
    addToolButton(bar, QStringLiteral("SpdBttnReportes"), QStringLiteral("reportes"), S("Reportes Dinámicos"));
    addToolButton(bar, QStringLiteral("SpBAyuda"), QStringLiteral("word"), S("Combinación con Word"));
    addToolButton(bar, QStringLiteral("SpExportaExcel"), QStringLiteral("excel"), QStringLiteral("Exportar Excel"));
    addToolButton(bar, QStringLiteral("spAccessExport"), QStringLiteral("TKAccessExport"), QStringLiteral("Exportar MS Access"));
    // Takes the free width to the right, so the buttons stay packed at the left when the window
    // grows.
    row->addStretch(1);
    // Places of subsystems still to come.
    for (const char* name : {"SpdBttnCorreo", "spbReporte", "spbPreview", "SpdBttnGraph", "SpdBttnReportes",
                             "SpBAyuda", "SpExportaExcel", "spAccessExport"})
        m_features->setPending(speedButton(QString::fromLatin1(name)));
}

// Places the company list first, then the filters' panel and two hidden buttons. The company list
// is still empty here; fillCompanies loads it once the login answer has arrived.
void TfrmFormaMaestro::buildSecondRow(QWidget* pnlMenu, QBoxLayout* row)
{
    m_cmbEmpresa = new TKsCmbCodigo(pnlMenu);
    m_cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    m_cmbEmpresa->setFixedWidth(400);
    m_cmbEmpresa->setOwnerDrawn(QColor(0, 0, 128), m_cmbEmpresa->palette().color(QPalette::ToolTipBase), true);
    // QComboBox sends activated when the user picks an entry, even the current one, and not when
    // code changes the index. Selecting the company during start-up therefore does not arrive
    // here, and firstData calls cmbEmpresaChange itself.
    connect(m_cmbEmpresa, &QComboBox::activated, this, [this] { UiErrors::guard([this] { companyChosen(); }); });
    row->addWidget(m_cmbEmpresa);

    // The quick filters' panel (features).
    auto* pnlFiltQbe = new QWidget(pnlMenu);
    pnlFiltQbe->setObjectName(QString::fromLatin1(MasterFormHost::kFilterPanel));
    auto* filtLayout = new QHBoxLayout(pnlFiltQbe);
    filtLayout->setContentsMargins(0, 0, 0, 0);
    filtLayout->setSpacing(0);
    // The panel is a place of its own inside the second row. Filters added to it at a later stage
    // still stand between the company list and the buttons after it.
    m_features->addPlace(QString::fromLatin1(MasterFormHost::kFilterPanel), filtLayout);
    row->addWidget(pnlFiltQbe);

    // Both are created without picture or hint and hidden at once. A hidden widget takes no room
    // in the layout, but the buttons exist under their names and keep their position in the row.
    for (const char* name : {"SBReglas", "SBReglasInactivo"})
        addToolButton(MasterFormHost::kSecondBar, QString::fromLatin1(name), QString(), QString())->hide();
    row->addStretch(1);
}

// Puts the grid and the record view into the same cell of one layout, so both always have the same
// size and one can cover the other. SpeedButton1Click and Tabla1Click switch between them by
// showing or hiding the record view; the grid keeps its place behind it.
QWidget* TfrmFormaMaestro::buildGridAndRecordView()
{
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
    // Goes before the change of options below, which reads the options in force at that point,
    // takes one out and writes the others back.
    m_grid->applyMasterDesign();
    // The grid puts its dataset into edit whenever it shows an editor; shown on every move
    // of the current cell, that would leave the main dataset editing after each scroll.
    m_grid->setOptions(m_grid->options() & ~TDBGrid::Options(TDBGrid::Option::AlwaysShowEditor));
    m_grid->setDataSource(m_dtsFrm);
    // A double click on a row does the same as the "Forma / Tabla" button, including the switch of
    // the grid's focus policy.
    m_grid->OnDblClick = [this](TDBGrid*) { SpeedButton1Click(); };
    // Created after the grid under the same parent, so it lies above it in the stacking order.
    // SpeedButton1Click raises it again whenever it shows it.
    m_scroll = new QScrollArea(pnlGrd);
    m_scroll->setObjectName(QStringLiteral("ScBFrm"));
    m_scroll->setWidgetResizable(true);
    // Made without a parent because setWidget hands it to the scroll area. applyPermissions looks
    // for navigators below m_scroll, so one placed on this widget gets the user's permissions
    // without being listed anywhere.
    auto* recordView = new QWidget;
    recordView->setObjectName(QStringLiteral("ScBFrmContents"));
    m_scroll->setWidget(recordView);
    stack->addWidget(m_grid, 0, 0);
    stack->addWidget(m_scroll, 0, 0);
    return pnlPrincipal;
}

// Shows who last touched the current row, when, and in which way, from the fields act_usua,
// act_hora and act_esta. The three controls are read-only: they display the stamp and are no way
// to change it.
QWidget* TfrmFormaMaestro::buildAuditStamp()
{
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
    // Paired with the captions above by position: act_esta = "M" marks the second button,
    // "Modificó". A new state needs an entry at the same index in both lists.
    m_dbrgAuditor->setValues({QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("T")});
    m_dbrgAuditor->setDataSource(m_dtsFrm);
    m_dbrgAuditor->setDataField(QStringLiteral("act_esta"));
    m_dbrgAuditor->setReadOnly(true);
    audLayout->addWidget(m_dbrgAuditor, 1);
    return pnlAuditor;
}

// Lays out the panels from left to right; the hint panel PD has the stretch factor and takes the
// width that the others leave.
QWidget* TfrmFormaMaestro::buildStatusLine()
{
    auto* pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    pnlStatus->setFixedHeight(22);
    auto* statusLayout = new QHBoxLayout(pnlStatus);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(1);
    m_panel4 = statusPanel(pnlStatus, QStringLiteral("Panel4"));
    m_panel4->setMinimumWidth(60);
    m_pd = statusPanel(pnlStatus, QStringLiteral("PD"));
    // The built-in wording, because the dictionary is loaded at the end of the start-up. Once the
    // mouse moves over the form, showApplicationHint writes the text in the user's language.
    m_pd->setText(idleHint());
    // Bound to the company's data source and not to m_dtsFrm, so it follows the company and not
    // the row in the grid. It is a data control, hence the panel look of statusPanel is repeated
    // by hand.
    m_pnlEmpresa = new TDBText(pnlStatus);
    m_pnlEmpresa->setObjectName(QStringLiteral("pnlEmpresa"));
    m_pnlEmpresa->setFrameShape(QFrame::Panel);
    m_pnlEmpresa->setFrameShadow(QFrame::Sunken);
    m_pnlEmpresa->setAutoFillBackground(true);
    m_pnlEmpresa->setMinimumWidth(80);
    m_pnlEmpresa->setDataSource(m_dtsGnEmpre);
    m_pnlEmpresa->setDataField(QStringLiteral("INI_EMPR"));
    // Stays empty until setUpUserAndConnection writes the Windows user and the user code into it;
    // the program panel next to it is filled only after the login.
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
    return pnlStatus;
}

// Builds the menus in the order in which they appear on the bar and registers each as a place for
// the features. Object names matter more than captions here: applyPermissions finds the items by
// name, so a renamed item must be renamed there as well.
void TfrmFormaMaestro::buildMenus()
{
    // Names the menu before registering it, since the feature host and addMenuItem know a menu by
    // its object name.
    const auto menu = [this](const QString& caption, const char* name) {
        QMenu* m = m_menu->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m_features->addPlace(m);
        return m;
    };
    QMenu* archivo = menu(QStringLiteral("&Archivo"), MasterFormHost::kFileMenu);
    m_features->setPending(addMenuItem(archivo, QStringLiteral("Imprimir3"), QStringLiteral("Presentacion Preliminar")));
    m_features->setPending(addMenuItem(archivo, QStringLiteral("PrepararPgina1"), S("Preparar Página ...")));
    m_features->setPending(addMenuItem(archivo, QStringLiteral("Imprimir1"), QStringLiteral("Imprimir ...")));
    m_features->setPending(addMenuItem(archivo, QStringLiteral("GenerarReportes1"), QStringLiteral("Generar Reportes")));

    // The record commands and the QBE item come before "Tabla" (features).
    QMenu* edicion = menu(S("&Edición"), MasterFormHost::kEditMenu);
    // Tabla1Click flips just the record view's visibility; unlike the "Forma / Tabla" button it
    // changes neither the focus nor the grid's focus policy.
    connect(addMenuItem(edicion, QStringLiteral("Tabla1"), QStringLiteral("Tabla")), &QAction::triggered, this,
            [this] { UiErrors::guard([this] { Tabla1Click(); }); });
    // Besides being a place, the submenu is registered as an item through its action, because
    // permissions hide whole submenus too. A user who may delete by record but not in general sees
    // the delete submenu with "Log Registro" and without "Log General".
    const auto subMenu = [this, edicion](const QString& caption, const char* name) {
        QMenu* m = edicion->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m_features->addPlace(m);
        m_features->registerItem(m->objectName(), m->menuAction());
        return m;
    };
    QMenu* borrado = subMenu(QStringLiteral("Borrado en Grupo"), MasterFormHost::kGroupDeleteMenu);
    // The captions are the same in both submenus; the final digit of the name tells them apart, 1
    // for the group delete and 2 for the group update.
    m_features->setPending(addMenuItem(borrado, QStringLiteral("LogRegistro1"), QStringLiteral("Log Registro")));
    m_features->setPending(addMenuItem(borrado, QStringLiteral("LogGeneral1"), QStringLiteral("Log General")));
    QMenu* actualizacion = subMenu(QStringLiteral("Actualizacion en Grupo"), MasterFormHost::kGroupUpdateMenu);
    m_features->setPending(addMenuItem(actualizacion, QStringLiteral("LogRegistro2"), QStringLiteral("Log Registro")));
    m_features->setPending(addMenuItem(actualizacion, QStringLiteral("LogGeneral2"), QStringLiteral("Log General")));

    QMenu* exportar = menu(QStringLiteral("E&xportar"), MasterFormHost::kExportMenu);
    m_features->setPending(addMenuItem(exportar, QStringLiteral("Texto1"), QStringLiteral("Texto")));
    m_features->setPending(addMenuItem(exportar, QStringLiteral("MnuIExportXML"), QStringLiteral("XML")));

    QMenu* herramientas = menu(QStringLiteral("Herramientas"), MasterFormHost::kToolsMenu);
    m_features->registerItem(herramientas->objectName(), herramientas->menuAction());
    // The entry of the menu itself is set pending here, as it has no items of its own yet.
    m_features->setPending(herramientas->menuAction());

    // Its items come with the help unit (a feature).
    m_mnuAyuda = menu(QStringLiteral("?"), MasterFormHost::kHelpMenu);
    m_features->registerItem(m_mnuAyuda->objectName(), m_mnuAyuda->menuAction());

    // An entry directly on the menu bar, without a menu below it and still without a caption.
    m_infoBde = m_menu->addAction(QString());
    m_infoBde->setObjectName(QStringLiteral("InfoBde"));
    m_features->registerItem(m_infoBde->objectName(), m_infoBde);
}

// Adds the menu, the audit list and the translator that the master form brings along. It must run
// after buildMenus, because the new menu is inserted in front of the "?" menu made there.
void TfrmFormaMaestro::GnNormaFormCreate()
{
    m_registry = std::make_unique<TKListComponents>();
    // The global gets a bare pointer while m_registry stays the owner, so the pointer holds only
    // as long as this form keeps its registry.
    masterglobals::setComponentRegistry(m_registry.get());

    m_mnuParametros = new QMenu(S("&Parámetros"), m_menu);
    m_mnuParametros->setObjectName(QString::fromLatin1(MasterFormHost::kParametersMenu));
    // Inserted, not appended, to stand before the help menu: Archivo, Edición, Exportar,
    // Herramientas, Parámetros, "?" and then InfoBde.
    m_menu->insertMenu(m_mnuAyuda->menuAction(), m_mnuParametros);
    m_features->addPlace(m_mnuParametros);
    m_features->registerItem(m_mnuParametros->objectName(), m_mnuParametros->menuAction());
    // The company flags feature claims it (groups/CompanyFlagsFeature).
    QAction* vexflags = addMenuItem(m_mnuParametros, QStringLiteral("MnuIGnVexif"), QStringLiteral("Vex&Flags"));
    m_features->setPending(vexflags);
    QAction* depend = addMenuItem(m_mnuParametros, QStringLiteral("MnuParametrosDependInfo"), S("Librerías Vinculadas"));
    connect(depend, &QAction::triggered, this, [this] { UiErrors::guard([this] { MnuParametrosDependInfoClick(); }); });

    // Takes the user code known at this moment. applyPermissions sets it again after the login and
    // adds the datasets of the record view's navigators to the list.
    m_logList = std::make_unique<TKDatasetLogList>(this, sessionContext().gStCodiUsua);

    // A child of the form, so translate() meets it when it walks the form's children and has to
    // skip it there.
    m_lngDefi = new TKLngDefi(this);
    m_lngDefi->setName(QStringLiteral("KLngDefiTarvel"));

    m_registry->add(m_mnuParametros->menuAction());
    m_registry->add(vexflags);
    m_registry->add(depend);
    m_registry->add(m_lngDefi);
}

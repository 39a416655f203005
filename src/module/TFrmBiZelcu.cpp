#include "module/TFrmBiZelcu.h"

#include "components/GridColors.h"
#include "components/TCaptura.h"
#include "components/TKNavegador.h"
#include "components/TKPField.h"
#include "components/TKsCmbCodigo.h"
#include "components/TDBCmbCodigoBox.h"
#include "components/TKsDivPol.h"
#include "components/TKsFecha.h"
#include "components/TKsInfoAyuda.h"
#include "components/TTarvelDBgrid.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "session/TSessionContext.h"
#include "module/TDtmBiZelcu.h"
#include "notes/TKNotas.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TParams.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBCheckBox.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TDBMemo.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKSDBQbe.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QColor sysColor(TColor c) { return GridColors::toQColor(c); }

void paintBase(QWidget* w, TColor c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, sysColor(c));
    w->setPalette(p);
}

QLabel* label(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The company code the selector shows, whether it keeps codes beside its items or as
// their data.
template <typename Combo>
QString selectedCompany(const Combo* combo)
{
    if constexpr (requires { combo->codigo(); })
        return combo->codigo().trimmed();
    else
        return combo->currentData().toString().trimmed();
}

bool isEditState(const TDataSet* ds)
{
    return ds && (ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert);
}

struct GridColumnDef {
    const char* field;
    QStringList pickList;
    bool ellipsis;
};

} // namespace

TFrmBiZelcu::TFrmBiZelcu(TDtmBiZelcu* dtm, QWidget* parent) : TfrmFormaMaestro(parent), m_dtm(dtm)
{
    setObjectName(QStringLiteral("FrmBiZelcu"));
    setWindowTitle(caption());
    setNotasFormTitle(caption());
    resize(784, 481);

    // One connection for the whole form: the master form's, which connects on its first
    // call, so a server that cannot be reached stops the start-up, not the creation.
    DCOMCnction()->configure(sessionContext());

    if (m_dtm)
        m_dtm->QryBiZelcu()->setRemoteServer(DCOMCnction());

    buildGridColumns();
    buildRecordView();
    hookDataSource();

    // The labels of the employee and the modality open their related programs.
    m_infoAyuda = new TKsInfoAyuda(this);
    m_infoAyuda->setObjectName(QStringLiteral("KsInfoAyuda"));
    m_infoAyuda->asignar(findChild<QLabel*>(QStringLiteral("LblIdentificacion")), QStringLiteral("cod_empl"), 0);
    m_infoAyuda->asignar(findChild<QLabel*>(QStringLiteral("LblModalidad")), QStringLiteral("COD_MODI"), 1);
}

TFrmBiZelcu::~TFrmBiZelcu() = default;

void TFrmBiZelcu::buildGridColumns()
{
    const QStringList none;
    const GridColumnDef defs[] = {
        {"COD_EMPL", none, false},
        {"DtfNomEmpl", none, false},
        {"DtfApeEmpl", none, false},
        {"DtfCodInte", none, false},
        {"DAT_VERI", {QStringLiteral("S-Verificado"), QString::fromUtf8("N-Sin Verficación")}, false},
        {"MOD_ACAD", none, true},
        {"REL_ACIO", {QStringLiteral("G-General"), QStringLiteral("E-ESpecifica"), QStringLiteral("R-Relacionada")}, false},
        {"NOM_CURS", none, false},
        {"NOM_INST", none, false},
        {"NUM_HORA", none, false},
        {"ANO_CURS", none, false},
        {"FEC_INIC", none, true},
        {"FEC_TERM", none, true},
        {"EST_ACTU", {QStringLiteral("S- Estudia Actualmente"), QStringLiteral("N-No estudia")}, false},
        {"EST_TERM", {QStringLiteral("S-Curso terminado"), QStringLiteral("N-Sin Terminar")}, false},
        {"CAL_CURS", none, false},
        {"VAL_CURS", none, false},
        {"POR_EMPR", none, false},
        {"PAI_CURS", none, true},
        {"DtfPaisCurso", none, false},
        {"DTO_CURS", none, true},
        {"DtfDptoCurso", none, false},
        {"MPI_CURS", none, true},
        {"DtfMpioCurso", none, false},
        {"LOC_CURS", none, false},
        {"DtfLocaCurso", none, false},
        {"OBS_ERVA", none, false},
        {"NOM_ESPE", none, false},
        {"DtfCant", none, false},
    };
    TDBGridColumns* cols = DBGFrm()->columns();
    cols->clear();
    for (const GridColumnDef& d : defs) {
        TColumn* c = cols->add();
        c->setFieldName(QString::fromLatin1(d.field));
        c->setPickList(d.pickList);
        if (d.ellipsis)
            c->setButtonStyle(TColumn::ButtonStyle::Ellipsis);
    }
    DBGFrm()->OnEditButtonClick = [this](TDBGrid*) { UiErrors::guard([this] { DBGFrmEditButtonClick(); }); };
    DBGFrm()->OnColExit = [this](TDBGrid*) { UiErrors::guard([this] { DBGFrmColExit(); }); };
    m_prevKeyPress = DBGFrm()->OnKeyPress;
    DBGFrm()->OnKeyPress = [this](TDBGrid* grid, QChar& key) {
        if (m_prevKeyPress)
            m_prevKeyPress(grid, key);
        DBGFrmKeyPress(key);
    };
}

TDBEdit* TFrmBiZelcu::addEdit(QWidget* parent, const QString& name, const QString& field, int width)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(name);
    e->setDataSource(dtsFrm());
    e->setDataField(field);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

void TFrmBiZelcu::buildRecordView()
{
    QWidget* view = ScBFrm()->widget();
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buildEmployeeStrip(view));
    m_tabs = new QTabWidget(view);
    m_tabs->setObjectName(QStringLiteral("PgCtrlFrm"));
    m_tabs->addTab(buildBasicTab(), QString::fromUtf8("Datos Básicos"));
    m_tabs->addTab(buildAdditionalTab(), QStringLiteral("Datos Adicionales"));
    m_tabs->addTab(buildProfileTab(), QStringLiteral("Perfiles"));
    m_tabs->addTab(buildVerificationTab(), QString::fromUtf8("Verificación"));
    layout->addWidget(m_tabs, 1);
}

QWidget* TFrmBiZelcu::buildEmployeeStrip(QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("PnlEmpleado"));
    auto* g = new QGridLayout(strip);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(label(strip, QStringLiteral("LblIdentificacion"), QString::fromUtf8("Identificación")), 0, 0);
    g->addWidget(label(strip, QStringLiteral("LblNombres"), QStringLiteral("Nombres")), 0, 1);
    g->addWidget(label(strip, QStringLiteral("LblApellidos"), QStringLiteral("Apellidos")), 0, 2);
    g->addWidget(label(strip, QStringLiteral("LblCodInte"), QStringLiteral("Cod. Interno")), 0, 3);
    m_dbeCodEmpl = addEdit(strip, QStringLiteral("DBEcod_empl"), QStringLiteral("cod_empl"), 110);
    auto* identBox = new QWidget(strip);
    auto* identLayout = new QHBoxLayout(identBox);
    identLayout->setContentsMargins(0, 0, 0, 0);
    identLayout->addWidget(m_dbeCodEmpl);
    TKPField* empleados = addLookup(identBox, QStringLiteral("KPFldCod_empl"), mainData(), QStringLiteral("Empleados Base de Datos"),
                                    {"cod_empl", "nom_empl", "ape_empl", "cod_inte"},
                                    {"cod_empl", "DtfNomEmpl", "DtfApeEmpl", "DtfCodInte"},
                                    {QString::fromUtf8("Identificación"), "Nombres", "Apellidos", "Cod. Interno"});
    empleados->setToolTip(QStringLiteral("Lupa de Ayuda Empleados"));
    identLayout->addWidget(empleados);
    g->addWidget(identBox, 1, 0);
    int col = 1;
    for (const char* f : {"DtfNomEmpl", "DtfApeEmpl", "DtfCodInte"}) {
        TDBEdit* e = addEdit(strip, QStringLiteral("DBE") + QString::fromLatin1(f), QString::fromLatin1(f));
        e->setReadOnly(true);
        g->addWidget(e, 1, col++);
    }
    m_notasEmpleado = new TKNotas(strip);
    m_notasEmpleado->setObjectName(QStringLiteral("KNotasEmpleado"));
    m_notasEmpleado->setToolTip(QStringLiteral("Notas / Alertas"));
    m_notasEmpleado->setCampo(QStringLiteral("COD_EMPL"));
    m_notasEmpleado->setTituloForma(caption());
    if (m_dtm)
        m_notasEmpleado->setDataSet(m_dtm->QryBiZelcu());
    m_notasEmpleado->setServidor(DCOMCnction());
    g->addWidget(m_notasEmpleado, 1, col);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    return strip;
}

QWidget* TFrmBiZelcu::buildBasicTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TbShBasicos"));
    auto* g = new QGridLayout(tab);
    int row = 0;
    g->addWidget(label(tab, QStringLiteral("LblModalidad"), QString::fromUtf8("Modalidad Académica")), row, 0);
    auto* modBox = new QWidget(tab);
    auto* modLayout = new QHBoxLayout(modBox);
    modLayout->setContentsMargins(0, 0, 0, 0);
    modLayout->addWidget(addEdit(modBox, QStringLiteral("DBEmod_acad"), QStringLiteral("mod_acad"), 60));
    modLayout->addWidget(addLookup(modBox, QStringLiteral("KPField2"), mainData(), QStringLiteral(" Lista de Valores"),
                                   {"COD_MODI", "NOM_MODI"}, {"mod_acad", "DtfModalidad"}, {"Codigo", "Nombre"}));
    g->addWidget(modBox, row, 1);
    TDBEdit* modalidad = addEdit(tab, QStringLiteral("DBEDtfModalidad"), QStringLiteral("DtfModalidad"));
    modalidad->setReadOnly(true);
    g->addWidget(modalidad, row++, 2, 1, 3);
    g->addWidget(label(tab, QStringLiteral("LblCurso"), QStringLiteral("Curso")), row, 0);
    auto* profBox = new QWidget(tab);
    auto* profLayout = new QHBoxLayout(profBox);
    profLayout->setContentsMargins(0, 0, 0, 0);
    profLayout->addWidget(addEdit(profBox, QStringLiteral("DBECOD_PROF"), QStringLiteral("COD_PROF"), 60));
    profLayout->addWidget(addLookup(profBox, QStringLiteral("KPField1"), mainData(), TKPField::kDefaultTitulo,
                                    {"COD_PROF"}, {"cod_prof"}, {"Codigo", "Nombre Curso"}));
    g->addWidget(profBox, row, 1);
    g->addWidget(addEdit(tab, QStringLiteral("DBEnom_curs"), QStringLiteral("nom_curs")), row++, 2, 1, 3);
    g->addWidget(label(tab, QStringLiteral("LblInstitucion"), QString::fromUtf8("Nombre Institución")), row, 0);
    g->addWidget(addEdit(tab, QStringLiteral("DBEnom_inst"), QStringLiteral("nom_inst")), row++, 1, 1, 4);
    g->addWidget(label(tab, QStringLiteral("LblIntensidad"), QStringLiteral("Intensidad")), row, 0);
    g->addWidget(addEdit(tab, QStringLiteral("DBEnum_hora"), QStringLiteral("num_hora"), 60), row, 1);
    g->addWidget(label(tab, QStringLiteral("LblUnidad"), QStringLiteral("Unidad de Tiempo")), row, 2);
    auto* unidad = new TDBCmbCodigoBox(tab);
    unidad->setObjectName(QStringLiteral("DBCmbuni_tiem"));
    unidad->setItems({QStringLiteral("Niveles"), QStringLiteral("Horas"), QString::fromUtf8("Días"), QStringLiteral("Meses"),
                      QStringLiteral("Trimestres"), QStringLiteral("Semestres"), QString::fromUtf8("Años")});
    unidad->setCodigos({QStringLiteral("N"), QStringLiteral("H"), QStringLiteral("D"), QStringLiteral("M"),
                        QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("A")});
    unidad->setDataSource(dtsFrm());
    unidad->setDataField(QStringLiteral("uni_tiem"));
    g->addWidget(unidad, row++, 3, 1, 2);
    g->addWidget(label(tab, QStringLiteral("LblEspecifico"), QString::fromUtf8("Nombre Específico del Curso")), row, 0);
    auto* memo = new TDBMemo(tab);
    memo->setObjectName(QStringLiteral("DBMnom_espe"));
    memo->setDataSource(dtsFrm());
    memo->setDataField(QStringLiteral("nom_espe"));
    memo->setFixedHeight(48);
    g->addWidget(memo, row++, 1, 1, 4);

    auto* curso = new TDBRadioGroup(tab);
    curso->setObjectName(QStringLiteral("DBRGCUR_INEX"));
    curso->setCaption(QStringLiteral("  Curso  "));
    curso->setColumns(2);
    curso->setItems({QStringLiteral("&Interno"), QStringLiteral("&Externo")});
    curso->setValues({QStringLiteral("I"), QStringLiteral("E")});
    curso->setDataSource(dtsFrm());
    curso->setDataField(QStringLiteral("CUR_INEX"));
    g->addWidget(curso, row, 0, 1, 2);
    auto* checks = new QWidget(tab);
    auto* checkLayout = new QVBoxLayout(checks);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    m_dbcbActual = new TDBCheckBox(checks);
    m_dbcbActual->setObjectName(QStringLiteral("DBCBActual"));
    m_dbcbActual->setCaption(QStringLiteral("Estudia Actualmente"));
    m_dbcbTermino = new TDBCheckBox(checks);
    m_dbcbTermino->setObjectName(QStringLiteral("DBCBTermino"));
    m_dbcbTermino->setCaption(QStringLiteral("Termino Curso"));
    for (auto [box, field] : {std::pair{m_dbcbActual, "est_actu"}, std::pair{m_dbcbTermino, "est_term"}}) {
        box->setValueChecked(QStringLiteral("S"));
        box->setValueUnchecked(QStringLiteral("N"));
        box->setDataSource(dtsFrm());
        box->setDataField(QString::fromLatin1(field));
        checkLayout->addWidget(box);
    }
    m_dbcbActual->OnClick = [this](TDBCheckBox*) { UiErrors::guard([this] { DBCBActualClick(); }); };
    m_dbcbTermino->OnClick = [this](TDBCheckBox*) { UiErrors::guard([this] { DBCBTerminoClick(); }); };
    g->addWidget(checks, row++, 2, 1, 3);

    g->addWidget(label(tab, QStringLiteral("LblCalificacion"), QString::fromUtf8("Calificación")), row, 0);
    g->addWidget(addEdit(tab, QStringLiteral("DBEcal_curs"), QStringLiteral("cal_curs"), 60), row++, 1);
    g->addWidget(label(tab, QStringLiteral("LblFecInic"), QStringLiteral("Fecha Inicial")), row, 0);
    m_dbeFecInic = addEdit(tab, QStringLiteral("DBEfec_inic"), QStringLiteral("fec_inic"), 90);
    m_ksFecha1 = new TKsFecha(tab);
    m_ksFecha1->setObjectName(QStringLiteral("KsFecha1"));
    m_ksFecha1->setDataSource(dtsFrm());
    m_ksFecha1->setDatField(QStringLiteral("FEC_INIC"));
    g->addWidget(m_dbeFecInic, row, 1);
    g->addWidget(m_ksFecha1, row, 2, Qt::AlignLeft);
    g->addWidget(label(tab, QStringLiteral("LblFecTerm"), QStringLiteral("Fecha Final")), row, 3);
    m_dbeFecTerm = addEdit(tab, QStringLiteral("DBEfec_term"), QStringLiteral("fec_term"), 90);
    m_ksFecha2 = new TKsFecha(tab);
    m_ksFecha2->setObjectName(QStringLiteral("KsFecha2"));
    m_ksFecha2->setDataSource(dtsFrm());
    m_ksFecha2->setDatField(QStringLiteral("FEC_TERM"));
    auto* termBox = new QWidget(tab);
    auto* termLayout = new QHBoxLayout(termBox);
    termLayout->setContentsMargins(0, 0, 0, 0);
    termLayout->addWidget(m_dbeFecTerm);
    termLayout->addWidget(m_ksFecha2);
    termLayout->addStretch(1);
    g->addWidget(termBox, row++, 4);
    m_dbeFecInic->OnDblClick = [this](TDBEdit*) { m_ksFecha1->click(); };
    m_dbeFecTerm->OnDblClick = [this](TDBEdit*) { m_ksFecha2->click(); };
    m_dbeFecTerm->OnExit = [this](TDBEdit*) { UiErrors::guard([this] { DBEfec_termExit(); }); };
    m_ksFecha2->OnClick = [this] { UiErrors::guard([this] { DBEfec_termExit(); }); };

    // The attachment button of the course record goes in this place.
    g->addWidget(label(tab, QStringLiteral("LblAdjuntos"), QString::fromUtf8("Visualización y/o Cargue Archivos:")), row, 0, 1, 2);
    auto* adjuntos = new QWidget(tab);
    adjuntos->setObjectName(QStringLiteral("PnlAdjuntos"));
    g->addWidget(adjuntos, row++, 2);
    g->setRowStretch(row, 1);
    g->setColumnStretch(4, 1);
    return tab;
}

QWidget* TFrmBiZelcu::buildAdditionalTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TbShAdicionales"));
    auto* layout = new QHBoxLayout(tab);
    auto* lugar = new QGroupBox(QStringLiteral("&Lugar curso"), tab);
    lugar->setObjectName(QStringLiteral("GrpBxLugar"));
    auto* g = new QGridLayout(lugar);
    struct Place {
        const char* labelName;
        const char* code;
        const char* name;
    };
    const Place places[] = {{"LblPais", "pai_curs", "DtfPaisCurso"},
                            {"LblDepartamento", "dto_curs", "DtfDptoCurso"},
                            {"LblMunicipio", "mpi_curs", "DtfMpioCurso"},
                            {"LblLocalidad", "LOC_CURS", "DtfLocaCurso"}};
    int row = 0;
    for (const Place& p : places) {
        QLabel* l = label(lugar, QString::fromLatin1(p.labelName), row == 0 ? QString::fromUtf8("País") : m_labels.placeLabel[row - 1]);
        if (row > 0)
            m_placeLabels[row - 1] = l;
        g->addWidget(l, row, 0);
        g->addWidget(addEdit(lugar, QStringLiteral("DBE") + QString::fromLatin1(p.code), QString::fromLatin1(p.code), 50), row, 1);
        TDBEdit* name = addEdit(lugar, QStringLiteral("DBE") + QString::fromLatin1(p.name), QString::fromLatin1(p.name));
        name->setReadOnly(true);
        g->addWidget(name, row, 2);
        ++row;
    }
    m_divPol = new TKsDivPol(lugar);
    m_divPol->setObjectName(QStringLiteral("KsDivPol1"));
    m_divPol->setToolTip(QString::fromUtf8("División Política"));
    m_divPol->setDataSource(dtsFrm());
    m_divPol->setRemoteServer(DCOMCnction());
    m_divPol->setCampos({QStringLiteral("pai_curs"), QStringLiteral("dto_curs"), QStringLiteral("mpi_curs"), QStringLiteral("LOC_CURS")});
    g->addWidget(m_divPol, 0, 3);
    g->setRowStretch(row, 1);
    layout->addWidget(lugar, 3);

    auto* otros = new QGroupBox(QStringLiteral("Otros Datos"), tab);
    otros->setObjectName(QStringLiteral("GrpBxOtros"));
    auto* o = new QGridLayout(otros);
    o->addWidget(label(otros, QStringLiteral("LblValor"), QStringLiteral("Valor Curso")), 0, 0);
    o->addWidget(addEdit(otros, QStringLiteral("DBEval_curs"), QStringLiteral("val_curs"), 100), 0, 1);
    o->addWidget(label(otros, QStringLiteral("LblPorcentaje"), QStringLiteral("Porcentaje ")), 1, 0);
    o->addWidget(addEdit(otros, QStringLiteral("DBEpor_empr"), QStringLiteral("por_empr"), 50), 1, 1);
    o->addWidget(label(otros, QStringLiteral("LblSignoPorcentaje"), QStringLiteral("%")), 1, 2);
    o->addWidget(label(otros, QStringLiteral("LblFolio"), QStringLiteral("Folio")), 2, 0);
    o->addWidget(addEdit(otros, QStringLiteral("DBEfol_zelc"), QStringLiteral("fol_zelc"), 100), 2, 1);
    auto* clase = new TDBRadioGroup(otros);
    clase->setObjectName(QStringLiteral("DBRGrel_acio"));
    clase->setCaption(QStringLiteral(" &Clase"));
    clase->setItems({QStringLiteral("General"), QStringLiteral("Especifica"), QStringLiteral("Relacionada")});
    clase->setValues({QStringLiteral("G"), QStringLiteral("E"), QStringLiteral("R")});
    clase->setDataSource(dtsFrm());
    clase->setDataField(QStringLiteral("rel_acio"));
    o->addWidget(clase, 3, 0, 1, 3);
    o->setRowStretch(4, 1);
    layout->addWidget(otros, 2);
    return tab;
}

QWidget* TFrmBiZelcu::buildProfileTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TbShPerfiles"));
    auto* layout = new QVBoxLayout(tab);
    auto* bar = new QHBoxLayout;
    auto* nav = new TKNavegador(tab);
    nav->setObjectName(QStringLiteral("KNvgdrPerfiles"));
    bar->addWidget(nav);
    m_qbePerfiles = new TKSDBQbe(tab);
    m_qbePerfiles->setObjectName(QStringLiteral("KbeBiDtpnf"));
    m_qbePerfiles->setTag(1);
    bar->addWidget(m_qbePerfiles);
    bar->addStretch(1);
    layout->addLayout(bar);
    m_gridPerfiles = new TTarvelDBgrid(tab);
    m_gridPerfiles->setObjectName(QStringLiteral("DBGPerfiles"));
    struct ProfileColumn {
        const char* field;
        bool ellipsis;
        int width; // wide enough for the names the lookups bring
    };
    const ProfileColumn cols[] = {{"DtfTipo", true, 150},      {"COD_REQU", true, 80},
                                  {"DtfNmbPerfil", false, 220}, {"COD_ESPE", true, 80},
                                  {"DtfNmbEspecificacion", false, 220}, {"PUN_REQU", false, 90},
                                  {"PUN_OBTE", false, 90}};
    for (const ProfileColumn& col : cols) {
        TColumn* c = m_gridPerfiles->columns()->add();
        c->setFieldName(QString::fromLatin1(col.field));
        c->setWidth(col.width);
        if (col.ellipsis)
            c->setButtonStyle(TColumn::ButtonStyle::Ellipsis);
    }
    layout->addWidget(m_gridPerfiles, 1);
    if (m_dtm) {
        nav->setDataSource(m_dtm->DtsBiDtpnf());
        m_gridPerfiles->setDataSource(m_dtm->DtsBiDtpnf());
        m_qbePerfiles->setDataset(m_dtm->QryBiDtpnf());
        m_dtm->OnPrepararQbePerfiles = [this](SClientDataSet* profiles) {
            m_qbePerfiles->setDataset(profiles);
            m_qbePerfiles->setTag(1);
            m_qbePerfiles->inicializar(sessionContext().gBoUsuaAudi);
        };
    }
    m_qbePerfiles->setOnSetupParametros([this](TClientDataSet* profiles) { KbeBiDtpnfSetupParametros(profiles); });
    m_gridPerfiles->OnEditButtonClick = [this](TDBGrid* grid) {
        UiErrors::guard([this, grid] {
            TField* f = grid->selectedField();
            const QString name = f ? f->fieldName().toUpper() : QString();
            if (name == QLatin1String("COD_ESPE"))
                KPFldEspecificacionClick();
            else if (name == QLatin1String("DTFTIPO"))
                KPFldTipoClick();
            else if (name == QLatin1String("COD_REQU"))
                KPFldPerfilClick();
        });
    };
    // The profile lookups are reached from the grid's buttons only.
    TDataSet* profiles = m_dtm ? static_cast<TDataSet*>(m_dtm->QryBiDtpnf()) : nullptr;
    addLookup(tab, QStringLiteral("KPFldTipo"), profiles, TKPField::kDefaultTitulo, {"COD_REGI", "NOM_REGI"},
              {"TIP_REGI", "DtfTipo"}, {"Tipo ", QString::fromUtf8("Descripción")})->hide();
    addLookup(tab, QStringLiteral("KPFldPerfil"), profiles, TKPField::kDefaultTitulo, {"cod_requ", "nom_requ"},
              {"cod_requ", "DtfNmbPerfil"}, {"Requisito", QString::fromUtf8("Descripción")})->hide();
    addLookup(tab, QStringLiteral("KPFldEspecificacion"), profiles, QStringLiteral("Detalle De Perfiles / Requisitos"),
              {"cod_espe", "nom_espe"}, {"COD_ESPE", "DtfNmbEspecificacion"},
              {"Detalle", QString::fromUtf8("Descripción Especificación"), "Tipo Registro"})->hide();
    return tab;
}

QWidget* TFrmBiZelcu::buildVerificationTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TbShVerificacion"));
    auto* g = new QGridLayout(tab);
    m_dbcbVerifica = new TDBCheckBox(tab);
    m_dbcbVerifica->setObjectName(QStringLiteral("DBCBVerifica"));
    m_dbcbVerifica->setCaption(QStringLiteral("Verificado"));
    auto* validado = new TDBCheckBox(tab);
    validado->setObjectName(QStringLiteral("DBCBIND_VARM"));
    validado->setCaption(QStringLiteral("Validado Requisitos Minimos"));
    for (auto [box, field] : {std::pair{m_dbcbVerifica, "dat_veri"}, std::pair{validado, "IND_VARM"}}) {
        box->setValueChecked(QStringLiteral("S"));
        box->setValueUnchecked(QStringLiteral("N"));
        box->setDataSource(dtsFrm());
        box->setDataField(QString::fromLatin1(field));
    }
    m_dbcbVerifica->OnClick = [this](TDBCheckBox*) { UiErrors::guard([this] { DBCBVerificaClick(); }); };
    g->addWidget(m_dbcbVerifica, 0, 0);
    g->addWidget(validado, 0, 1, 1, 2);
    g->addWidget(label(tab, QStringLiteral("LblFecVeri"), QString::fromUtf8("Fecha Verificación")), 1, 0);
    TDBEdit* fecVeri = addEdit(tab, QStringLiteral("DBEFEC_VERI"), QStringLiteral("FEC_VERI"), 90);
    fecVeri->setEnabled(false);
    g->addWidget(fecVeri, 1, 1);
    g->addWidget(label(tab, QStringLiteral("LblObservaciones"), QStringLiteral("Observaciones")), 2, 0);
    auto* obs = new TDBMemo(tab);
    obs->setObjectName(QStringLiteral("DBMobs_erva"));
    obs->setDataSource(dtsFrm());
    obs->setDataField(QStringLiteral("obs_erva"));
    obs->setFixedHeight(60);
    g->addWidget(obs, 2, 1, 1, 3);

    m_grpVerificador = new QGroupBox(QStringLiteral("Datos Verificador"), tab);
    m_grpVerificador->setObjectName(QStringLiteral("GrpBxVerificador"));
    auto* v = new QGridLayout(m_grpVerificador);
    v->addWidget(label(m_grpVerificador, QStringLiteral("LblEmpOrve"), QStringLiteral("Empresa Origen")), 0, 0);
    v->addWidget(label(m_grpVerificador, QStringLiteral("LblCodEver"), QString::fromUtf8("Identificación")), 0, 1);
    m_dbeEmpOrve = addEdit(m_grpVerificador, QStringLiteral("DBEEMP_ORVE"), QStringLiteral("EMP_ORVE"), 60);
    m_dbeCodEver = addEdit(m_grpVerificador, QStringLiteral("DBECOD_EVER"), QStringLiteral("COD_EVER"), 110);
    m_dbeNmbVerificador = addEdit(m_grpVerificador, QStringLiteral("DBEDtfNmbVerficador"), QStringLiteral("DtfNmbVerficador"), 470);
    m_dbeNmbVerificador->setEnabled(false);
    v->addWidget(m_dbeEmpOrve, 1, 0);
    v->addWidget(m_dbeCodEver, 1, 1);
    v->addWidget(m_dbeNmbVerificador, 1, 2);
    v->addWidget(addLookup(m_grpVerificador, QStringLiteral("KPldCOD_EVER"), mainData(), QStringLiteral("LISTA DE EMPLEADOS"),
                           {"COD_EMPR", "COD_EMPL"}, {"EMP_ORVE", "COD_EVER"},
                           {"Empresa", QString::fromUtf8("Identificación"), "Nombres", "Apellidos"}),
                 1, 3, Qt::AlignLeft);
    // The extra width goes after the lookup, so the boxes stay side by side.
    v->setColumnStretch(4, 1);
    g->addWidget(m_grpVerificador, 3, 0, 1, 4);
    g->setRowStretch(4, 1);
    g->setColumnStretch(3, 1);
    applyVerifierLook();
    return tab;
}

void TFrmBiZelcu::hookDataSource()
{
    m_prevStateChange = dtsFrm()->OnStateChange;
    dtsFrm()->OnStateChange = [this](TDataSource* source) {
        if (m_prevStateChange)
            m_prevStateChange(source);
        dtsFrmStateChange();
    };
    // The verifier group follows the record shown, not only a click on the box.
    m_prevDataChange = dtsFrm()->OnDataChange;
    dtsFrm()->OnDataChange = [this](TDataSource* source, TField* field) {
        if (m_prevDataChange)
            m_prevDataChange(source, field);
        if (!field || field->fieldName().compare(QLatin1String("DAT_VERI"), Qt::CaseInsensitive) == 0)
            applyVerifierLook();
    };
}

TClientDataSet* TFrmBiZelcu::mainData() const { return m_dtm ? m_dtm->QryBiZelcu() : nullptr; }

bool TFrmBiZelcu::editingRecord() const { return isEditState(mainData()); }

void TFrmBiZelcu::FormCreate()
{
    const bool first = !m_created;
    if (first) {
        if (!m_dtm)
            throw Exception(QStringLiteral("Debe asignar el dataset principal del programa"));
        SClientDataSet* qry = m_dtm->QryBiZelcu();
        TSessionContext& s = sessionContext();
        m_gStSQLQryBiZelcu = qry->commandText();
        dtsFrm()->setDataSet(qry);
        qbe().setDataset(qry);
        s.gStNombProg = programCode();
        // The master form's start-up copies the loaded user into gStCodiUsua only after this
        // step; the audit stamp must not go out without a user meanwhile.
        m_dtm->inicializar(qry, s.gStCodiUsua.isEmpty() ? s.gStUsuarioCarga : s.gStCodiUsua, s.gStDriverDB);
        m_qbePerfiles->setDataset(m_dtm->QryBiDtpnf());
        m_qbePerfiles->setTag(1);
        m_qbePerfiles->inicializar(s.gBoUsuaAudi);
        m_created = true;
    }
    const bool wasStarted = started();
    TfrmFormaMaestro::FormCreate();
    if (wasStarted || !started())
        return;
    // The master form's start-up ran the company change (this form's, with its own steps).
    applyStartLabels();
    m_notasEmpleado->setUsuario(sessionContext().gStCodiUsua);
    m_tabs->setCurrentIndex(0);
    readUserEmployee();
    m_dtm->gStSqlBiDtpnf = m_dtm->QryBiDtpnf()->commandText();
}

void TFrmBiZelcu::applyStartLabels()
{
    SClientDataSet* q = openQuery(QStringLiteral("DtsPTemporal"),
                                  QStringLiteral("SELECT PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR =:PCODEMPR "),
                                  {{QStringLiteral("PCODEMPR"), QVariant::fromValue(qint16(sessionContext().gStCodiEmpr.toInt()))}});
    const bool found = !q->isEmpty();
    m_labels.applyStartCountry(found, found ? q->fieldByName(QStringLiteral("PAI_EMPR"))->asInteger() : 0);
    delete q;
    applyLabels();
}

void TFrmBiZelcu::applyLabels()
{
    for (int i = 0; i < 3; ++i)
        m_placeLabels[i]->setText(m_labels.placeLabel[i]);
    TClientDataSet* ds = mainData();
    if (ds) {
        const char* codes[] = {"DTO_CURS", "MPI_CURS", "LOC_CURS"};
        const char* names[] = {"DtfDptoCurso", "DtfMpioCurso", "DtfLocaCurso"};
        for (int i = 0; i < 3; ++i) {
            if (TField* f = ds->findField(QString::fromLatin1(codes[i])))
                f->setDisplayLabel(m_labels.codeLabel[i]);
            if (TField* f = ds->findField(QString::fromLatin1(names[i])))
                f->setDisplayLabel(m_labels.nameLabel[i]);
        }
    }
    for (int i = 0; i < 2; ++i) {
        const int col = NumCol(QString::fromLatin1(i == 0 ? "DTO_CURS" : "MPI_CURS"));
        if (col >= 0)
            (*DBGFrm()->columns())[col]->setTitleCaption(m_labels.codeLabel[i]);
    }
}

void TFrmBiZelcu::CambiarLabels()
{
    SClientDataSet* q = openQuery(QStringLiteral("DtsPGnEmpre"), QString(),
                                  {{QStringLiteral("P_COD_EMPR"), QVariant::fromValue(qint16(sessionContext().gStCodiEmpr.toInt()))}});
    m_gSmPaiEmpr = q->isEmpty() ? 0 : qint16(q->fieldByName(QStringLiteral("PAI_EMPR"))->asInteger());
    m_gBoGruEmpr = !q->isEmpty() && q->fieldByName(QStringLiteral("GRU_EMPR"))->asString().trimmed() == QLatin1String("S");
    delete q;
    if (m_labels.applyCountry(m_gSmPaiEmpr)) {
        applyLabels();
        initQbeOnDesignedStatement();
    }
}

void TFrmBiZelcu::cmbEmpresaChange()
{
    const QString code = selectedCompany(cmbEmpresa());
    if (!code.isEmpty() && code != QLatin1String("0"))
        sessionContext().gStCodiEmpr = code;
    companyLabels();
    TfrmFormaMaestro::cmbEmpresaChange();
    companySettings();
}

void TFrmBiZelcu::companyLabels()
{
    TSessionContext& s = sessionContext();
    CambiarLabels();
    SClientDataSet* papai = openQuery(QStringLiteral("DtsPGnPapai"), QString(),
                                      {{QStringLiteral("COD_INTE"), QVariant::fromValue(qint16(s.gStCodiEmpr.toInt()))}});
    if (!papai->isEmpty()) {
        QStringList levels, courses;
        for (int i = 1; i <= 3; ++i) {
            levels << papai->fieldByName(QStringLiteral("DVP_COL%1").arg(i))->asString().trimmed();
            courses << papai->fieldByName(QStringLiteral("DVP_COC%1").arg(i))->asString().trimmed();
        }
        m_labels.applyDivisionNames(levels, courses);
        applyLabels();
    }
    delete papai;
    initQbeOnDesignedStatement();
}

void TFrmBiZelcu::initQbeOnDesignedStatement()
{
    TClientDataSet* ds = qbe().dataset();
    if (!ds)
        return;
    // Prepared over the designed statement, so its conditions are not added twice.
    const QString current = ds->commandText();
    if (!m_gStSQLQryBiZelcu.isEmpty())
        ds->setCommandText(m_gStSQLQryBiZelcu);
    qbe().inicializar(sessionContext().gBoUsuaAudi);
    ds->setCommandText(current);
}

void TFrmBiZelcu::companySettings()
{
    // The master form's change may have opened the course records again with new fields.
    applyLabels();
    readProgramLocations();
    readCompanySettings();
    m_dbeNmbVerificador->setFixedWidth(m_pwbTeno ? 503 : 470);
    lookup(QStringLiteral("KPldCOD_EVER"))->setVisible(!m_pwbTeno);
}

void TFrmBiZelcu::readProgramLocations()
{
    const TSessionContext& s = sessionContext();
    const QString letter = s.gStTipoUsuario;
    QVariantList args{QVariant(QVariantList{helpProgramCodes()}),
                      s.gStCodiUsua + QLatin1Char(' ') + s.gStClave + QLatin1Char(' ') + s.gStCodiEmpr + letter, letter,
                      s.gStCodiUsua, QVariant()};
    appServer()->call(QStringLiteral("BuscarPathProgramaArreglo"), args);
    m_programLocations = var::toString(args.value(4).toList().value(0));
    m_infoAyuda->setLocalizaciones(m_programLocations);
}

void TFrmBiZelcu::readCompanySettings()
{
    SClientDataSet* confi = openQuery(QStringLiteral("DtsPPeConfi"), QString(),
                                      {{QStringLiteral("COD_EMPR"), QVariant::fromValue(qint16(sessionContext().gStCodiEmpr.toInt()))}});
    m_pwbTeno = !confi->isEmpty() && confi->fieldByName(QStringLiteral("PWB_TENO"))->asString().trimmed() == QLatin1String("S");
    delete confi;
}

void TFrmBiZelcu::readUserEmployee()
{
    SClientDataSet* q = openQuery(QStringLiteral("DtsPUsuarios"), QString(),
                                  {{QStringLiteral("P_COD_USUA"), sessionContext().gStCodiUsua}});
    m_userEmployee = q->isEmpty() ? 0 : q->fieldByName(QStringLiteral("COD_EMPL"))->asFloat();
    delete q;
}

SClientDataSet* TFrmBiZelcu::openQuery(const QString& provider, const QString& commandText,
                                       const QList<QPair<QString, QVariant>>& params)
{
    auto* q = new SClientDataSet(this);
    q->setProviderName(provider);
    q->setAutoApply(false);
    q->setRemoteServer(DCOMCnction());
    if (!commandText.isEmpty())
        q->setCommandText(commandText);
    for (const auto& [name, value] : params) {
        TParam* p = q->params().findParam(name);
        if (!p)
            p = &q->params().createParam(value.typeId() == QMetaType::QString ? FieldType::String : FieldType::Smallint, name);
        p->setValue(value);
    }
    try {
        q->open();
    } catch (...) {
        delete q;
        throw;
    }
    return q;
}

void TFrmBiZelcu::dtsFrmStateChange()
{
    TClientDataSet* ds = mainData();
    const TDataSetState state = ds ? ds->state() : TDataSetState::Inactive;
    const bool editing = state == TDataSetState::Edit;
    const bool inserting = state == TDataSetState::Insert;
    const QColor columnColor = sysColor(editing ? GridColors::clBtnFace : GridColors::clInfoBk);
    for (const char* f : {"DtfApeEmpl", "DtfNomEmpl", "DtfCodInte", "COD_EMPL"}) {
        const int col = NumCol(QString::fromLatin1(f));
        if (col < 0)
            continue;
        TColumn* c = (*DBGFrm()->columns())[col];
        c->setColor(columnColor);
        if (qstrcmp(f, "DtfApeEmpl") != 0)
            c->setReadOnly(!inserting);
    }
    m_dbeCodEmpl->setEnabled(inserting);
    paintBase(m_dbeCodEmpl, editing ? GridColors::clBtnFace : GridColors::clWindow);
    if (inserting)
        m_tabs->setCurrentIndex(0);
}

void TFrmBiZelcu::setEndDateEnabled(bool enabled)
{
    m_dbeFecTerm->setEnabled(enabled);
    m_ksFecha2->setEnabled(enabled);
    paintBase(m_dbeFecTerm, enabled ? GridColors::clWindow : GridColors::clBtnFace);
}

void TFrmBiZelcu::DBCBActualClick()
{
    TClientDataSet* ds = mainData();
    if (!isEditState(ds))
        return;
    if (m_dbcbActual->checked()) {
        ds->fieldByName(QStringLiteral("EST_TERM"))->setAsString(QStringLiteral("N"));
        setEndDateEnabled(false);
        ds->fieldByName(QStringLiteral("FEC_TERM"))->clear();
    } else {
        ds->fieldByName(QStringLiteral("EST_TERM"))->setAsString(QStringLiteral("S"));
        setEndDateEnabled(true);
    }
}

void TFrmBiZelcu::DBCBTerminoClick()
{
    TClientDataSet* ds = mainData();
    if (!isEditState(ds))
        return;
    ds->fieldByName(QStringLiteral("EST_ACTU"))->setAsString(m_dbcbTermino->checked() ? QStringLiteral("N") : QStringLiteral("S"));
}

void TFrmBiZelcu::DBEfec_termExit()
{
    TClientDataSet* ds = mainData();
    if (!ds || !ds->active() || m_dbeFecInic->text().trimmed().isEmpty())
        return;
    TField* inic = ds->findField(QStringLiteral("FEC_INIC"));
    TField* term = ds->findField(QStringLiteral("FEC_TERM"));
    if (!inic || !term || inic->isNull() || term->isNull())
        return;
    if (term->asDateTime() < inic->asDateTime()) {
        m_dbeFecTerm->clear();
        if (isEditState(ds))
            term->clear();
        throw Exception(QStringLiteral("Fecha de terminación no puede ser menor a Fecha inicial. "));
    }
}

void TFrmBiZelcu::DBCBVerificaClick()
{
    m_gBoMarVeri = false;
    TClientDataSet* ds = mainData();
    if (isEditState(ds)) {
        if (m_dbcbVerifica->checked()) {
            if (m_pwbTeno) {
                TField* guid = ds->findField(QStringLiteral("ADJ_GUID"));
                SClientDataSet* q = openQuery(
                    QStringLiteral("DtsPValAdjun"), QString(),
                    {{QStringLiteral("P_COD_EMPR"), QVariant::fromValue(qint16(sessionContext().gStCodiEmpr.toInt()))},
                     {QStringLiteral("P_ADJ_GUID"), guid ? guid->asString() : QString()}});
                const int count = q->isEmpty() ? 0 : q->fieldByName(QStringLiteral("CAN_REGI"))->asInteger();
                delete q;
                if (count == 0) {
                    ds->fieldByName(QStringLiteral("DAT_VERI"))->setAsString(QStringLiteral("N"));
                    m_dbcbVerifica->setChecked(false);
                    applyVerifierLook();
                    throw Exception(QString::fromUtf8(
                        "Para realizar la verificación es obligatorio que exista un archivo adjunto en el ViduVudozazi."));
                }
            }
            m_gBoMarVeri = true;
            m_dtm->gBoVerificadorAuto = true;
            ds->fieldByName(QStringLiteral("EMP_ORVE"))->setValue(m_dtm->EmpresaOrigen(m_userEmployee));
            ds->fieldByName(QStringLiteral("COD_EVER"))->setValue(m_userEmployee);
            ds->fieldByName(QStringLiteral("FEC_VERI"))->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        } else {
            for (const char* f : {"EMP_ORVE", "COD_EVER", "FEC_VERI"})
                ds->fieldByName(QString::fromLatin1(f))->clear();
        }
    }
    applyVerifierLook();
}

void TFrmBiZelcu::applyVerifierLook()
{
    const bool checked = m_dbcbVerifica->checked();
    m_grpVerificador->setEnabled(checked);
    for (TDBEdit* e : {m_dbeEmpOrve, m_dbeCodEver})
        paintBase(e, checked ? GridColors::clWindow : GridColors::clScrollBar);
}

void TFrmBiZelcu::DBGFrmEditButtonClick()
{
    TField* f = DBGFrm()->selectedField();
    if (!f)
        return;
    const QString name = f->fieldName().toUpper();
    if (name == QLatin1String("FEC_INIC"))
        m_ksFecha1->click();
    else if (name == QLatin1String("FEC_TERM"))
        m_ksFecha2->click();
    else if (name == QLatin1String("PAI_CURS") || name == QLatin1String("DTO_CURS") || name == QLatin1String("MPI_CURS"))
        m_divPol->click();
    else if (name == QLatin1String("MOD_ACAD"))
        KPField2Click();
}

void TFrmBiZelcu::DBGFrmColExit()
{
    TClientDataSet* ds = mainData();
    TField* f = DBGFrm()->selectedField();
    if (!f || !isEditState(ds))
        return;
    const QString name = f->fieldName().toUpper();
    struct PlaceCheck {
        const char* code;
        const char* nameField;
        const char* message;
    };
    const PlaceCheck checks[] = {
        {"PAI_CURS", "DtfPaisCurso", "No Existe País asociado a este Código!!!"},
        {"DTO_CURS", "DtfDptoCurso", "No Existe Departamento asociado a este Código!!!"},
        {"MPI_CURS", "DtfMpioCurso", "No Existe Municipio asociado a este Código!!!"},
    };
    for (const PlaceCheck& c : checks) {
        if (name != QLatin1String(c.code))
            continue;
        TField* placeName = ds->findField(QString::fromLatin1(c.nameField));
        if (!placeName || placeName->asString().trimmed().isEmpty())
            throw Exception(QString::fromUtf8(c.message));
    }
    if (name == QLatin1String("EST_ACTU")) {
        const int col = NumCol(QStringLiteral("FEC_TERM"));
        if (col >= 0) {
            const bool studying = f->asString() == QLatin1String("S");
            TColumn* c = (*DBGFrm()->columns())[col];
            c->setColor(sysColor(studying ? GridColors::clBtnFace : GridColors::clInfoBk));
            c->setReadOnly(studying);
        }
    }
}

void TFrmBiZelcu::DBGFrmKeyPress(QChar& key)
{
    TField* f = DBGFrm()->selectedField();
    if (!f)
        return;
    const QString name = f->fieldName().toUpper();
    if ((name == QLatin1String("NOM_CURS") || name == QLatin1String("NOM_INST") || name == QLatin1String("OBS_ERVA"))
        && key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
}

int TFrmBiZelcu::NumCol(const QString& fieldName) const
{
    const TDBGridColumns* cols = DBGFrm()->columns();
    for (int i = 0; i < cols->count(); ++i)
        if ((*cols)[i]->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TKPField* TFrmBiZelcu::addLookup(QWidget* parent, const QString& name, TDataSet* dataSet, const QString& titulo,
                                 const QStringList& variables, const QStringList& destino, const QStringList& titulos)
{
    auto* lupa = new TKPField(parent);
    lupa->setObjectName(name);
    lupa->setDataSet(dataSet);
    lupa->setServidor(DCOMCnction());
    lupa->setTitulo(titulo);
    lupa->setVariables(variables);
    lupa->setDestino(destino);
    lupa->setTitulos(titulos);
    static const QHash<QString, void (TFrmBiZelcu::*)()> handlers{
        {QStringLiteral("KPFldCod_empl"), &TFrmBiZelcu::KPFldCod_emplClick},
        {QStringLiteral("KPField2"), &TFrmBiZelcu::KPField2Click},
        {QStringLiteral("KPField1"), &TFrmBiZelcu::KPField1Click},
        {QStringLiteral("KPldCOD_EVER"), &TFrmBiZelcu::KPldCOD_EVERClick},
        {QStringLiteral("KPFldTipo"), &TFrmBiZelcu::KPFldTipoClick},
        {QStringLiteral("KPFldPerfil"), &TFrmBiZelcu::KPFldPerfilClick},
        {QStringLiteral("KPFldEspecificacion"), &TFrmBiZelcu::KPFldEspecificacionClick},
    };
    const auto handler = handlers.value(name);
    lupa->OnClick = [this, handler] { UiErrors::guard([this, handler] { (this->*handler)(); }); };
    return lupa;
}

TKPField* TFrmBiZelcu::lookup(const QString& name) const { return findChild<TKPField*>(name); }

QString TFrmBiZelcu::quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString TFrmBiZelcu::company() const { return QString::number(sessionContext().gStCodiEmpr.toInt()); }

void TFrmBiZelcu::openLookup(const QString& name, const QStringList& sql)
{
    TKPField* lupa = lookup(name);
    lupa->setSQL(sql);
    if (abrirLupa)
        abrirLupa(lupa);
    else
        FBoAbrirLupa(lupa);
}

void TFrmBiZelcu::KPFldCod_emplClick()
{
    TClientDataSet* ds = mainData();
    if (!ds || ds->state() != TDataSetState::Insert)
        return;
    openLookup(QStringLiteral("KPFldCod_empl"),
               {QStringLiteral("select cod_empl,nom_empl,ape_empl,cod_inte "), QStringLiteral("from bi_emple where cod_empr = ") + company()});
}

void TFrmBiZelcu::KPField2Click()
{
    if (!editingRecord())
        return;
    openLookup(QStringLiteral("KPField2"), {QStringLiteral(" SELECT COD_MODI, NOM_MODI FROM BI_MODAC "),
                                            QStringLiteral(" WHERE COD_EMPR=") + company(), QStringLiteral(" AND TIP_EDUC = 'N'")});
}

void TFrmBiZelcu::KPField1Click()
{
    if (!editingRecord())
        return;
    TField* modality = mainData()->findField(QStringLiteral("MOD_ACAD"));
    openLookup(QStringLiteral("KPField1"),
               {QStringLiteral(" SELECT COD_PROF,NOM_PROF FROM BI_DMODA "), QStringLiteral(" WHERE COD_EMPR = ") + company(),
                QStringLiteral(" AND TIP_EDUC = 'N' AND COD_MODI = ") + quoted(modality ? modality->asString() : QString())});
}

void TFrmBiZelcu::KPldCOD_EVERClick()
{
    if (!editingRecord())
        return;
    QStringList sql{QStringLiteral("SELECT DISTINCT A.COD_EMPR, A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM NM_CONTR A, BI_EMPLE B   "
                                   "WHERE A.COD_EMPR = B.COD_EMPR   AND A.COD_EMPL = B.COD_EMPL   AND A.IND_ACTI = 'A'")};
    if (!m_gBoGruEmpr)
        sql << QStringLiteral(" AND A.COD_EMPR = ") + company();
    openLookup(QStringLiteral("KPldCOD_EVER"), sql);
}

bool TFrmBiZelcu::prepareProfileLookup()
{
    if (editingRecord() || !m_dtm)
        return false;
    TClientDataSet* profiles = m_dtm->QryBiDtpnf();
    if (!profiles->active())
        return false;
    if (!isEditState(profiles)) {
        if (profiles->isEmpty())
            profiles->insert();
        else
            profiles->edit();
    }
    return true;
}

void TFrmBiZelcu::KPFldTipoClick()
{
    if (!prepareProfileLookup())
        return;
    openLookup(QStringLiteral("KPFldTipo"),
               {QStringLiteral("select COD_REGI,NOM_REGI from AC_TIPRG          "), QStringLiteral("where  COD_EMPR = ") + company(),
                QStringLiteral("  and  TIP_ESTA = 'A'"), QStringLiteral("and    TIP_APLI = 'AC'")});
}

void TFrmBiZelcu::KPFldPerfilClick()
{
    if (!prepareProfileLookup())
        return;
    TField* type = m_dtm->QryBiDtpnf()->findField(QStringLiteral("TIP_REGI"));
    if (!type || type->asString().trimmed().isEmpty())
        throw Exception(QStringLiteral("No Existe Tipo de Registro Para Seleccionar Requisitos!!!"));
    openLookup(QStringLiteral("KPFldPerfil"),
               {QStringLiteral("select cod_requ,nom_requ from AC_REQUI          "), QStringLiteral("where  COD_EMPR = ") + company(),
                QStringLiteral("  and  TIP_ESTA = 'A'"), QStringLiteral(" and    TIP_APLI = 'AC'"),
                QStringLiteral(" and    TIP_REGI = ") + quoted(type->asString())});
}

void TFrmBiZelcu::KPFldEspecificacionClick()
{
    if (!prepareProfileLookup())
        return;
    TField* requirement = m_dtm->QryBiDtpnf()->findField(QStringLiteral("COD_REQU"));
    if (!requirement || requirement->asString().trimmed().isEmpty())
        throw Exception(QStringLiteral("Perfil / Requisito No Existe. Seleccione uno para Continuar!!!"));
    openLookup(QStringLiteral("KPFldEspecificacion"),
               {QStringLiteral("select b.cod_espe,b.nom_espe,b.tip_regi "), QStringLiteral("from   ac_requi a,ac_espec b            "),
                QStringLiteral("where  a.cod_empr = b.cod_empr          "), QStringLiteral("and    a.cod_requ = b.cod_requ          "),
                QStringLiteral("and    a.tip_apli = b.tip_apli          "), QStringLiteral("and    a.tip_regi = b.tip_regi          "),
                QStringLiteral("and    a.TIP_ESTA = 'A'"), QStringLiteral("and    b.TIP_ESTA = 'A'"),
                QStringLiteral("and    a.tip_apli =  'AC'"), QStringLiteral("and    b.tip_regi <> 'S'"),
                QStringLiteral("and    a.cod_empr =  ") + company(), QStringLiteral("and    a.cod_requ =  ") + requirement->asString()});
}

void TFrmBiZelcu::KbeBiDtpnfSetupParametros(TClientDataSet* profiles)
{
    TClientDataSet* ds = mainData();
    if (!profiles || !ds || !ds->active())
        return;
    const auto recordValue = [ds](const char* field) {
        TField* f = ds->findField(QString::fromLatin1(field));
        return f ? f->value() : QVariant();
    };
    const std::pair<QStringList, QVariant> values[] = {
        {{QStringLiteral("cod_empr"), QStringLiteral("P_COD_EMPR")}, QVariant::fromValue(qint16(company().toInt()))},
        {{QStringLiteral("rmt_zelc"), QStringLiteral("P_RMT_ZELC")}, recordValue("RMT_ZELC")},
        {{QStringLiteral("P_COD_EMPL")}, recordValue("COD_EMPL")},
    };
    for (const auto& [names, value] : values)
        for (const QString& name : names)
            if (TParam* p = profiles->params().findParam(name))
                p->setValue(value);
}

QString TFrmBiZelcu::CodiUsua() const { return sessionContext().gStCodiUsua; }

void TFrmBiZelcu::showEvent(QShowEvent* event)
{
    if (!started()) {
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
    TfrmFormaMaestro::showEvent(event);
}

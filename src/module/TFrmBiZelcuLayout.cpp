// The record view: the employee strip and the tabs of basic and additional data.
#include "module/TFrmBiZelcu.h"
#include "module/TFrmBiZelcu_p.h"

#include "attachments/TAdjButton.h"
#include "components/TDBCmbCodigoBox.h"
#include "components/TKPField.h"
#include "components/TKsDivPol.h"
#include "components/TKsFecha.h"
#include "data/SDCOMConnection.h"
#include "module/TDtmBiZelcu.h"
#include "notes/TKNotas.h"
#include "platform/ui/TDBCheckBox.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBMemo.h"
#include "platform/ui/PickerKey.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/UiErrors.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace courseform;

// Builds the record view in the master form's scroll box: the employee strip on top and the tabs
// below it. The form's constructor runs buildRecordView, which calls the builders in turn and
// pairs captions with boxes once the grids are filled. The edit boxes, check boxes, radio groups
// and calendars are tied to dtsFrm, so they show and change the same current record. Builders keep
// pointers to the widgets that the start-up, the record rules and the company change use later, so
// those steps depend on this view being there.
TDBEdit* TFrmBiZelcu::addEdit(QWidget* parent, const QString& name, const QString& field, int width)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(name);
    e->setDataSource(dtsFrm());
    e->setDataField(field);
    // The default width of 0 leaves the size to the layout.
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
    // Has to come last: it searches the finished view for grids. The tab pages are created without
    // a parent and become part of the view through addTab.
    pairLabelsWithBoxes(view);
}

// Each caption stands for the box beside it (or under it, in the employee strip): the
// box's messages name the field as the caption does ("Intensidad").
void TFrmBiZelcu::pairLabelsWithBoxes(QWidget* view)
{
    for (QGridLayout* g : view->findChildren<QGridLayout*>()) {
        auto boxAt = [g](int row, int column) -> TDBEdit* {
            // Gives null for a place outside the grid, for an empty cell and for a cell holding
            // something else. The cell's own widget must be the TDBEdit; a box nested in a holder
            // such as identBox does not count.
            QLayoutItem* item = row < g->rowCount() && column < g->columnCount() ? g->itemAtPosition(row, column) : nullptr;
            return item ? qobject_cast<TDBEdit*>(item->widget()) : nullptr;
        };
        for (int i = 0; i < g->count(); ++i) {
            auto* caption = qobject_cast<QLabel*>(g->itemAt(i)->widget());
            // Skips cells that hold no label, and captions that already have a buddy, so an
            // earlier pairing is kept.
            if (!caption || caption->buddy())
                continue;
            int row = 0, column = 0, rows = 0, columns = 0;
            g->getItemPosition(i, &row, &column, &rows, &columns);
            // The search starts after the columns the caption spans, then goes to the row under
            // it. "Intensidad" in column 0 finds DBEnum_hora in column 1. "Nombres" at row 0,
            // column 1 has another caption on its right, so it takes the box at row 1, column 1.
            if (TDBEdit* box = boxAt(row, column + columns))
                caption->setBuddy(box);
            else if (TDBEdit* below = boxAt(row + rows, column))
                caption->setBuddy(below);
        }
    }
}

// Row 0 holds the captions and row 1 the boxes, column by column. pairLabelsWithBoxes relies on
// this, as it looks under a caption when there is no box on its right.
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
    // A grid cell takes one widget here, so the code box and its lookup share a holder.
    auto* identBox = new QWidget(strip);
    auto* identLayout = new QHBoxLayout(identBox);
    identLayout->setContentsMargins(0, 0, 0, 0);
    identLayout->addWidget(m_dbeCodEmpl);
    // The lists line up by position: nom_empl, DtfNomEmpl and the title "Nombres" all stand
    // second. A column added to one list needs its partner in the others.
    TKPField* empleados = addLookup(identBox, QStringLiteral("KPFldCod_empl"), mainData(), QStringLiteral("Empleados Base de Datos"),
                                    {"cod_empl", "nom_empl", "ape_empl", "cod_inte"},
                                    {"cod_empl", "DtfNomEmpl", "DtfApeEmpl", "DtfCodInte"},
                                    {QString::fromUtf8("Identificación"), "Nombres", "Apellidos", "Cod. Interno"});
    empleados->setToolTip(QStringLiteral("Lupa de Ayuda Empleados"));
    PickerKey::bind(m_dbeCodEmpl, empleados);
    identLayout->addWidget(empleados);
    g->addWidget(identBox, 1, 0);
    // Column 0 is taken by identBox. The three fields use columns 1 to 3, which leaves col at 4
    // for the notes button.
    int col = 1;
    for (const char* f : {"DtfNomEmpl", "DtfApeEmpl", "DtfCodInte"}) {
        TDBEdit* e = addEdit(strip, QStringLiteral("DBE") + QString::fromLatin1(f), QString::fromLatin1(f));
        // These boxes show the data that goes with the employee code, so they cannot be typed in.
        e->setReadOnly(true);
        g->addWidget(e, 1, col++);
    }
    m_notasEmpleado = new TKNotas(strip);
    m_notasEmpleado->setObjectName(QStringLiteral("KNotasEmpleado"));
    m_notasEmpleado->setToolTip(QStringLiteral("Notas / Alertas"));
    m_notasEmpleado->setCampo(QStringLiteral("COD_EMPL"));
    m_notasEmpleado->setTituloForma(caption());
    // The view is also built when the form has no data module, and then the notes get no dataset.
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
    // The last widget of a row advances the counter in its own call. A widget inserted after that
    // call lands one row lower.
    int row = 0;
    g->addWidget(label(tab, QStringLiteral("LblModalidad"), QString::fromUtf8("Modalidad Académica")), row, 0);
    auto* modBox = new QWidget(tab);
    auto* modLayout = new QHBoxLayout(modBox);
    modLayout->setContentsMargins(0, 0, 0, 0);
    TDBEdit* modCode = addEdit(modBox, QStringLiteral("DBEmod_acad"), QStringLiteral("mod_acad"), 60);
    modLayout->addWidget(modCode);
    TKPField* modLookup = addLookup(modBox, QStringLiteral("KPField2"), mainData(), QStringLiteral(" Lista de Valores"),
                                    {"COD_MODI", "NOM_MODI"}, {"mod_acad", "DtfModalidad"}, {"Codigo", "Nombre"});
    modLayout->addWidget(modLookup);
    PickerKey::bind(modCode, modLookup);
    g->addWidget(modBox, row, 1);
    TDBEdit* modalidad = addEdit(tab, QStringLiteral("DBEDtfModalidad"), QStringLiteral("DtfModalidad"));
    modalidad->setReadOnly(true);
    // Spans columns 2 to 4, the width left beside the caption and the code.
    g->addWidget(modalidad, row++, 2, 1, 3);
    g->addWidget(label(tab, QStringLiteral("LblCurso"), QStringLiteral("Curso")), row, 0);
    auto* profBox = new QWidget(tab);
    auto* profLayout = new QHBoxLayout(profBox);
    profLayout->setContentsMargins(0, 0, 0, 0);
    TDBEdit* profCode = addEdit(profBox, QStringLiteral("DBECOD_PROF"), QStringLiteral("COD_PROF"), 60);
    profLayout->addWidget(profCode);
    TKPField* profLookup = addLookup(profBox, QStringLiteral("KPField1"), mainData(), TKPField::kDefaultTitulo, {"COD_PROF"},
                                     {"cod_prof"}, {"Codigo", "Nombre Curso"});
    profLayout->addWidget(profLookup);
    PickerKey::bind(profCode, profLookup);
    g->addWidget(profBox, row, 1);
    // Unlike the modality name above, this box is left open for typing.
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
    // Matched to the items by position: "Días" is third and so is D. Reordering one list without
    // the other would store the wrong unit.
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
    // Shares the row with the radio group, which fills columns 0 and 1, so the counter moves on
    // here and not in the line before.
    g->addWidget(buildStudyChecks(tab), row++, 2, 1, 3);

    g->addWidget(label(tab, QStringLiteral("LblCalificacion"), QString::fromUtf8("Calificación")), row, 0);
    g->addWidget(addEdit(tab, QStringLiteral("DBEcal_curs"), QStringLiteral("cal_curs"), 60), row++, 1);
    // The dates fill one row across the five columns, so a single step of the counter is enough.
    addCourseDates(tab, g, row++);

    // The attachment button of the course record, for files of every kind.
    g->addWidget(label(tab, QStringLiteral("LblAdjuntos"), QString::fromUtf8("Visualización y/o Cargue Archivos:")), row, 0, 1, 2);
    auto* adjuntos = new QWidget(tab);
    adjuntos->setObjectName(QStringLiteral("PnlAdjuntos"));
    auto* adjLayout = new QHBoxLayout(adjuntos);
    adjLayout->setContentsMargins(0, 0, 0, 0);
    m_adjButton = new TAdjButton(adjuntos);
    m_adjButton->setObjectName(QStringLiteral("AdjButton1"));
    // The button knows its table from here on. Its dataset and connection come later, from
    // bindAttachmentButton during the start-up.
    m_adjButton->setTable(QStringLiteral("BI_ZELCU"));
    m_adjButton->setHint(QStringLiteral("Archivos adjuntos"));
    // Gives the form its turn when the button is clicked, so AdjButton1Click can hand over the
    // dataset, the user and the company while the record is being edited.
    m_adjButton->OnHostClick = [this] { AdjButton1Click(); };
    adjLayout->addWidget(m_adjButton);
    adjLayout->addStretch(1);
    g->addWidget(adjuntos, row++, 2);
    // The counter now stands one past the last used row. That empty row takes the spare height,
    // which keeps the rows above together at the top, and column 4 takes the spare width.
    g->setRowStretch(row, 1);
    g->setColumnStretch(4, 1);
    return tab;
}

QWidget* TFrmBiZelcu::buildStudyChecks(QWidget* parent)
{
    auto* checks = new QWidget(parent);
    auto* checkLayout = new QVBoxLayout(checks);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    m_dbcbActual = new TDBCheckBox(checks);
    m_dbcbActual->setObjectName(QStringLiteral("DBCBActual"));
    m_dbcbActual->setCaption(QStringLiteral("Estudia Actualmente"));
    m_dbcbTermino = new TDBCheckBox(checks);
    m_dbcbTermino->setObjectName(QStringLiteral("DBCBTermino"));
    m_dbcbTermino->setCaption(QStringLiteral("Termino Curso"));
    // Both boxes get the same S and N and differ in their field. The pairs also set the order on
    // screen, with "Estudia Actualmente" on top.
    for (auto [box, field] : {std::pair{m_dbcbActual, "est_actu"}, std::pair{m_dbcbTermino, "est_term"}}) {
        box->setValueChecked(QStringLiteral("S"));
        box->setValueUnchecked(QStringLiteral("N"));
        box->setDataSource(dtsFrm());
        box->setDataField(QString::fromLatin1(field));
        checkLayout->addWidget(box);
    }
    // The click handlers lead to the record rules, which keep the two answers consistent with the
    // rest of the record.
    m_dbcbActual->OnClick = [this](TDBCheckBox*) { UiErrors::guard([this] { DBCBActualClick(); }); };
    m_dbcbTermino->OnClick = [this](TDBCheckBox*) { UiErrors::guard([this] { DBCBTerminoClick(); }); };
    return checks;
}

// The start and end dates with their calendars; leaving the end date checks it.
void TFrmBiZelcu::addCourseDates(QWidget* tab, QGridLayout* g, int row)
{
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
    // The start date has columns 1 and 2 for its box and calendar. The end date has column 4
    // alone, so both widgets go into one holder.
    auto* termBox = new QWidget(tab);
    auto* termLayout = new QHBoxLayout(termBox);
    termLayout->setContentsMargins(0, 0, 0, 0);
    termLayout->addWidget(m_dbeFecTerm);
    termLayout->addWidget(m_ksFecha2);
    // Column 4 is the one that stretches; this filler takes the extra width and keeps the calendar
    // next to its box.
    termLayout->addStretch(1);
    g->addWidget(termBox, row, 4);
    PickerKey::bind(m_dbeFecInic, m_ksFecha1);
    PickerKey::bind(m_dbeFecTerm, m_ksFecha2);
    // A double click in a date box presses its calendar button, so both ways follow the same path.
    m_dbeFecInic->OnDblClick = [this](TDBEdit*) { m_ksFecha1->click(); };
    m_dbeFecTerm->OnDblClick = [this](TDBEdit*) { m_ksFecha2->click(); };
    m_dbeFecTerm->OnExit = [this](TDBEdit*) { UiErrors::guard([this] { DBEfec_termExit(); }); };
    // The end date can also be set from the calendar without leaving the box, so the check hangs
    // on both events. The start date gets no such handler here.
    m_ksFecha2->OnClick = [this] { UiErrors::guard([this] { DBEfec_termExit(); }); };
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
    // The row order matters twice: it places the rows, and the loop turns the row number into the
    // index of the place label. The country must stay first.
    const Place places[] = {{"LblPais", "pai_curs", "DtfPaisCurso"},
                            {"LblDepartamento", "dto_curs", "DtfDptoCurso"},
                            {"LblMunicipio", "mpi_curs", "DtfMpioCurso"},
                            {"LblLocalidad", "LOC_CURS", "DtfLocaCurso"}};
    int row = 0;
    QList<TDBEdit*> placeCodes;
    for (const Place& p : places) {
        // The country's caption is fixed. The others come from m_labels at index row - 1, so
        // LblMunicipio in row 2 uses placeLabel[1].
        QLabel* l = label(lugar, QString::fromLatin1(p.labelName), row == 0 ? QString::fromUtf8("País") : m_labels.placeLabel[row - 1]);
        // Kept so that applyLabels can change the text when the company's country or division
        // names change. It writes to all three pointers without a check, so this loop has to fill
        // them.
        if (row > 0)
            m_placeLabels[row - 1] = l;
        g->addWidget(l, row, 0);
        placeCodes << addEdit(lugar, QStringLiteral("DBE") + QString::fromLatin1(p.code), QString::fromLatin1(p.code), 50);
        g->addWidget(placeCodes.last(), row, 1);
        TDBEdit* name = addEdit(lugar, QStringLiteral("DBE") + QString::fromLatin1(p.name), QString::fromLatin1(p.name));
        // The code box beside it is the one to type in; the name is for reading.
        name->setReadOnly(true);
        g->addWidget(name, row, 2);
        ++row;
    }
    m_divPol = new TKsDivPol(lugar);
    m_divPol->setObjectName(QStringLiteral("KsDivPol1"));
    m_divPol->setToolTip(QString::fromUtf8("División Política"));
    m_divPol->setDataSource(dtsFrm());
    m_divPol->setRemoteServer(DCOMCnction());
    // Country, department, municipality and locality, in the same order as the rows above.
    m_divPol->setCampos({QStringLiteral("pai_curs"), QStringLiteral("dto_curs"), QStringLiteral("mpi_curs"), QStringLiteral("LOC_CURS")});
    // One picker serves the four code boxes, since it covers the whole chain of places. It sits in
    // row 0, to the right of the names.
    for (TDBEdit* code : placeCodes)
        PickerKey::bind(code, m_divPol);
    g->addWidget(m_divPol, 0, 3);
    // After the loop the counter is 4, an unused row that absorbs the spare height.
    g->setRowStretch(row, 1);
    // With the 2 given to the other group below, the place group gets three fifths of the spare
    // width.
    layout->addWidget(lugar, 3);

    auto* otros = new QGroupBox(QStringLiteral("Otros Datos"), tab);
    otros->setObjectName(QStringLiteral("GrpBxOtros"));
    auto* o = new QGridLayout(otros);
    o->addWidget(label(otros, QStringLiteral("LblValor"), QStringLiteral("Valor Curso")), 0, 0);
    o->addWidget(addEdit(otros, QStringLiteral("DBEval_curs"), QStringLiteral("val_curs"), 100), 0, 1);
    o->addWidget(label(otros, QStringLiteral("LblPorcentaje"), QStringLiteral("Porcentaje ")), 1, 0);
    o->addWidget(addEdit(otros, QStringLiteral("DBEpor_empr"), QStringLiteral("por_empr"), 50), 1, 1);
    // The sign is a label of its own, to the right of the box. It has no box on its right or under
    // it, so pairLabelsWithBoxes leaves it without a buddy.
    o->addWidget(label(otros, QStringLiteral("LblSignoPorcentaje"), QStringLiteral("%")), 1, 2);
    o->addWidget(label(otros, QStringLiteral("LblFolio"), QStringLiteral("Folio")), 2, 0);
    o->addWidget(addEdit(otros, QStringLiteral("DBEfol_zelc"), QStringLiteral("fol_zelc"), 100), 2, 1);
    auto* clase = new TDBRadioGroup(otros);
    clase->setObjectName(QStringLiteral("DBRGrel_acio"));
    clase->setCaption(QStringLiteral(" &Clase"));
    clase->setItems({QStringLiteral("General"), QStringLiteral("Especifica"), QStringLiteral("Relacionada")});
    // Matched to the items by position. The grid's pick list for REL_ACIO starts its entries with
    // the same letters, so a change here has to be made there too.
    clase->setValues({QStringLiteral("G"), QStringLiteral("E"), QStringLiteral("R")});
    clase->setDataSource(dtsFrm());
    clase->setDataField(QStringLiteral("rel_acio"));
    // Spans the three columns used above for the caption, the box and the percent sign.
    o->addWidget(clase, 3, 0, 1, 3);
    o->setRowStretch(4, 1);
    layout->addWidget(otros, 2);
    return tab;
}

// The course records form: its creation, its start-up and the queries it opens on the
// connection.
#include "module/TFrmBiZelcu.h"
#include "module/TFrmBiZelcu_p.h"

#include "module/CourseReportFeature.h"

#include "attachments/TAdjButton.h"
#include "components/TKsInfoAyuda.h"
#include "components/TTarvelDBgrid.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "session/TSessionContext.h"
#include "module/TDtmBiZelcu.h"
#include "notes/TKNotas.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TParams.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKSDBQbe.h"

#include <QLabel>
#include <QTabWidget>

using namespace courseform;

namespace {

// Builds the course records form, links its grid and data source to the record rules, and starts
// the program session. The constructor sets up the connection, grid, record view and help keys;
// FormCreate later binds the main dataset, lets the master form start, and then does the steps
// that need the logged-in user. Event handlers that already hang on the grid's key press and on
// the data source are saved and run before this form's own. Small reads go through openQuery,
// whose callers delete the dataset they get back.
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

    // m_dtm is a QPointer, so it turns null when the data module is destroyed. A form built
    // without a module is still assembled here, and FormCreate refuses to start it.
    if (m_dtm)
        m_dtm->QryBiZelcu()->setRemoteServer(DCOMCnction());

    // The record view has to be built before the help keys below, which find LblIdentificacion and
    // LblModalidad by object name among its labels.
    buildGridColumns();
    buildRecordView();
    hookDataSource();

    // The labels of the employee and the modality open their related programs.
    m_infoAyuda = new TKsInfoAyuda(this);
    m_infoAyuda->setObjectName(QStringLiteral("KsInfoAyuda"));
    m_infoAyuda->asignar(findChild<QLabel*>(QStringLiteral("LblIdentificacion")), QStringLiteral("cod_empl"), 0);
    m_infoAyuda->asignar(findChild<QLabel*>(QStringLiteral("LblModalidad")), QStringLiteral("COD_MODI"), 1);

    addFeature(std::make_unique<CourseReportFeature>(this));
}

TFrmBiZelcu::~TFrmBiZelcu() = default;

void TFrmBiZelcu::buildGridColumns()
{
    const QStringList none;
    // The order here is the column order. The pick list entries begin with the one-letter code of
    // the value: the same S and N that the study check boxes store in est_actu and est_term, and
    // the G, E and R of the class radio group. The last member asks for an ellipsis button, whose
    // click ends in DBGFrmEditButtonClick.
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
    // Saved before it is replaced, otherwise the master form's key handling would be lost. The key
    // is passed by reference, so DBGFrmKeyPress sees it as the earlier handler left it.
    m_prevKeyPress = DBGFrm()->OnKeyPress;
    DBGFrm()->OnKeyPress = [this](TDBGrid* grid, QChar& key) {
        if (m_prevKeyPress)
            m_prevKeyPress(grid, key);
        DBGFrmKeyPress(key);
    };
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
        // A null field is taken as a change of the whole record and refreshes the look; a change
        // of NUM_HORA alone does not. Case is ignored because field names are written in both
        // cases across the form.
        if (!field || field->fieldName().compare(QLatin1String("DAT_VERI"), Qt::CaseInsensitive) == 0)
            applyVerifierLook();
    };
}

TClientDataSet* TFrmBiZelcu::mainData() const { return m_dtm ? m_dtm->QryBiZelcu() : nullptr; }

bool TFrmBiZelcu::editingRecord() const { return isEditState(mainData()); }

// Two guards work here: m_created covers the one-time preparation, and started() tells whether the
// master form's start-up went through. If that start-up throws, another call skips the preparation
// and tries the master form again.
void TFrmBiZelcu::FormCreate()
{
    const bool first = !m_created;
    if (first) {
        if (!m_dtm)
            throw Exception(QStringLiteral("Debe asignar el dataset principal del programa"));
        SClientDataSet* qry = m_dtm->QryBiZelcu();
        TSessionContext& s = sessionContext();
        // Taken before the master form's start-up can change the statement, because
        // initQbeOnDesignedStatement goes back to this text.
        m_gStSQLQryBiZelcu = qry->commandText();
        dtsFrm()->setDataSet(qry);
        qbe().setDataset(qry);
        s.gStNombProg = programCode();
        // The master form's start-up sets gStCodiUsua only after this step: until then the
        // stamp names the user of this load, never one left from an earlier session.
        m_dtm->inicializar(qry, s.gStUsuarioCarga, s.gStDriverDB);
        m_qbePerfiles->setDataset(m_dtm->QryBiDtpnf());
        m_qbePerfiles->setTag(1);
        m_qbePerfiles->inicializar(s.gBoUsuaAudi);
        // Set last, so an exception in any step above makes the next call repeat the whole block.
        m_created = true;
    }
    // Read before the master call to tell a start that happens now from an earlier one. The steps
    // after it run when the value goes from false to true.
    const bool wasStarted = started();
    TfrmFormaMaestro::FormCreate();
    if (wasStarted || !started())
        return;
    // The master form's start-up ran the company change (this form's, with its own steps).
    m_dtm->gStCodiUsua = sessionContext().gStCodiUsua;
    applyStartLabels();
    m_notasEmpleado->setUsuario(sessionContext().gStCodiUsua);
    m_tabs->setCurrentIndex(0);
    bindAttachmentButton();
    readUserEmployee();
    m_dtm->gStSqlBiDtpnf = m_dtm->QryBiDtpnf()->commandText();
}

void TFrmBiZelcu::bindAttachmentButton()
{
    TClientDataSet* qry = mainData();
    m_adjButton->setDataset(qry);
    m_adjButton->setRemoteServer(DCOMCnction());
    m_dtm->OnHabilitarAdjuntos = [this](bool on) { m_adjButton->setEnabled(on); };
    // The data module hears of the change first, then the dataset is recalculated.
    m_adjButton->OnAdjuntosCambiados = [this] {
        m_dtm->adjuntosDeRegistroCambiados(mainData());
        mainData()->recalculate();
    };
    // The dataset may have been opened before the callback above was set, so the button's state is
    // also worked out once here. Whether it is open is asked before whether it has rows.
    m_adjButton->setEnabled(qry->active() && !qry->isEmpty());
    if (qry->active() && !qry->isEmpty())
        m_adjButton->setAttachmentsGlyph(m_adjButton->existenAdjuntos());
}

void TFrmBiZelcu::AdjButton1Click()
{
    if (!editingRecord())
        return;
    m_adjButton->setDataset(mainData());
    m_adjButton->setUsuario(sessionContext().gStCodiUsua);
    m_adjButton->setEmpresa(sessionContext().gSmEmpresaActual);
}

// Needs gStCodiUsua, so FormCreate calls it after the master form's start-up.
void TFrmBiZelcu::readUserEmployee()
{
    SClientDataSet* q = openQuery(QStringLiteral("DtsPUsuarios"), QString(),
                                  {{QStringLiteral("P_COD_USUA"), sessionContext().gStCodiUsua}});
    m_userEmployee = q->isEmpty() ? 0 : q->fieldByName(QStringLiteral("COD_EMPL"))->asFloat();
    delete q;
}

// Returns an open dataset that the caller deletes; the form is its parent as well, so one left
// over goes with the form. An empty command text leaves the provider's own statement in use.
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
        // A parameter the dataset already has is reused. A new one is String for a QString value
        // and Smallint for any other type, so company codes are passed as qint16.
        if (!p)
            p = &q->params().createParam(value.typeId() == QMetaType::QString ? FieldType::String : FieldType::Smallint, name);
        p->setValue(value);
    }
    try {
        q->open();
    } catch (...) {
        // The caller gets no pointer when opening fails, so the dataset is freed here before the
        // error goes on.
        delete q;
        throw;
    }
    return q;
}

QString TFrmBiZelcu::CodiUsua() const { return sessionContext().gStCodiUsua; }

void TFrmBiZelcu::showEvent(QShowEvent* event)
{
    // The program's start-up runs before the ancestor's show handling.
    startOnce();
    TfrmFormaMaestro::showEvent(event);
}

// The course records data module: its datasets, their fields and handlers, and the
// company and employee it answers for.
#include "module/TDtmBiZelcu.h"
#include "module/TDtmBiZelcu_p.h"

#include "data/SClientDataSet.h"
#include "data/SDataSource.h"
#include "session/TSessionContext.h"
#include "platform/db/TDateTimeField.h"
#include "platform/db/TFloatField.h"
#include "platform/db/TIntegerField.h"
#include "platform/db/TSmallintField.h"
#include "platform/db/TStringField.h"

using namespace coursedata;

namespace {

// One row per specification of a requirement, joined on company, requirement and tip_apli. The
// condition on tip_regi drops the rows marked 'S' and, as SQL comparisons go, also those where it
// is null. The two parameters are company and requirement, in the order the QryAcRequi scroll
// handler passes them.
const QString kPerfilesSql = QStringLiteral(
    "select a.cod_empr, a.cod_requ, b.cod_espe, b.nom_espe, b.pun_requi, b.tip_regi from ac_requi a, ac_espec b "
    "where a.cod_empr = b.cod_empr and a.cod_requ = b.cod_requ and a.tip_apli = b.tip_apli and a.tip_apli = 'AC' "
    "and b.tip_regi <> 'S' and a.cod_empr = :cod_empr and a.cod_requ = :cod_requ");

} // namespace

// Datasets and data sources are created first, then the fields, then the handlers, because the
// later steps reach the datasets through the member pointers. A new dataset belongs before
// createCourseFields().
TDtmBiZelcu::TDtmBiZelcu(QObject* owner) : TKDtmCliente(owner)
{
    setName(QStringLiteral("DtmBiZelcu"));

    m_qryBiZelcu = newDataSet(QStringLiteral("QryBiZelcu"), mainProvider(), mainStatement());
    // The master form finds a dataset's main table through this property.
    m_qryBiZelcu->setProperty("SMainTable", mainTable());
    m_dtsBiZelcu = new SDataSource(this);
    m_dtsBiZelcu->setName(QStringLiteral("DtsBiZelcu"));
    m_dtsBiZelcu->setDataSet(m_qryBiZelcu);

    m_qryBiDtpnf = newDataSet(QStringLiteral("QryBiDtpnf"), QStringLiteral("DtsPBiDtpnf"), profileStatement());
    // A copy of the statement just given to QryBiDtpnf, so that restoring it brings back the
    // filter on company, course record and employee.
    gStSqlBiDtpnf = profileStatement();
    m_dtsBiDtpnf = new SDataSource(this);
    m_dtsBiDtpnf->setName(QStringLiteral("DtsBiDtpnf"));
    m_dtsBiDtpnf->setDataSet(m_qryBiDtpnf);

    m_qryBusEmpl = newDataSet(QStringLiteral("QryBusEmpl"), QStringLiteral("DtsPBusEmpl"),
                              QStringLiteral("select cod_empr,cod_empl,ape_empl,nom_empl,cod_inte from Bi_emple where cod_empr = :pCodEmpr"));
    // Uses the same company and TIP_EDUC = 'N' filter as the count in qryBiZelcuBeforePost, so a
    // modality found here also passes that check. Change both together.
    m_qryBiModac = newDataSet(QStringLiteral("QryBiModac"), QStringLiteral("DtsPBiModac"),
                              QStringLiteral("select * from BI_MODAC where COD_EMPR = :P_COD_EMPR and TIP_EDUC = 'N'"));
    // Looked up before a course record is posted, by company, modality and COD_PROF. The values
    // are handed over as a plain list, so the parameters must keep this order.
    m_qryDModac = newDataSet(QStringLiteral("QryDModac"), QStringLiteral("DtsPDModac"),
                             QStringLiteral("SELECT * FROM BI_DMODA WHERE COD_EMPR = :PSMCOD_EMPR AND TIP_EDUC = 'N' AND "
                                            "COD_MODI = :PSTCOD_MODI AND COD_PROF = :PSTCOD_PROF"));
    m_qryAcTiprg = newDataSet(QStringLiteral("QryAcTiprg"), QStringLiteral("DtsPAcTiprg"),
                              QStringLiteral("select COD_EMPR,COD_REGI,NOM_REGI,DES_REGI,TIP_APLI,TIP_ESTA from AC_TIPRG where COD_EMPR = :P_COD_EMPR"));
    // Takes four values: company, TIP_APLI, COD_REGI and COD_REQU. The scroll handler of
    // QryAcTiprg passes them in exactly this order, so moving a condition here means moving its
    // value there.
    m_qryAcRequi = newDataSet(QStringLiteral("QryAcRequi"), QStringLiteral("DtsPAcRequi"),
                              QStringLiteral("select cod_empr,cod_requ,nom_requ,tip_regi,TIP_ESTA,tip_apli from ac_requi where cod_empr = "
                                             ":COD_EMPR and tip_apli = :TIP_APLI and tip_regi = :COD_REGI and cod_requ = :COD_REQU"));
    m_dtsAcTiprg = new SDataSource(this);
    m_dtsAcTiprg->setName(QStringLiteral("DtsAcTiprg"));
    m_dtsAcTiprg->setDataSet(m_qryAcTiprg);
    m_dtsAcRequi = new SDataSource(this);
    m_dtsAcRequi->setName(QStringLiteral("DtsAcRequi"));
    m_dtsAcRequi->setDataSet(m_qryAcRequi);
    // Created without a statement; the constructor sets kPerfilesSql on it as its last step.
    m_qryPerfiles = newDataSet(QStringLiteral("QryPerfiles"), QStringLiteral("DtsPPerfiles"));
    m_qryEspec = newDataSet(QStringLiteral("QryEspec"), QStringLiteral("DtsPEspec"),
                            QStringLiteral("SELECT * FROM AC_ESPEC WHERE COD_EMPR = :PSMCOD_EMPR AND COD_REQU = :PSMCOD_REQU AND "
                                           "COD_ESPE = :PSMCOD_ESPE AND TIP_APLI = :PSTTIP_APLI"));
    m_qryNmContr = newDataSet(QStringLiteral("QryNmContr"), QStringLiteral("DtsPNmContr"),
                              QStringLiteral("SELECT COD_EMPL, COD_CARG, IND_ACTI FROM NM_CONTR WHERE COD_EMPR = :PCOD_EMPR AND "
                                             "COD_EMPL = :PCOD_EMPL AND IND_ACTI = 'A'"));
    // No statement is given here, so the parameter is declared by hand. EmpresaOrigen sets it by
    // name, and the name must stay the same in both places.
    m_qryNmContrSE = newDataSet(QStringLiteral("QryNmContrSE"), QStringLiteral("DtsPNmContrSE"));
    m_qryNmContrSE->params().createParam(FieldType::Float, QStringLiteral("P_COD_EMPL"));
    m_qryBIDtpca = newDataSet(QStringLiteral("QryBIDtpca"), QStringLiteral("DtsPBIDtpca"),
                              QStringLiteral("SELECT PUN_REQU FROM BI_DTPCA WHERE COD_EMPR = :PCOD_EMPR AND COD_CARG = :PCOD_CARG AND "
                                             "COD_REQU = :PCOD_REQU AND COD_ESPE = :PCOD_ESPE"));
    m_qryAcPlant = newDataSet(QStringLiteral("QryAcPlant"), QStringLiteral("DtsPAcPlant"),
                              QStringLiteral("SELECT RMT_PLAN, COD_EMPL FROM AC_PLANT WHERE COD_EMPR = :PCOD_EMPR AND COD_EMPL = :PCOD_EMPL"));
    m_qryAcRepla = newDataSet(QStringLiteral("QryAcRepla"), QStringLiteral("DtsPAcRepla"),
                              QStringLiteral("SELECT COD_REQU, COD_ESPE, PUN_REQU FROM AC_REPLA WHERE COD_EMPR = :PCOD_EMPR AND "
                                             "RMT_PLAN = :PRMT_PLAN AND COD_REQU = :PCOD_REQU AND COD_ESPE = :PCOD_ESPE"));
    m_qrySlParsl = newDataSet(QStringLiteral("QrySlParsl"), QStringLiteral("DtsPSlParsl"),
                              QStringLiteral("SELECT ARC_PHAT, VAL_PCAP FROM SL_PARSL WHERE COD_EMPR = :P_COD_EMPR"));
    m_qryBiEmple = newDataSet(QStringLiteral("QryBiEmple"), QStringLiteral("DtsPBiEmple"));
    m_qryBiEmple->params().createParam(FieldType::Smallint, QStringLiteral("cod_empr"));
    m_qryBiEmple->params().createParam(FieldType::Float, QStringLiteral("cod_empl"));
    // Despite its name, COD_INTE is compared with cod_empr, so it takes a company code. The inner
    // select turns that into the company's pai_empr, which then picks the GN_PAPAI row.
    m_qryGnPapai = newDataSet(QStringLiteral("QryGnPapai"), QStringLiteral("DtsPGnPapai"),
                              QStringLiteral("SELECT * FROM GN_PAPAI WHERE COD_INTE = (SELECT pai_empr FROM gn_empre WHERE cod_empr = :COD_INTE)"));
    m_qryPeConfi = newDataSet(QStringLiteral("QryPeConfi"), QStringLiteral("DtsPPeConfi"),
                              QStringLiteral("SELECT * FROM PE_CONFI WHERE COD_EMPR = :COD_EMPR"));
    m_qryValAdjun = newDataSet(QStringLiteral("QryValAdjun"), QStringLiteral("DtsPValAdjun"));
    m_qryValAdjun->params().createParam(FieldType::Smallint, QStringLiteral("P_COD_EMPR"));
    m_qryValAdjun->params().createParam(FieldType::String, QStringLiteral("P_ADJ_GUID"));
    // Also without a statement; ConsultarPaiEmpr fills P_COD_EMPR by name and reads PAI_EMPR from
    // the result.
    m_qryGnEmpre = newDataSet(QStringLiteral("QryGnEmpre"), QStringLiteral("DtsPGnEmpre"));
    m_qryGnEmpre->params().createParam(FieldType::Smallint, QStringLiteral("P_COD_EMPR"));
    m_qryGnUsuar = newDataSet(QStringLiteral("QryGnUsuar"), QStringLiteral("DtsPUsuarios"),
                              QStringLiteral("SELECT COD_USUA, NOM_USUA, COD_EMPL FROM GN_USUAR WHERE COD_USUA = :P_COD_USUA"));
    m_qryGnRadju = newDataSet(QStringLiteral("QryGnRadju"), QStringLiteral("DtsPGnRadju"));
    m_qryGnRadju->params().createParam(FieldType::Smallint, QStringLiteral("COD_EMPR"));
    m_qryGnRadju->params().createParam(FieldType::String, QStringLiteral("PRO_CODI"));
    m_qryGnRadju->params().createParam(FieldType::String, QStringLiteral("RAD_LLAV"));
    m_qryGnRadju->params().createParam(FieldType::String, QStringLiteral("PST_RAD_TABL"));
    m_qryGnAdjun = newDataSet(QStringLiteral("QryGnAdjun"), QStringLiteral("DtsPGnAdjun"));
    m_qryGnAdjun->params().createParam(FieldType::Smallint, QStringLiteral("COD_EMPR"));
    m_qryGnAdjun->params().createParam(FieldType::Integer, QStringLiteral("RAD_CONT"));
    // The cod_empl value is matched against COD_CONV, and the fixed PRO_CESO keeps out the rows of
    // other processes.
    m_qrySlArcon = newDataSet(QStringLiteral("QrySlArcon"), QStringLiteral("DtsPSlArcon"),
                              QStringLiteral("select * from SL_ARCON where COD_EMPR = :cod_empr and COD_CONV = :cod_empl and PRO_CESO = 'BI_ZELCU'"));
    m_qryGnPazol = newDataSet(QStringLiteral("QryGnPazol"), QStringLiteral("DtsPGnPazol"),
                              QStringLiteral("SELECT * FROM GN_PAZOL WHERE COD_EMPR = :P_COD_EMPR"));

    createCourseFields();
    createProfileFields();
    attachHandlers();
    m_qryPerfiles->setCommandText(kPerfilesSql);
}

// Nothing is deleted by hand, since the datasets and data sources were created with the module as
// their owner.
TDtmBiZelcu::~TDtmBiZelcu() = default;

// With an empty sql the command text is left unset. Callers that rely on this either declare the
// parameters themselves, as for QryGnEmpre, or set the text later, as for QryPerfiles.
SClientDataSet* TDtmBiZelcu::newDataSet(const QString& name, const QString& provider, const QString& sql)
{
    auto* ds = new SClientDataSet(this);
    ds->setName(name);
    ds->setProviderName(provider);
    if (!sql.isEmpty())
        ds->setCommandText(sql);
    return ds;
}

// Declares the key columns, the columns that have a validation and the calculated ones. Other
// columns used by the module, such as ACT_USUA or ADJ_GUID, are not declared here.
void TDtmBiZelcu::createCourseFields()
{
    SClientDataSet* q = m_qryBiZelcu;
    // A braced list is evaluated from left to right, so the fields are added in the order
    // COD_EMPR, RMT_ZELC, COD_EMPL, which is also the order of the key list.
    QList<TField*> keys{q->addField<TSmallintField>(kCodEmpr), q->addField<TIntegerField>(kRmtZelc),
                        q->addField<TFloatField>(kCodEmpl)};
    q->addField<TStringField>(QStringLiteral("MOD_ACAD"), FieldKind::Data, 2)->OnValidate = [this](TField* f) { validarModAcad(f); };
    q->addField<TStringField>(QStringLiteral("COD_PROF"), FieldKind::Data, 7)->OnValidate = [this](TField* f) { validarCodProf(f); };
    q->addField<TDateTimeField>(QStringLiteral("FEC_INIC"))->OnValidate = [this](TField* f) { validarFecInic(f); };
    q->addField<TDateTimeField>(QStringLiteral("FEC_TERM"))->OnValidate = [this](TField* f) { validarFecTerm(f); };
    q->addField<TFloatField>(QStringLiteral("COD_EVER"))->OnValidate = [this](TField* f) { validarCodEver(f); };
    setDataSetOptions(q, mainTable(), keys, {});

    // Name, label and size of the calculated text columns. The labels contain accented letters,
    // which is why they are read as UTF-8 below. The names are the link to the code that fills the
    // columns, so renaming one here is not enough.
    const QList<std::tuple<const char*, const char*, int>> calc = {
        {"DtfNomEmpl", "Nombres", 35},
        {"DtfApeEmpl", "Apellidos", 35},
        {"DtfCodInte", "Cod. Interno", 30},
        {"DtfModalidad", "Descripción Modalidad", 50},
        {"DtfPaisCurso", "Nombre País Curso", 35},
        {"DtfDptoCurso", "Nombre Departamento Curso", 35},
        {"DtfMpioCurso", "Nombre Municipio Curso", 35},
        {"DtfLocaCurso", "Nombre Localidad Curso", 40},
        {"DtfNmbVerficador", "Nombre Verficador", 50},
    };
    for (const auto& [name, label, size] : calc)
        q->addField<TStringField>(QString::fromUtf8(name), FieldKind::Calculated, size)->setDisplayLabel(QString::fromUtf8(label));
    q->addField<TIntegerField>(QStringLiteral("DtfCant"), FieldKind::Calculated)->setDisplayLabel(QStringLiteral("Cantidad Adjuntos"));
    applyLabels(q, kCourseLabels);
}

// Same pattern as createCourseFields(), with a five-column key and change handlers in place of
// validations.
void TDtmBiZelcu::createProfileFields()
{
    SClientDataSet* q = m_qryBiDtpnf;
    TField* empl = nullptr;
    TField* requ = nullptr;
    TField* espe = nullptr;
    // The assignments inside the list keep the requirement, specification and employee fields at
    // hand, since the calls below need them individually.
    QList<TField*> keys{q->addField<TSmallintField>(kCodEmpr), q->addField<TIntegerField>(kRmtZelc),
                        requ = q->addField<TSmallintField>(kCodRequ), espe = q->addField<TSmallintField>(kCodEspe),
                        empl = q->addField<TFloatField>(kCodEmpl)};
    setDataSetOptions(q, QStringLiteral("BI_DTPNF"), keys, {empl});
    // Typing another requirement runs the same step as moving to another profile row, so both
    // paths leave the dependent lookups in step with the row.
    requ->OnChange = [this](TField*) { requisitoActual(); };
    // Copies the score from the row on which QryPerfiles currently stands; it does not search by
    // the new code. Whoever sets the specification must therefore have QryPerfiles on the matching
    // row. With QryPerfiles closed or empty the score keeps its value.
    espe->OnChange = [this](TField*) {
        if (m_qryPerfiles->active() && !m_qryPerfiles->isEmpty())
            m_qryBiDtpnf->fieldByName(kPunRequ)->setValue(m_qryPerfiles->fieldByName(QStringLiteral("pun_requi"))->value());
    };
    q->addField<TStringField>(QStringLiteral("DtfTipo"), FieldKind::Calculated, 50)->setDisplayLabel(QStringLiteral("Tipo"));
    q->addField<TStringField>(QStringLiteral("DtfNmbPerfil"), FieldKind::Calculated, 50)->setDisplayLabel(QStringLiteral("Nombre Perfil"));
    q->addField<TStringField>(QStringLiteral("DtfNmbEspecificacion"), FieldKind::Calculated, 50)
        ->setDisplayLabel(QStringLiteral("Nombre Especificacion"));
    q->addField<TStringField>(QStringLiteral("DtfCompetencia"), FieldKind::Calculated, 25)->setDisplayLabel(QStringLiteral("Competencia"));
    applyLabels(q, kProfileLabels);
}

// Besides wiring the events, this sets up a chain of lookups: a move in QryAcTiprg reopens
// QryAcRequi, and a move there reopens QryPerfiles. Each link goes to the server, so moving
// through QryAcTiprg in a loop is costly.
void TDtmBiZelcu::attachHandlers()
{
    SClientDataSet* z = m_qryBiZelcu;
    z->OnNewRecord = [this](TDataSet* ds) { qryBiZelcuNewRecord(ds); };
    z->AfterEdit = [this](TDataSet* ds) { qryBiZelcuAfterEdit(ds); };
    z->BeforePost = [this](TDataSet* ds) { qryBiZelcuBeforePost(ds); };
    z->AfterPost = [this](TDataSet* ds) { qryBiZelcuAfterPost(ds); };
    z->AfterOpen = [this](TDataSet* ds) { qryBiZelcuAfterOpen(ds); };
    z->AfterCancel = [this](TDataSet* ds) { qryBiZelcuAfterCancel(ds); };
    z->AfterScroll = [this](TDataSet* ds) { qryBiZelcuAfterScroll(ds); };
    z->OnCalcFields = [this](TDataSet* ds) { qryBiZelcuCalcFields(ds); };
    // Both events drop the kept names and counts: a reopening passes through the close, while a
    // refresh leaves the dataset open and needs its own hook.
    z->AfterClose = [this](TDataSet*) { invalidarCache(); };
    z->BeforeRefresh = [this](TDataSet*) { invalidarCache(); };

    // Files added or removed through the module's own attachment datasets.
    auto filesChanged = [this](TDataSet* ds) { adjuntosCambiadosEnGrupo(ds->fieldByName(QStringLiteral("RAD_CONT"))->value()); };
    // A deletion is caught before it happens because RAD_CONT has to be read while the row still
    // exists. An added or changed row is handled once it is posted.
    m_qryGnAdjun->AfterPost = filesChanged;
    m_qryGnAdjun->BeforeDelete = filesChanged;
    // A count may be kept under the ADJ_GUID or under the record's key text. The GUID alone would
    // miss the second kind, so the header number is reported as well.
    auto headerChanged = [this](TDataSet* ds) {
        adjuntosCambiados(ds->fieldByName(QStringLiteral("ADJ_GUID"))->value());
        adjuntosCambiadosEnGrupo(ds->fieldByName(QStringLiteral("RAD_CONT"))->value());
    };
    m_qryGnRadju->AfterPost = headerChanged;
    m_qryGnRadju->BeforeDelete = headerChanged;

    SClientDataSet* p = m_qryBiDtpnf;
    p->OnNewRecord = [this](TDataSet* ds) { qryBiDtpnfNewRecord(ds); };
    p->AfterEdit = [this](TDataSet* ds) { qryBiDtpnfAfterEdit(ds); };
    p->BeforePost = [this](TDataSet* ds) { qryBiDtpnfBeforePost(ds); };
    p->OnCalcFields = [this](TDataSet* ds) { qryBiDtpnfCalcFields(ds); };
    p->AfterOpen = [](TDataSet* ds) { applyLabels(ds, kProfileLabels); };
    // A null field means that the row as a whole changed, as on a move or an opening. Edits of a
    // single column arrive with their field and are ignored here, because the requirement has its
    // own change handler.
    m_dtsBiDtpnf->OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            requisitoActual();
    };

    m_dtsAcRequi->OnDataChange = [this](TDataSource*, TField* f) {
        if (!f && m_qryPerfiles->active())
            m_qryPerfiles->first();
    };
    m_dtsAcTiprg->OnDataChange = [this](TDataSource*, TField* f) {
        if (!f && m_qryAcRequi->active())
            m_qryAcRequi->first();
    };
    // The requirement comes from the current profile row, not from the row scrolled to. For
    // example, a type with TIP_APLI 'AC' and COD_REGI 3, while the profile row holds requirement
    // 12, opens QryAcRequi with company, 'AC', 3 and 12.
    m_qryAcTiprg->AfterScroll = [this](TDataSet* ds) {
        consultar(m_qryAcRequi, {company(), valueOf(ds, QStringLiteral("TIP_APLI")), valueOf(ds, QStringLiteral("COD_REGI")),
                                 valueOf(m_qryBiDtpnf, kCodRequ)});
    };
    // Last link of the chain: loads the specifications of the requirement now current, from which
    // the score is later copied.
    m_qryAcRequi->AfterScroll = [this](TDataSet* ds) {
        consultar(m_qryPerfiles, {company(), valueOf(ds, QStringLiteral("cod_requ"))});
    };
}

// Read from the session on each call and not kept, so after a change of company the next query
// already uses the new one.
qint16 TDtmBiZelcu::company() const
{
    return sessionContext().gSmEmpresaActual;
}

// This is the clock of the machine running the program, not the database server's; the ACT_HORA
// stamps depend on it.
QDateTime TDtmBiZelcu::now()
{
    return QDateTime::currentDateTime();
}

// The form may not have attached its callback yet, and calling an empty std::function would throw.
void TDtmBiZelcu::setHabilitarAdjuntos(bool on)
{
    if (OnHabilitarAdjuntos)
        OnHabilitarAdjuntos(on);
}

// Clearing the flag makes the per-company lists load again when next needed. Pointers to entries
// of m_empleados become invalid here, so none may be held across this call.
void TDtmBiZelcu::invalidarCache()
{
    m_listsLoaded = false;
    m_modalidades.clear();
    m_empleados.clear();
    m_verificadores.clear();
    m_divisiones.clear();
    m_adjuntos.clear();
    m_nombresPerfil.clear();
}

// ---- company and employee ----

qint16 TDtmBiZelcu::ConsultarPaiEmpr()
{
    // The dataset is closed first so that the opening runs again with the present company rather
    // than keeping an earlier result.
    m_qryGnEmpre->close();
    m_qryGnEmpre->params().paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company());
    m_qryGnEmpre->open();
    // The result is narrowed to 16 bits, so country codes must not exceed 32767.
    return qint16(validarVariantInt(valueOf(m_qryGnEmpre, QStringLiteral("PAI_EMPR"))));
}

// Two lookups in order of preference, the second made only when the first finds nothing. With
// current company 1, an employee with an active contract there gives 1; if the only contract found
// is in company 3, the result is 3.
int TDtmBiZelcu::EmpresaOrigen(double pDbCodEmpl)
{
    consultar(m_qryNmContr, {company(), pDbCodEmpl});
    if (!m_qryNmContr->isEmpty())
        return company();
    m_qryNmContrSE->close();
    m_qryNmContrSE->params().paramByName(QStringLiteral("P_COD_EMPL")).setAsFloat(pDbCodEmpl);
    m_qryNmContrSE->open();
    // Takes the company from the row the dataset stands on after opening, so if there are several
    // contracts the first one returned decides.
    return var::toInt(valueOf(m_qryNmContrSE, kCodEmpr));
}

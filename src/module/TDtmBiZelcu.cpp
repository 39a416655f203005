#include "module/TDtmBiZelcu.h"

#include "data/SClientDataSet.h"
#include "data/SDataSource.h"
#include "session/TSessionContext.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/NumberFormat.h"
#include "platform/db/TDateTimeField.h"
#include "platform/db/TFloatField.h"
#include "platform/db/TIntegerField.h"
#include "platform/db/TSmallintField.h"
#include "platform/db/TStringField.h"

#include <cmath>
#include <utility>

namespace {

const QString kCodEmpr = QStringLiteral("COD_EMPR");
const QString kRmtZelc = QStringLiteral("RMT_ZELC");
const QString kCodEmpl = QStringLiteral("COD_EMPL");
const QString kCodRequ = QStringLiteral("COD_REQU");
const QString kCodEspe = QStringLiteral("COD_ESPE");
const QString kPunRequ = QStringLiteral("PUN_REQU");

const QString kPerfilesSql = QStringLiteral(
    "select a.cod_empr, a.cod_requ, b.cod_espe, b.nom_espe, b.pun_requi, b.tip_regi from ac_requi a, ac_espec b "
    "where a.cod_empr = b.cod_empr and a.cod_requ = b.cod_requ and a.tip_apli = b.tip_apli and a.tip_apli = 'AC' "
    "and b.tip_regi <> 'S' and a.cod_empr = :cod_empr and a.cod_requ = :cod_requ");

const QString kSqlTipo = QStringLiteral(
    "SELECT NOM_REGI FROM AC_TIPRG WHERE COD_EMPR = :pCodEmpr AND COD_REGI = UPPER(:pCodRegi) AND TIP_APLI = UPPER(:pTipApli)");
const QString kSqlPerfil = QStringLiteral("SELECT NOM_REQU FROM ac_requi WHERE COD_EMPR = :pCodEmpr AND TIP_REGI = UPPER(:pTipRegi) "
                                          "AND COD_REQU = :pCodRequ AND TIP_APLI = UPPER(:pTipApli)");
const QString kSqlEspecificacion =
    QStringLiteral("SELECT NOM_ESPE FROM ac_espec WHERE COD_EMPR = :pCodEmpr AND TIP_REGI = UPPER(:pTipRegi) AND COD_REQU = :pCodRequ "
                   "AND COD_ESPE = :pCodEspe AND TIP_APLI = UPPER(:pTipApli)");

// Display labels of the course record columns.
const QList<std::pair<const char*, const char*>> kCourseLabels = {
    {"COD_EMPR", "Empresa"},
    {"RMT_ZELC", "Secuencial"},
    {"COD_EMPL", "Identificación"},
    {"MOD_ACAD", "Modalidad Académica"},
    {"COD_PROF", "Profesión "},
    {"NOM_CURS", "Nombre Curso"},
    {"NOM_INST", "Nombre Institución"},
    {"NUM_HORA", "Horas"},
    {"UNI_TIEM", "Unidad Tiempo"},
    {"ANO_CURS", "Año Curso"},
    {"FEC_INIC", "Fecha Inicial"},
    {"FEC_TERM", "Fecha Final"},
    {"EST_ACTU", "¿Actualmente?"},
    {"EST_TERM", "¿Terminado?"},
    {"PAI_CURS", "País Curso"},
    {"DTO_CURS", "Departamento Curso"},
    {"MPI_CURS", "Municipio Curso"},
    {"LOC_CURS", "Localidad Curso"},
    {"CAL_CURS", "Calificación"},
    {"POR_EMPR", "% Empresa"},
    {"VAL_CURS", "Valor"},
    {"REL_ACIO", "Clase"},
    {"DAT_VERI", "Verificación"},
    {"OBS_ERVA", "Observaciones"},
    {"ACT_USUA", "Usuario"},
    {"ACT_HORA", "Fecha"},
    {"ACT_ESTA", "Operación"},
    {"RMT_IMAG", "Secuencial Imagen"},
    {"FOL_ZELC", "Folio"},
    {"NOM_ESPE", "Nombre Específico del Curso"},
    {"CUR_INEX", "¿Curso Interno o Externo?"},
    {"IND_VARM", "Valido Requisitos"},
    {"EMP_ORVE", "Empresa Origen Verificador"},
    {"COD_EVER", "Identificación Verificador"},
    {"FEC_VERI", "Fecha Verificación"},
    {"CAS_CONT", "Secuencial WorkFlow"},
    {"ADJ_GUID", "Identificador GUID"},
};

const QList<std::pair<const char*, const char*>> kProfileLabels = {
    {"RMT_ZELC", "Secuencial"},      {"COD_REQU", "Requisito / Perfil"}, {"COD_ESPE", "Especificación"},
    {"TIP_REGI", "Tipo Registro"},   {"PUN_OBTE", "Puntaje Obtenido "},  {"PUN_REQU", "Puntaje Requerido"},
};

void applyLabels(TDataSet* ds, const QList<std::pair<const char*, const char*>>& labels)
{
    for (const auto& [name, label] : labels)
        if (TField* f = ds->findField(QString::fromUtf8(name)))
            f->setDisplayLabel(QString::fromUtf8(label));
}

bool isBlank(const QVariant& v)
{
    return var::isNullOrEmpty(v) || (var::isTextKind(v) && v.toString().trimmed().isEmpty());
}

// A dataset's field value, null when the dataset is closed or empty.
QVariant valueOf(TDataSet* ds, const QString& field)
{
    if (!ds->active() || ds->isEmpty())
        return var::null();
    return ds->fieldByName(field)->value();
}

QString numberText(double v)
{
    return QString::number(v, 'f', std::floor(v) == v ? 0 : 6);
}

QString keyOf(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& v : values)
        parts << (var::isNullOrEmpty(v) ? QStringLiteral("\x1") : v.toString());
    return parts.join(u'|');
}

// Calculation of display columns switched off while defaults are set, on again after.
class CalcFieldsOff {
public:
    explicit CalcFieldsOff(TDataSet* ds) : m_ds(ds), m_was(ds->autoCalcFields()) { ds->setAutoCalcFields(false); }
    ~CalcFieldsOff() { m_ds->setAutoCalcFields(m_was); }

private:
    TDataSet* m_ds;
    bool m_was;
};

} // namespace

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
    gStSqlBiDtpnf = profileStatement();
    m_dtsBiDtpnf = new SDataSource(this);
    m_dtsBiDtpnf->setName(QStringLiteral("DtsBiDtpnf"));
    m_dtsBiDtpnf->setDataSet(m_qryBiDtpnf);

    m_qryBusEmpl = newDataSet(QStringLiteral("QryBusEmpl"), QStringLiteral("DtsPBusEmpl"),
                              QStringLiteral("select cod_empr,cod_empl,ape_empl,nom_empl,cod_inte from Bi_emple where cod_empr = :pCodEmpr"));
    m_qryBiModac = newDataSet(QStringLiteral("QryBiModac"), QStringLiteral("DtsPBiModac"),
                              QStringLiteral("select * from BI_MODAC where COD_EMPR = :P_COD_EMPR and TIP_EDUC = 'N'"));
    m_qryDModac = newDataSet(QStringLiteral("QryDModac"), QStringLiteral("DtsPDModac"),
                             QStringLiteral("SELECT * FROM BI_DMODA WHERE COD_EMPR = :PSMCOD_EMPR AND TIP_EDUC = 'N' AND "
                                            "COD_MODI = :PSTCOD_MODI AND COD_PROF = :PSTCOD_PROF"));
    m_qryAcTiprg = newDataSet(QStringLiteral("QryAcTiprg"), QStringLiteral("DtsPAcTiprg"),
                              QStringLiteral("select COD_EMPR,COD_REGI,NOM_REGI,DES_REGI,TIP_APLI,TIP_ESTA from AC_TIPRG where COD_EMPR = :P_COD_EMPR"));
    m_qryAcRequi = newDataSet(QStringLiteral("QryAcRequi"), QStringLiteral("DtsPAcRequi"),
                              QStringLiteral("select cod_empr,cod_requ,nom_requ,tip_regi,TIP_ESTA,tip_apli from ac_requi where cod_empr = "
                                             ":COD_EMPR and tip_apli = :TIP_APLI and tip_regi = :COD_REGI and cod_requ = :COD_REQU"));
    m_dtsAcTiprg = new SDataSource(this);
    m_dtsAcTiprg->setName(QStringLiteral("DtsAcTiprg"));
    m_dtsAcTiprg->setDataSet(m_qryAcTiprg);
    m_dtsAcRequi = new SDataSource(this);
    m_dtsAcRequi->setName(QStringLiteral("DtsAcRequi"));
    m_dtsAcRequi->setDataSet(m_qryAcRequi);
    m_qryPerfiles = newDataSet(QStringLiteral("QryPerfiles"), QStringLiteral("DtsPPerfiles"));
    m_qryEspec = newDataSet(QStringLiteral("QryEspec"), QStringLiteral("DtsPEspec"),
                            QStringLiteral("SELECT * FROM AC_ESPEC WHERE COD_EMPR = :PSMCOD_EMPR AND COD_REQU = :PSMCOD_REQU AND "
                                           "COD_ESPE = :PSMCOD_ESPE AND TIP_APLI = :PSTTIP_APLI"));
    m_qryNmContr = newDataSet(QStringLiteral("QryNmContr"), QStringLiteral("DtsPNmContr"),
                              QStringLiteral("SELECT COD_EMPL, COD_CARG, IND_ACTI FROM NM_CONTR WHERE COD_EMPR = :PCOD_EMPR AND "
                                             "COD_EMPL = :PCOD_EMPL AND IND_ACTI = 'A'"));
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
    m_qryGnPapai = newDataSet(QStringLiteral("QryGnPapai"), QStringLiteral("DtsPGnPapai"),
                              QStringLiteral("SELECT * FROM GN_PAPAI WHERE COD_INTE = (SELECT pai_empr FROM gn_empre WHERE cod_empr = :COD_INTE)"));
    m_qryPeConfi = newDataSet(QStringLiteral("QryPeConfi"), QStringLiteral("DtsPPeConfi"),
                              QStringLiteral("SELECT * FROM PE_CONFI WHERE COD_EMPR = :COD_EMPR"));
    m_qryValAdjun = newDataSet(QStringLiteral("QryValAdjun"), QStringLiteral("DtsPValAdjun"));
    m_qryValAdjun->params().createParam(FieldType::Smallint, QStringLiteral("P_COD_EMPR"));
    m_qryValAdjun->params().createParam(FieldType::String, QStringLiteral("P_ADJ_GUID"));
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
    m_qrySlArcon = newDataSet(QStringLiteral("QrySlArcon"), QStringLiteral("DtsPSlArcon"),
                              QStringLiteral("select * from SL_ARCON where COD_EMPR = :cod_empr and COD_CONV = :cod_empl and PRO_CESO = 'BI_ZELCU'"));
    m_qryGnPazol = newDataSet(QStringLiteral("QryGnPazol"), QStringLiteral("DtsPGnPazol"),
                              QStringLiteral("SELECT * FROM GN_PAZOL WHERE COD_EMPR = :P_COD_EMPR"));

    createCourseFields();
    createProfileFields();
    attachHandlers();
    m_qryPerfiles->setCommandText(kPerfilesSql);
}

TDtmBiZelcu::~TDtmBiZelcu() = default;

SClientDataSet* TDtmBiZelcu::newDataSet(const QString& name, const QString& provider, const QString& sql)
{
    auto* ds = new SClientDataSet(this);
    ds->setName(name);
    ds->setProviderName(provider);
    if (!sql.isEmpty())
        ds->setCommandText(sql);
    return ds;
}

void TDtmBiZelcu::createCourseFields()
{
    SClientDataSet* q = m_qryBiZelcu;
    QList<TField*> keys{q->addField<TSmallintField>(kCodEmpr), q->addField<TIntegerField>(kRmtZelc),
                        q->addField<TFloatField>(kCodEmpl)};
    q->addField<TStringField>(QStringLiteral("MOD_ACAD"), FieldKind::Data, 2)->OnValidate = [this](TField* f) { validarModAcad(f); };
    q->addField<TStringField>(QStringLiteral("COD_PROF"), FieldKind::Data, 7)->OnValidate = [this](TField* f) { validarCodProf(f); };
    q->addField<TDateTimeField>(QStringLiteral("FEC_INIC"))->OnValidate = [this](TField* f) { validarFecInic(f); };
    q->addField<TDateTimeField>(QStringLiteral("FEC_TERM"))->OnValidate = [this](TField* f) { validarFecTerm(f); };
    q->addField<TFloatField>(QStringLiteral("COD_EVER"))->OnValidate = [this](TField* f) { validarCodEver(f); };
    setDataSetOptions(q, mainTable(), keys, {});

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

void TDtmBiZelcu::createProfileFields()
{
    SClientDataSet* q = m_qryBiDtpnf;
    TField* empl = nullptr;
    TField* requ = nullptr;
    TField* espe = nullptr;
    QList<TField*> keys{q->addField<TSmallintField>(kCodEmpr), q->addField<TIntegerField>(kRmtZelc),
                        requ = q->addField<TSmallintField>(kCodRequ), espe = q->addField<TSmallintField>(kCodEspe),
                        empl = q->addField<TFloatField>(kCodEmpl)};
    setDataSetOptions(q, QStringLiteral("BI_DTPNF"), keys, {empl});
    requ->OnChange = [this](TField*) { requisitoActual(); };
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
    z->AfterClose = [this](TDataSet*) { invalidarCache(); };
    z->BeforeRefresh = [this](TDataSet*) { invalidarCache(); };

    SClientDataSet* p = m_qryBiDtpnf;
    p->OnNewRecord = [this](TDataSet* ds) { qryBiDtpnfNewRecord(ds); };
    p->AfterEdit = [this](TDataSet* ds) { qryBiDtpnfAfterEdit(ds); };
    p->BeforePost = [this](TDataSet* ds) { qryBiDtpnfBeforePost(ds); };
    p->OnCalcFields = [this](TDataSet* ds) { qryBiDtpnfCalcFields(ds); };
    p->AfterOpen = [](TDataSet* ds) { applyLabels(ds, kProfileLabels); };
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
    m_qryAcTiprg->AfterScroll = [this](TDataSet* ds) {
        consultar(m_qryAcRequi, {company(), valueOf(ds, QStringLiteral("TIP_APLI")), valueOf(ds, QStringLiteral("COD_REGI")),
                                 valueOf(m_qryBiDtpnf, kCodRequ)});
    };
    m_qryAcRequi->AfterScroll = [this](TDataSet* ds) {
        consultar(m_qryPerfiles, {company(), valueOf(ds, QStringLiteral("cod_requ"))});
    };
}

qint16 TDtmBiZelcu::company() const
{
    return sessionContext().gSmEmpresaActual;
}

QDateTime TDtmBiZelcu::now()
{
    return QDateTime::currentDateTime();
}

void TDtmBiZelcu::setHabilitarAdjuntos(bool on)
{
    if (OnHabilitarAdjuntos)
        OnHabilitarAdjuntos(on);
}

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

// ---- course records ----

void TDtmBiZelcu::qryBiZelcuNewRecord(TDataSet* ds)
{
    CalcFieldsOff off(ds);
    gBoEdit = false;
    setHabilitarAdjuntos(false);
    ds->fieldByName(kRmtZelc)->setAsInteger(0);
    ds->fieldByName(QStringLiteral("REL_ACIO"))->setAsString(QStringLiteral("G"));
    ds->fieldByName(QStringLiteral("DAT_VERI"))->setAsString(QStringLiteral("N"));
    ds->fieldByName(QStringLiteral("EST_TERM"))->setAsString(QStringLiteral("N"));
    ds->fieldByName(QStringLiteral("EST_ACTU"))->setAsString(QStringLiteral("S"));
    ds->fieldByName(kCodEmpr)->setAsInteger(company());
    ds->fieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodiUsua);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(now());
    ds->fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
}

void TDtmBiZelcu::qryBiZelcuAfterEdit(TDataSet* ds)
{
    ds->fieldByName(kCodEmpr)->setAsInteger(company());
    ds->fieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodiUsua);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(now());
    ds->fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("M"));
    setHabilitarAdjuntos(true);
    gBoEdit = true;
}

void TDtmBiZelcu::qryBiZelcuBeforePost(TDataSet* ds)
{
    TField* modAcad = ds->fieldByName(QStringLiteral("MOD_ACAD"));
    TField* fecInic = ds->fieldByName(QStringLiteral("FEC_INIC"));
    TField* fecTerm = ds->fieldByName(QStringLiteral("FEC_TERM"));
    if (isBlank(modAcad->value()))
        throw Exception(QStringLiteral("Debe ingresar modalidad académica."));
    if (fecInic->isNull())
        throw Exception(QStringLiteral("Debe ingresar fecha inicial."));
    consultar(qryTemporal(),
              QStringLiteral("SELECT COUNT(*) AS CANTIDAD FROM BI_MODAC WHERE COD_EMPR = :P_COD_EMPR AND TIP_EDUC = 'N' AND "
                             "COD_MODI = :P_COD_MODI"),
              {company(), modAcad->asString()});
    if (qryTemporal()->isEmpty() || qryTemporal()->fields().first()->asInteger() == 0)
        throw Exception(QStringLiteral("Debe ingresar una modalidad académica válida."));
    if (!fecInic->displayText().isEmpty() && !fecTerm->displayText().isEmpty() && fecTerm->asDateTime() < fecInic->asDateTime())
        throw Exception(QStringLiteral("Fecha de Inicio del Curso no Puede ser Mayor a la Fecha de Finalización!!!"));
    abrirPerfiles();
    consultar(m_qryDModac, {company(), modAcad->asString(), ds->fieldByName(QStringLiteral("COD_PROF"))->value()});
    const std::pair<QString, QString> questions[] = {
        {kCodRequ, QStringLiteral("No se encuentran código de Requerimiento en la definición de perfiles.\rDesea continuar?")},
        {kCodEspe, QStringLiteral("No se encuentran código de Especificación en la definición de perfiles.\rDesea continuar?")},
    };
    for (const auto& [field, question] : questions) {
        if (!var::isNullOrEmpty(valueOf(m_qryDModac, field)))
            continue;
        if (DialogService::instance().messageBox(MessageRequest{QString(), question, MsgIcon::Confirmation,
                                                                MsgButton::Ok | MsgButton::No, MsgButton::None}) != MsgButton::Ok)
            Abort();
    }
}

void TDtmBiZelcu::qryBiZelcuAfterPost(TDataSet*)
{
    invalidarCache();
    m_qryBiZelcu->applyUpdates(-1);
    InsertarPerfiles();
    AbrirDetalles();
    setHabilitarAdjuntos(true);
}

void TDtmBiZelcu::qryBiZelcuAfterOpen(TDataSet* ds)
{
    applyLabels(ds, kCourseLabels);
    if (TField* f = ds->findField(QStringLiteral("ADJ_GUID")))
        f->setVisible(false);
    setHabilitarAdjuntos(!ds->isEmpty());
}

void TDtmBiZelcu::qryBiZelcuAfterCancel(TDataSet*)
{
    setHabilitarAdjuntos(true);
}

void TDtmBiZelcu::qryBiZelcuAfterScroll(TDataSet*)
{
    AbrirDetalles();
}

// ---- field validations ----

void TDtmBiZelcu::validarModAcad(TField* f)
{
    if (isBlank(f->value()))
        return;
    consultar(m_qryBiModac, {company()});
    m_listsLoaded = false;
    if (!m_qryBiModac->locate(QStringLiteral("COD_EMPR;COD_MODI"), QVariantList{company(), f->asString()}))
        throw Exception(QStringLiteral("Modalidad Academica No Existe en Base de Datos!!!!"));
}

void TDtmBiZelcu::validarFecInic(TField* f)
{
    if (f->isNull())
        return;
    const QDateTime inic = f->asDateTime();
    if (inic.date() > QDate::currentDate())
        throw Exception(QStringLiteral("Fecha de Inicio del curso no puede ser mayor que la actual!!!"));
    TField* term = f->dataSet()->fieldByName(QStringLiteral("FEC_TERM"));
    if (!term->displayText().isEmpty() && inic > term->asDateTime())
        throw Exception(QStringLiteral("Fecha de Inicio del Curso no Puede ser Mayor a la Fecha de Finalización!!!"));
}

void TDtmBiZelcu::validarFecTerm(TField* f)
{
    if (f->isNull())
        return;
    const QDateTime term = f->asDateTime();
    if (term.date() > QDate::currentDate())
        throw Exception(QStringLiteral("Fecha de Finalización del curso no puede ser mayor que la actual!!!"));
    TField* inic = f->dataSet()->fieldByName(QStringLiteral("FEC_INIC"));
    if (!inic->displayText().isEmpty() && term < inic->asDateTime())
        throw Exception(QStringLiteral("Fecha de Finalización del curso no Puede ser Menor a la Fecha Inicial !!!"));
}

void TDtmBiZelcu::validarCodEver(TField* f)
{
    struct ClearAuto {
        bool& flag;
        ~ClearAuto() { flag = false; }
    } clear{gBoVerificadorAuto};
    if (f->isNull())
        return;
    const QVariant empresa = f->dataSet()->fieldByName(QStringLiteral("EMP_ORVE"))->value();
    if (var::isNullOrEmpty(empresa))
        throw Exception(QStringLiteral("Debe diligenciar el campo Empresa Origen."));
    if (gBoVerificadorAuto)
        return;
    consultar(m_qryNmContr, {empresa, f->asFloat()});
    if (m_qryNmContr->isEmpty())
        throw Exception(QStringLiteral("El Verificador %1 no existe o no tiene un contrato activo, por favor valide.").arg(numberText(f->asFloat())));
}

void TDtmBiZelcu::validarCodProf(TField* f)
{
    if (isBlank(f->value()))
        return;
    TDataSet* ds = f->dataSet();
    consultar(m_qryDModac, {company(), ds->fieldByName(QStringLiteral("MOD_ACAD"))->value(), f->asString()});
    if (m_qryDModac->isEmpty())
        throw Exception(QStringLiteral("No Existe Codigo del Curso !!!"));
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setValue(m_qryDModac->fieldByName(QStringLiteral("NOM_PROF"))->value());
}

// ---- display columns ----

void TDtmBiZelcu::cargarListas()
{
    const qint16 empresa = company();
    if (m_listsLoaded && m_listsCompany == empresa)
        return;
    m_modalidades.clear();
    m_empleados.clear();
    // Opened directly: moving these lists would set off their scroll handlers once per row.
    for (SClientDataSet* ds : {m_qryBiModac, m_qryBusEmpl, m_qryAcTiprg}) {
        ds->close();
        ds->params()[0].setAsSmallInt(empresa);
        ds->disableControls();
        auto scroll = std::exchange(ds->AfterScroll, nullptr);
        try {
            ds->open();
        } catch (...) {
            ds->AfterScroll = std::move(scroll);
            ds->enableControls();
            throw;
        }
        ds->AfterScroll = std::move(scroll);
        ds->enableControls();
    }
    for (int r = 0; r < m_qryBiModac->recordCount(); ++r)
        m_modalidades.insert(m_qryBiModac->valueAt(r, m_qryBiModac->fieldByName(QStringLiteral("COD_MODI"))->index()).toString(),
                             m_qryBiModac->valueAt(r, m_qryBiModac->fieldByName(QStringLiteral("NOM_MODI"))->index()).toString());
    const int iEmpl = m_qryBusEmpl->fieldByName(QStringLiteral("cod_empl"))->index();
    const int iNom = m_qryBusEmpl->fieldByName(QStringLiteral("nom_empl"))->index();
    const int iApe = m_qryBusEmpl->fieldByName(QStringLiteral("ape_empl"))->index();
    const int iInte = m_qryBusEmpl->fieldByName(QStringLiteral("cod_inte"))->index();
    for (int r = 0; r < m_qryBusEmpl->recordCount(); ++r)
        m_empleados.insert(qint64(std::llround(m_qryBusEmpl->valueAt(r, iEmpl).toDouble())),
                           Employee{m_qryBusEmpl->valueAt(r, iNom).toString(), m_qryBusEmpl->valueAt(r, iApe).toString(),
                                    m_qryBusEmpl->valueAt(r, iInte).toString()});
    m_listsLoaded = true;
    m_listsCompany = empresa;
}

QString TDtmBiZelcu::nombreVerificador(const QVariant& empresa, const QVariant& empleado)
{
    const QString key = keyOf({empresa, empleado});
    auto it = m_verificadores.constFind(key);
    if (it != m_verificadores.constEnd())
        return *it;
    m_qryBiEmple->close();
    m_qryBiEmple->params().paramByName(QStringLiteral("cod_empr")).setValue(empresa);
    m_qryBiEmple->params().paramByName(QStringLiteral("cod_empl")).setValue(empleado);
    m_qryBiEmple->open();
    QString name;
    if (!m_qryBiEmple->isEmpty())
        name = m_qryBiEmple->fieldByName(QStringLiteral("APE_EMPL"))->asString().trimmed() + u' ' +
               m_qryBiEmple->fieldByName(QStringLiteral("NOM_EMPL"))->asString().trimmed();
    m_verificadores.insert(key, name);
    return name;
}

QStringList TDtmBiZelcu::nombresDivision(const QVariantList& codes)
{
    QVariantList sent;
    for (const QVariant& c : codes)
        sent << (var::isNullOrEmpty(c) ? QVariant(0) : QVariant(c.toInt()));
    const QString key = keyOf(sent);
    auto it = m_divisiones.constFind(key);
    if (it != m_divisiones.constEnd())
        return *it;
    SDCOMConnection* connection = dcomConnection();
    if (!connection)
        throw Exception(QStringLiteral("El servidor remoto no está asignado o no es del tipo SDCOMConnection"));
    QVariantList args{QVariant(sent), QVariant(QVariantList()), QVariant(QString())};
    const QVariant rc = connection->appServer()->call(QStringLiteral("DiviPol"), args);
    if (var::toInt(rc) != 0)
        throw Exception(var::toString(args.value(2)));
    QStringList names;
    const QVariantList out = args.value(1).toList();
    for (int i = 0; i < sent.size(); ++i)
        names << (i < out.size() && !var::isNullOrEmpty(out[i]) ? out[i].toString() : QString());
    m_divisiones.insert(key, names);
    return names;
}

void TDtmBiZelcu::LocalQuerys(const QVariantList& codes, TDataSet* target, const QStringList& fieldNames)
{
    const QStringList names = nombresDivision(codes);
    for (int i = 0; i < fieldNames.size() && i < names.size(); ++i)
        target->fieldByName(fieldNames[i])->setAsString(names[i]);
}

int TDtmBiZelcu::cantidadAdjuntos(const QVariant& guid)
{
    if (isBlank(guid))
        return 0;
    const QString key = guid.toString();
    auto it = m_adjuntos.constFind(key);
    if (it != m_adjuntos.constEnd())
        return *it;
    consultar(qryTemporal(), QStringLiteral("SELECT RAD_CONT FROM GN_RADJU WHERE COD_EMPR = :P_COD_EMPR AND ADJ_GUID = :P_ADJ_GUID"),
              {company(), key});
    int count = 0;
    if (!qryTemporal()->isEmpty()) {
        const QVariant radCont = qryTemporal()->fields().first()->value();
        m_qryGnAdjun->close();
        m_qryGnAdjun->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company());
        m_qryGnAdjun->params().paramByName(QStringLiteral("RAD_CONT")).setValue(radCont);
        m_qryGnAdjun->open();
        count = m_qryGnAdjun->recordCount();
    }
    m_adjuntos.insert(key, count);
    return count;
}

void TDtmBiZelcu::qryBiZelcuCalcFields(TDataSet* ds)
{
    cargarListas();
    ds->fieldByName(QStringLiteral("DtfModalidad"))
        ->setAsString(m_modalidades.value(ds->fieldByName(QStringLiteral("MOD_ACAD"))->asString()));
    TField* ever = ds->fieldByName(QStringLiteral("COD_EVER"));
    if (!ever->isNull())
        ds->fieldByName(QStringLiteral("DtfNmbVerficador"))
            ->setAsString(nombreVerificador(ds->fieldByName(QStringLiteral("EMP_ORVE"))->value(), ever->value()));
    TField* empl = ds->fieldByName(kCodEmpl);
    if (!empl->isNull()) {
        auto it = m_empleados.constFind(qint64(std::llround(empl->asFloat())));
        if (it == m_empleados.constEnd() || ds->fieldByName(kCodEmpr)->asInteger() != m_listsCompany)
            throw Exception(QStringLiteral("Empleado No Existe en la Base de Datos"));
        ds->fieldByName(QStringLiteral("DtfNomEmpl"))->setAsString(it->nom);
        ds->fieldByName(QStringLiteral("DtfApeEmpl"))->setAsString(it->ape);
        ds->fieldByName(QStringLiteral("DtfCodInte"))->setAsString(it->inte);
    }
    if (ds->active())
        LocalQuerys({ds->fieldByName(QStringLiteral("PAI_CURS"))->value(), ds->fieldByName(QStringLiteral("DTO_CURS"))->value(),
                     ds->fieldByName(QStringLiteral("MPI_CURS"))->value(), ds->fieldByName(QStringLiteral("LOC_CURS"))->value()},
                    ds,
                    {QStringLiteral("DtfPaisCurso"), QStringLiteral("DtfDptoCurso"), QStringLiteral("DtfMpioCurso"),
                     QStringLiteral("DtfLocaCurso")});
    ds->fieldByName(QStringLiteral("DtfCant"))->setAsInteger(cantidadAdjuntos(ds->fieldByName(QStringLiteral("ADJ_GUID"))->value()));
}

// ---- profile rows ----

void TDtmBiZelcu::abrirPerfiles()
{
    consultar(m_qryBiDtpnf, {company(), m_qryBiZelcu->fieldByName(kRmtZelc)->value(), m_qryBiZelcu->fieldByName(kCodEmpl)->value()});
}

void TDtmBiZelcu::InsertarPerfiles()
{
    abrirPerfiles();
    if (gBoEdit)
        return;
    consultar(m_qryDModac, {company(), m_qryBiZelcu->fieldByName(QStringLiteral("MOD_ACAD"))->value(),
                            m_qryBiZelcu->fieldByName(QStringLiteral("COD_PROF"))->value()});
    if (m_qryDModac->isEmpty())
        return;
    try {
        const QVariant requ = m_qryDModac->fieldByName(kCodRequ)->value();
        const QVariant espe = m_qryDModac->fieldByName(kCodEspe)->value();
        consultar(m_qryEspec, {company(), requ, espe, m_qryDModac->fieldByName(QStringLiteral("TIP_APLI"))->value()});
        if (var::isNullOrEmpty(requ) || var::isNullOrEmpty(espe))
            return;
        m_qryBiDtpnf->append();
        m_qryBiDtpnf->fieldByName(QStringLiteral("TIP_REGI"))->setValue(m_qryDModac->fieldByName(QStringLiteral("COD_REGI"))->value());
        m_qryBiDtpnf->fieldByName(kCodRequ)->setValue(requ);
        m_qryBiDtpnf->fieldByName(kCodEspe)->setValue(espe);
        m_qryBiDtpnf->fieldByName(kRmtZelc)->setValue(m_qryBiZelcu->fieldByName(kRmtZelc)->value());
        m_qryBiDtpnf->fieldByName(QStringLiteral("PUN_OBTE"))->setAsFloat(0);
        consultar(m_qryNmContr, {company(), m_qryBiZelcu->fieldByName(kCodEmpl)->value()});
        if (!m_qryNmContr->isEmpty()) {
            consultar(m_qryBIDtpca, {company(), m_qryNmContr->fieldByName(QStringLiteral("COD_CARG"))->value(), requ, espe});
            m_qryBiDtpnf->fieldByName(kPunRequ)->setAsInteger(m_qryBIDtpca->isEmpty() ? 0 : m_qryBIDtpca->fieldByName(kPunRequ)->asInteger());
        }
        m_qryBiDtpnf->post();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Problemas al insertar el perfil. Error: ") + e.message());
    }
}

void TDtmBiZelcu::AbrirDetalles()
{
    m_qryBiDtpnf->setCommandText(gStSqlBiDtpnf);
    if (OnPrepararQbePerfiles)
        OnPrepararQbePerfiles(m_qryBiDtpnf);
    abrirPerfiles();
}

void TDtmBiZelcu::qryBiDtpnfNewRecord(TDataSet* ds)
{
    ds->fieldByName(kCodEmpr)->setAsInteger(company());
    ds->fieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodiUsua);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(now());
    ds->fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
    ds->fieldByName(kRmtZelc)->setValue(m_qryBiZelcu->fieldByName(kRmtZelc)->value());
    ds->fieldByName(kCodEmpl)->setValue(m_qryBiZelcu->fieldByName(kCodEmpl)->value());
}

void TDtmBiZelcu::qryBiDtpnfAfterEdit(TDataSet* ds)
{
    ds->fieldByName(kCodEmpr)->setAsInteger(company());
    ds->fieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodiUsua);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(now());
    ds->fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("M"));
}

bool TDtmBiZelcu::Validar_Nulos(TDataSet* ADataSet)
{
    if (!ADataSet || !ADataSet->active()) {
        DialogService::instance().messageBox(
            MessageRequest{QString(), QStringLiteral("Datos no activos....."), MsgIcon::Error, MsgButtons::Ok, MsgButton::None});
        return false;
    }
    const std::pair<QString, QString> checks[] = {
        {kRmtZelc, QStringLiteral("Identificador de Estudio No Formal No Existe!!!")},
        {kCodRequ, QStringLiteral("Existe Perfil de Estudio No Formal!!!")},
        {kCodEspe, QStringLiteral("Existe Especificación de Perfil de Estudio No Formal!!!")},
    };
    for (const auto& [field, message] : checks)
        if (isBlank(ADataSet->fieldByName(field)->value()))
            throw Exception(message);
    return true;
}

void TDtmBiZelcu::qryBiDtpnfBeforePost(TDataSet* ds)
{
    if (!Validar_Nulos(ds))
        Abort();
    const QVariant requ = ds->fieldByName(kCodRequ)->value();
    const QVariant espe = ds->fieldByName(kCodEspe)->value();
    consultar(m_qryEspec, {company(), requ, espe, QStringLiteral("AC")});
    if (valueOf(m_qryEspec, QStringLiteral("TIP_ESTA")).toString() != u"A")
        throw Exception(QStringLiteral("El tipo de especificación NO esta áctivo  !!!"));
    consultar(m_qryAcRequi, {company(), QStringLiteral("AC"), ds->fieldByName(QStringLiteral("TIP_REGI"))->value(), requ});
    if (valueOf(m_qryAcRequi, QStringLiteral("TIP_ESTA")).toString() != u"A")
        throw Exception(QStringLiteral("El tipo de requisito NO esta áctivo !!!"));
    const QVariant empleado = m_qryBiZelcu->fieldByName(kCodEmpl)->value();
    consultar(m_qryNmContr, {company(), empleado});
    consultar(m_qrySlParsl, {company()});
    const QString valPcap = valueOf(m_qrySlParsl, QStringLiteral("VAL_PCAP")).toString();
    TField* punRequ = ds->fieldByName(kPunRequ);
    if (valPcap == u"N") {
        QVariant requerido = var::null();
        if (!m_qryNmContr->isEmpty()) {
            consultar(m_qryBIDtpca, {company(), m_qryNmContr->fieldByName(QStringLiteral("COD_CARG"))->value(), requ, espe});
            requerido = m_qryBIDtpca->isEmpty() ? 0 : m_qryBIDtpca->fieldByName(kPunRequ)->asInteger();
        } else {
            DialogService::instance().messageBox(MessageRequest{
                QString(),
                QStringLiteral("La cédula ") + NumberFormat::general(var::toDouble(empleado), FormatSettings::current()) +
                    QStringLiteral(" no tiene contrato áctivo"),
                MsgIcon::Information, MsgButtons::Ok, MsgButton::None});
        }
        // Without an active contract there is no job to take the score from.
        if (ds->state() == TDataSetState::Insert && !var::isNull(requerido))
            punRequ->setValue(requerido);
    } else if (valPcap == u"S") {
        consultar(m_qryAcPlant, {company(), empleado});
        if (!m_qryAcPlant->isEmpty()) {
            consultar(m_qryAcRepla, {company(), m_qryAcPlant->fieldByName(QStringLiteral("RMT_PLAN"))->value(), requ, espe});
            punRequ->setAsInteger(m_qryAcRepla->isEmpty() ? 0 : m_qryAcRepla->fieldByName(kPunRequ)->asInteger());
        }
    }
}

QString TDtmBiZelcu::nombreTemporal(const QString& sql, const QVariantList& values, const QString& field)
{
    const QString key = sql + u'\x2' + keyOf(values);
    auto it = m_nombresPerfil.constFind(key);
    if (it != m_nombresPerfil.constEnd())
        return *it;
    consultar(qryTemporal(), sql, values);
    const QString name = qryTemporal()->isEmpty() ? QString() : qryTemporal()->fieldByName(field)->asString();
    m_nombresPerfil.insert(key, name);
    return name;
}

void TDtmBiZelcu::qryBiDtpnfCalcFields(TDataSet* ds)
{
    TField* tipo = ds->fieldByName(QStringLiteral("DtfTipo"));
    TField* perfil = ds->fieldByName(QStringLiteral("DtfNmbPerfil"));
    TField* especificacion = ds->fieldByName(QStringLiteral("DtfNmbEspecificacion"));
    tipo->clear();
    perfil->clear();
    especificacion->clear();
    const QVariant regi = ds->fieldByName(QStringLiteral("TIP_REGI"))->value();
    if (var::isNullOrEmpty(regi))
        return;
    const QString ac = QStringLiteral("AC");
    tipo->setAsString(nombreTemporal(kSqlTipo, {company(), regi, ac}, QStringLiteral("NOM_REGI")));
    const QVariant requ = ds->fieldByName(kCodRequ)->value();
    if (var::isNullOrEmpty(requ))
        return;
    perfil->setAsString(nombreTemporal(kSqlPerfil, {company(), regi, requ, ac}, QStringLiteral("NOM_REQU")));
    const QVariant espe = ds->fieldByName(kCodEspe)->value();
    if (var::isNullOrEmpty(espe))
        return;
    especificacion->setAsString(nombreTemporal(kSqlEspecificacion, {company(), regi, requ, espe, ac}, QStringLiteral("NOM_ESPE")));
}

void TDtmBiZelcu::requisitoActual()
{
    if (m_qryAcRequi->active() && m_qryBiDtpnf->active())
        m_qryAcRequi->locate(QStringLiteral("cod_requ"), m_qryBiDtpnf->fieldByName(kCodRequ)->value());
}

// ---- company, employee and report ----

qint16 TDtmBiZelcu::ConsultarPaiEmpr()
{
    m_qryGnEmpre->close();
    m_qryGnEmpre->params().paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company());
    m_qryGnEmpre->open();
    return qint16(validarVariantInt(valueOf(m_qryGnEmpre, QStringLiteral("PAI_EMPR"))));
}

int TDtmBiZelcu::EmpresaOrigen(double pDbCodEmpl)
{
    consultar(m_qryNmContr, {company(), pDbCodEmpl});
    if (!m_qryNmContr->isEmpty())
        return company();
    m_qryNmContrSE->close();
    m_qryNmContrSE->params().paramByName(QStringLiteral("P_COD_EMPL")).setAsFloat(pDbCodEmpl);
    m_qryNmContrSE->open();
    return var::toInt(valueOf(m_qryNmContrSE, kCodEmpr));
}

QString TDtmBiZelcu::unidadTiempoTexto(const QString& code)
{
    static const QHash<QString, QString> units{
        {QStringLiteral("H"), QStringLiteral("Horas")},  {QStringLiteral("D"), QStringLiteral("Días")},
        {QStringLiteral("S"), QStringLiteral("Semestres")}, {QStringLiteral("A"), QStringLiteral("Años")},
        {QStringLiteral("N"), QStringLiteral("Niveles")}, {QStringLiteral("M"), QStringLiteral("Meses")},
        {QStringLiteral("T"), QStringLiteral("Trimestres")},
    };
    return units.value(code);
}

QString TDtmBiZelcu::siNoTexto(const QString& code)
{
    if (code == u"S")
        return QStringLiteral("Si");
    if (code == u"N")
        return QStringLiteral("No");
    return QString();
}

QVariant TDtmBiZelcu::reportValue(const QString& name)
{
    SClientDataSet* z = m_qryBiZelcu;
    if (name == u"gStCodUsua")
        return gStCodiUsua;
    if (name == u"gStNomProg")
        return gStNomProg;
    if (name == u"gStRLEmpleado")
        return QStringLiteral("Identificación:  ") + numberText(z->fieldByName(kCodEmpl)->asFloat()) + QStringLiteral(" Nombres:  ") +
               z->fieldByName(QStringLiteral("DtfNomEmpl"))->asString() + QStringLiteral(" Apellidos:  ") +
               z->fieldByName(QStringLiteral("DtfApeEmpl"))->asString() + QStringLiteral(" Cod. Interno:  ") +
               z->fieldByName(QStringLiteral("DtfCodInte"))->asString();
    if (name == u"gStCantAdjun") {
        m_qryGnRadju->close();
        m_qryGnRadju->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company());
        m_qryGnRadju->params().paramByName(QStringLiteral("PRO_CODI")).setAsString(QStringLiteral("KBiZelcu"));
        m_qryGnRadju->params().paramByName(QStringLiteral("RAD_LLAV"))
            .setAsString(QString::number(z->fieldByName(kRmtZelc)->asInteger()) + u'_' + QString::number(z->fieldByName(kCodEmpr)->asInteger()));
        m_qryGnRadju->params().paramByName(QStringLiteral("PST_RAD_TABL")).setAsString(QStringLiteral("Bi_Zelcu"));
        m_qryGnRadju->open();
        m_qryGnAdjun->close();
        m_qryGnAdjun->params().paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company());
        m_qryGnAdjun->params().paramByName(QStringLiteral("RAD_CONT")).setAsInteger(var::toInt(valueOf(m_qryGnRadju, QStringLiteral("RAD_CONT"))));
        m_qryGnAdjun->open();
        return m_qryGnAdjun->recordCount();
    }
    return QVariant();
}

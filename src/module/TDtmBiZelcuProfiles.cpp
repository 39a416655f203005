// The profile rows of the current course record: the row proposed for a new record,
// their defaults, the checks before a row is posted and their display columns.
#include "module/TDtmBiZelcu.h"
#include "module/TDtmBiZelcu_p.h"

#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/NumberFormat.h"

using namespace coursedata;

namespace {

// These three statements feed nombreTemporal, which receives the values as a plain list in the
// order of the placeholders: company, then codes, then TIP_APLI last. Moving a placeholder means
// moving its value in qryBiDtpnfCalcFields.
const QString kSqlTipo = QStringLiteral(
    "SELECT NOM_REGI FROM AC_TIPRG WHERE COD_EMPR = :pCodEmpr AND COD_REGI = UPPER(:pCodRegi) AND TIP_APLI = UPPER(:pTipApli)");
const QString kSqlPerfil = QStringLiteral("SELECT NOM_REQU FROM ac_requi WHERE COD_EMPR = :pCodEmpr AND TIP_REGI = UPPER(:pTipRegi) "
                                          "AND COD_REQU = :pCodRequ AND TIP_APLI = UPPER(:pTipApli)");
const QString kSqlEspecificacion =
    QStringLiteral("SELECT NOM_ESPE FROM ac_espec WHERE COD_EMPR = :pCodEmpr AND TIP_REGI = UPPER(:pTipRegi) AND COD_REQU = :pCodRequ "
                   "AND COD_ESPE = :pCodEspe AND TIP_APLI = UPPER(:pTipApli)");

} // namespace

// Reads the profile rows of the current course record, by company, record number and employee. The
// statement is whatever m_qryBiDtpnf holds at that moment; AbrirDetalles sets it.
void TDtmBiZelcu::abrirPerfiles()
{
    consultar(m_qryBiDtpnf, {company(), m_qryBiZelcu->fieldByName(kRmtZelc)->value(), m_qryBiZelcu->fieldByName(kCodEmpl)->value()});
}

// Reopens the profile rows and, unless gBoEdit is set, adds one row proposed from the course's
// entry in m_qryDModac, found by modality and course code. Nothing is added when the course has no
// entry, or when its requirement or specification is empty.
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
        // With a contract, the required score comes from the row of its job for this requirement
        // and specification, or is 0 when the job has none. Without a contract PUN_REQU is not
        // written here.
        if (!m_qryNmContr->isEmpty()) {
            consultar(m_qryBIDtpca, {company(), m_qryNmContr->fieldByName(QStringLiteral("COD_CARG"))->value(), requ, espe});
            m_qryBiDtpnf->fieldByName(kPunRequ)->setAsInteger(m_qryBIDtpca->isEmpty() ? 0 : m_qryBIDtpca->fieldByName(kPunRequ)->asInteger());
        }
        m_qryBiDtpnf->post();
    } catch (const EAbort&) {
        // EAbort is the silent cancel, as raised by Abort() in qryBiDtpnfBeforePost. It has to be
        // caught before Exception and passed on as it is, or the user would see an error message
        // for it.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Problemas al insertar el perfil. Error: ") + e.message());
    }
}

// The order matters: the base statement is restored first, so conditions added by the handler on
// an earlier opening do not pile up, then the handler may change the query, and only then is it
// opened.
void TDtmBiZelcu::AbrirDetalles()
{
    m_qryBiDtpnf->setCommandText(gStSqlBiDtpnf);
    if (OnPrepararQbePerfiles)
        OnPrepararQbePerfiles(m_qryBiDtpnf);
    abrirPerfiles();
}

// Besides the audit fields, a new row takes its record number and employee from the current course
// record, so m_qryBiZelcu must be on the owning record when a row is added. ACT_ESTA "A" marks an
// added row, "M" in qryBiDtpnfAfterEdit a modified one.
void TDtmBiZelcu::qryBiDtpnfNewRecord(TDataSet* ds)
{
    ds->fieldByName(kCodEmpr)->setAsInteger(company());
    ds->fieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodiUsua);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(now());
    ds->fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
    ds->fieldByName(kRmtZelc)->setValue(m_qryBiZelcu->fieldByName(kRmtZelc)->value());
    ds->fieldByName(kCodEmpl)->setValue(m_qryBiZelcu->fieldByName(kCodEmpl)->value());
}

// Renews the audit fields only; the link to the course record stays as it was when the row was
// added.
void TDtmBiZelcu::qryBiDtpnfAfterEdit(TDataSet* ds)
{
    ds->fieldByName(kCodEmpr)->setAsInteger(company());
    ds->fieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodiUsua);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(now());
    ds->fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("M"));
}

// Has two ways of refusing: a missing or closed dataset shows a message and returns false, while
// an empty field throws. A caller therefore has to handle the false result itself, as
// qryBiDtpnfBeforePost does with Abort().
bool TDtmBiZelcu::Validar_Nulos(TDataSet* ADataSet)
{
    if (!ADataSet || !ADataSet->active()) {
        DialogService::instance().messageBox(
            MessageRequest{QString(), QStringLiteral("Datos no activos....."), MsgIcon::Error, MsgButtons::Ok, MsgButton::None});
        return false;
    }
    // Checked in this order, and the first empty field decides the message. Text made only of
    // spaces counts as empty.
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

// Refuses the row unless its specification and its requirement are both active, then settles the
// required score. VAL_PCAP decides the source: "N" takes it from the job in the employee's
// contract, "S" from the row found in m_qryAcPlant. With another value PUN_REQU stays as it is.
void TDtmBiZelcu::qryBiDtpnfBeforePost(TDataSet* ds)
{
    if (!Validar_Nulos(ds))
        Abort();
    const QVariant requ = ds->fieldByName(kCodRequ)->value();
    const QVariant espe = ds->fieldByName(kCodEspe)->value();
    consultar(m_qryEspec, {company(), requ, espe, QStringLiteral("AC")});
    // valueOf gives null when the query found nothing, and null never equals "A", so a
    // specification that does not exist is refused with the same message as an inactive one. The
    // requirement below works alike.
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
        // Null means no contract was found, which differs from 0, the score when the contract's
        // job has no row for this requirement.
        QVariant requerido = var::null();
        if (!m_qryNmContr->isEmpty()) {
            consultar(m_qryBIDtpca, {company(), m_qryNmContr->fieldByName(QStringLiteral("COD_CARG"))->value(), requ, espe});
            requerido = m_qryBIDtpca->isEmpty() ? 0 : m_qryBIDtpca->fieldByName(kPunRequ)->asInteger();
        } else {
            // Only informs: the post goes on after the message, with PUN_REQU unchanged.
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
        // Unlike the branch above, this one writes the score on edited rows too, with 0 when the
        // plan has no row for the requirement and specification. Without a plan the score is kept.
        consultar(m_qryAcPlant, {company(), empleado});
        if (!m_qryAcPlant->isEmpty()) {
            consultar(m_qryAcRepla, {company(), m_qryAcPlant->fieldByName(QStringLiteral("RMT_PLAN"))->value(), requ, espe});
            punRequ->setAsInteger(m_qryAcRepla->isEmpty() ? 0 : m_qryAcRepla->fieldByName(kPunRequ)->asInteger());
        }
    }
}

// Looks up one name and keeps it in m_nombresPerfil. The statement is part of the key, so equal
// values in two statements do not mix. A name not found is not kept and is asked for again. The
// field must be one the statement selects.
QString TDtmBiZelcu::nombreTemporal(const QString& sql, const QVariantList& values, const QString& field)
{
    const QString key = sql + u'\x2' + keyOf(values);
    auto it = m_nombresPerfil.constFind(key);
    if (it != m_nombresPerfil.constEnd())
        return *it;
    consultar(qryTemporal(), sql, values);
    if (qryTemporal()->isEmpty())
        return QString();
    return *m_nombresPerfil.insert(key, qryTemporal()->fieldByName(field)->asString());
}

// The three names depend on each other from left to right, so the first empty code ends the work:
// with a type but no requirement, only DtfTipo gets a name. Clearing all three beforehand keeps a
// former name from remaining beside an emptied code.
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

// Moves the requirement list to the requirement of the current profile row. With either dataset
// closed it does nothing, and a code not in the list raises no error here.
void TDtmBiZelcu::requisitoActual()
{
    if (m_qryAcRequi->active() && m_qryBiDtpnf->active())
        m_qryAcRequi->locate(QStringLiteral("cod_requ"), m_qryBiDtpnf->fieldByName(kCodRequ)->value());
}

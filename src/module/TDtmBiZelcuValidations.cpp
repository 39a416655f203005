// The validations of the course record's fields as they are entered.
#include "module/TDtmBiZelcu.h"
#include "module/TDtmBiZelcu_p.h"

#include "platform/core/Exception.h"

#include <QDate>

using namespace coursedata;

// An empty value is accepted here, as in the other validations of this file; these check what was
// entered, not that something was.
void TDtmBiZelcu::validarModAcad(TField* f)
{
    if (isBlank(f->value()))
        return;
    consultar(m_qryBiModac, {company()});
    // The query just reopened is also one of the lists that cargarListas loads, so the lists are
    // marked as not loaded and the next calculated row reads them again.
    m_listsLoaded = false;
    if (!m_qryBiModac->locate(QStringLiteral("COD_EMPR;COD_MODI"), QVariantList{company(), f->asString()}))
        throw Exception(QStringLiteral("Modalidad Academica No Existe en Base de Datos!!!!"));
}

void TDtmBiZelcu::validarFecInic(TField* f)
{
    if (f->isNull())
        return;
    const QDateTime inic = f->asDateTime();
    // Compares days only, so a start later today is accepted.
    if (inic.date() > QDate::currentDate())
        throw Exception(QStringLiteral("Fecha de Inicio del curso no puede ser mayor que la actual!!!"));
    TField* term = f->dataSet()->fieldByName(QStringLiteral("FEC_TERM"));
    // The two dates are compared only when the other one is filled, so they can be entered in
    // either order. Equal dates pass; here the time of day counts.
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

// Requires the verifier's company first, then an active contract in that company, not in the one
// of the session.
void TDtmBiZelcu::validarCodEver(TField* f)
{
    // The destructor clears gBoVerificadorAuto on every way out, exceptions included. The flag
    // thus skips the contract check for one validation only, and the next code entered is checked
    // in full.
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

// The course code is valid only within the record's modality, so MOD_ACAD has to be filled before
// it. A valid code overwrites NOM_CURS with the name from the catalogue; an empty one leaves it
// alone.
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

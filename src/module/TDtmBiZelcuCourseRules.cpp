// The course record's events: new-record defaults and audit stamps, the checks before a
// record is posted and what follows a post, an opening, a cancel and a move.
#include "module/TDtmBiZelcu.h"
#include "module/TDtmBiZelcu_p.h"

#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"

using namespace coursedata;

namespace {

// Calculation of display columns switched off while defaults are set, on again after.
class CalcFieldsOff {
public:
    // Remembers the earlier setting instead of assuming it was on, so nested use or a dataset that
    // had it off is left as it was found.
    explicit CalcFieldsOff(TDataSet* ds) : m_ds(ds), m_was(ds->autoCalcFields()) { ds->setAutoCalcFields(false); }
    // Running in the destructor, this also restores the setting when an assignment throws. The
    // dataset must outlive the guard.
    ~CalcFieldsOff() { m_ds->setAutoCalcFields(m_was); }

private:
    TDataSet* m_ds;
    bool m_was;
};

} // namespace

void TDtmBiZelcu::qryBiZelcuNewRecord(TDataSet* ds)
{
    // Without this, the assignments below could each recalculate the display columns, which may
    // read from the server, for a record that is still half filled.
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
    // 'A' marks an added record; qryBiZelcuAfterEdit writes 'M' for a modified one.
    ds->fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
}

// The audit stamps are renewed as soon as editing starts, so ACT_HORA holds the moment the edit
// began, not the moment of the post.
void TDtmBiZelcu::qryBiZelcuAfterEdit(TDataSet* ds)
{
    ds->fieldByName(kCodEmpr)->setAsInteger(company());
    ds->fieldByName(QStringLiteral("ACT_USUA"))->setAsString(gStCodiUsua);
    ds->fieldByName(QStringLiteral("ACT_HORA"))->setAsDateTime(now());
    ds->fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("M"));
    setHabilitarAdjuntos(true);
    gBoEdit = true;
}

// Any exception here stops the post and leaves the record in editing. The blank checks come first
// because they need no server access; the questions come last, so the user is asked only about a
// record that passed the other checks.
void TDtmBiZelcu::qryBiZelcuBeforePost(TDataSet* ds)
{
    TField* modAcad = ds->fieldByName(QStringLiteral("MOD_ACAD"));
    TField* fecInic = ds->fieldByName(QStringLiteral("FEC_INIC"));
    TField* fecTerm = ds->fieldByName(QStringLiteral("FEC_TERM"));
    if (isBlank(modAcad->value()))
        throw Exception(QStringLiteral("Debe ingresar modalidad académica."));
    if (fecInic->isNull())
        throw Exception(QStringLiteral("Debe ingresar fecha inicial."));
    // Confirms that the typed modality exists for this company with TIP_EDUC = 'N'; a count of
    // zero is rejected.
    consultar(qryTemporal(),
              QStringLiteral("SELECT COUNT(*) AS CANTIDAD FROM BI_MODAC WHERE COD_EMPR = :P_COD_EMPR AND TIP_EDUC = 'N' AND "
                             "COD_MODI = :P_COD_MODI"),
              {company(), modAcad->asString()});
    if (qryTemporal()->isEmpty() || qryTemporal()->fields().first()->asInteger() == 0)
        throw Exception(QStringLiteral("Debe ingresar una modalidad académica válida."));
    // Compared only when both dates show text, so an open end date is accepted. Equal values pass:
    // a start and end of 10 March is fine, an end of 9 March is not.
    if (!fecInic->displayText().isEmpty() && !fecTerm->displayText().isEmpty() && fecTerm->asDateTime() < fecInic->asDateTime())
        throw Exception(QStringLiteral("Fecha de Inicio del Curso no Puede ser Mayor a la Fecha de Finalización!!!"));
    abrirPerfiles();
    consultar(m_qryDModac, {company(), modAcad->asString(), ds->fieldByName(QStringLiteral("COD_PROF"))->value()});
    const std::pair<QString, QString> questions[] = {
        {kCodRequ, QStringLiteral("No se encuentran código de Requerimiento en la definición de perfiles.\rDesea continuar?")},
        {kCodEspe, QStringLiteral("No se encuentran código de Especificación en la definición de perfiles.\rDesea continuar?")},
    };
    // The two codes are checked separately, so a definition lacking both leads to two questions.
    // Any answer but Ok, including closing the dialog, aborts the post without a further error
    // message.
    for (const auto& [field, question] : questions) {
        if (!var::isNullOrEmpty(valueOf(m_qryDModac, field)))
            continue;
        if (DialogService::instance().messageBox(MessageRequest{QString(), question, MsgIcon::Confirmation,
                                                                MsgButton::Ok | MsgButton::No, MsgButton::None}) != MsgButton::Ok)
            Abort();
    }
}

// The order matters: the course record goes to the server first, then its profile row is proposed,
// and the reopening comes last so that it can show that row. The -1 sets no limit on the number of
// errors at which the update would stop.
void TDtmBiZelcu::qryBiZelcuAfterPost(TDataSet*)
{
    m_qryBiZelcu->applyUpdates(-1);
    InsertarPerfiles();
    AbrirDetalles();
    setHabilitarAdjuntos(true);
}

void TDtmBiZelcu::qryBiZelcuAfterOpen(TDataSet* ds)
{
    applyLabels(ds, kCourseLabels);
    // Uses findField because a missing column then gives null, where fieldByName would raise an
    // error.
    if (TField* f = ds->findField(QStringLiteral("ADJ_GUID")))
        f->setVisible(false);
    setHabilitarAdjuntos(!ds->isEmpty());
    // No record (another company chosen, a query that found nothing): the profile rows of the
    // record shown before must not stay on screen. Rows being typed stay for the guards.
    if (ds->isEmpty() && m_qryBiDtpnf->active() && m_qryBiDtpnf->state() == TDataSetState::Browse)
        m_qryBiDtpnf->close();
}

void TDtmBiZelcu::qryBiZelcuAfterCancel(TDataSet*)
{
    setHabilitarAdjuntos(true);
}

// Runs after each move, so code that walks through the course records also reopens the profile
// rows for every record it passes.
void TDtmBiZelcu::qryBiZelcuAfterScroll(TDataSet*)
{
    AbrirDetalles();
}

// The verification tab and the verification box, which fills or clears the verifier.
#include "module/TFrmBiZelcu.h"
#include "module/TFrmBiZelcu_p.h"

#include "components/TKPField.h"
#include "data/SClientDataSet.h"
#include "module/TDtmBiZelcu.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/TDBCheckBox.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/PickerKey.h"
#include "platform/ui/TDBMemo.h"
#include "platform/ui/UiErrors.h"
#include "session/TSessionContext.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>

using namespace courseform;

// Builds the verification tab and carries out what ticking its main box means. A tick first
// requires an attachment where m_pwbTeno calls for it, then records the user's employee code, the
// company of origin and today's date as the verification; clearing the tick empties those fields
// again. Field writes happen only while the main record is in an edit state. applyVerifierLook
// then enables or greys the verifier group to match the box, both after a click and once when the
// tab is built.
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
    // Both boxes store S or N, the same letters DBCBVerificaClick writes to DAT_VERI when it takes
    // a tick back.
    for (auto [box, field] : {std::pair{m_dbcbVerifica, "dat_veri"}, std::pair{validado, "IND_VARM"}}) {
        box->setValueChecked(QStringLiteral("S"));
        box->setValueUnchecked(QStringLiteral("N"));
        box->setDataSource(dtsFrm());
        box->setDataField(QString::fromLatin1(field));
    }
    // DBCBVerificaClick throws when the attachment is missing, so the call goes through the guard.
    m_dbcbVerifica->OnClick = [this](TDBCheckBox*) { UiErrors::guard([this] { DBCBVerificaClick(); }); };
    g->addWidget(m_dbcbVerifica, 0, 0);
    g->addWidget(validado, 0, 1, 1, 2);
    g->addWidget(label(tab, QStringLiteral("LblFecVeri"), QString::fromUtf8("Fecha Verificación")), 1, 0);
    TDBEdit* fecVeri = addEdit(tab, QStringLiteral("DBEFEC_VERI"), QStringLiteral("FEC_VERI"), 90);
    // The date is not typed by hand: ticking the box sets it and unticking clears it.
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
    // The pick fills company and employee together, COD_EMPR into EMP_ORVE and COD_EMPL into
    // COD_EVER, because the verifier may belong to another company.
    TKPField* verifier = addLookup(m_grpVerificador, QStringLiteral("KPldCOD_EVER"), mainData(), QStringLiteral("LISTA DE EMPLEADOS"),
                                   {"COD_EMPR", "COD_EMPL"}, {"EMP_ORVE", "COD_EVER"},
                                   {"Empresa", QString::fromUtf8("Identificación"), "Nombres", "Apellidos"});
    // Both boxes are bound to the same lookup, as they hold the two halves of one choice.
    PickerKey::bind(m_dbeEmpOrve, verifier);
    PickerKey::bind(m_dbeCodEver, verifier);
    v->addWidget(verifier, 1, 3, Qt::AlignLeft);
    // The extra width goes after the lookup, so the boxes stay side by side.
    v->setColumnStretch(4, 1);
    g->addWidget(m_grpVerificador, 3, 0, 1, 4);
    g->setRowStretch(4, 1);
    g->setColumnStretch(3, 1);
    // Has to come after the check box, the group and both edits exist, since it uses them all
    // without null checks.
    applyVerifierLook();
    return tab;
}

void TFrmBiZelcu::DBCBVerificaClick()
{
    // Reset first, so the flag ends up true only after a tick that was accepted; an untick, a
    // refusal or a record not in edit leaves it false.
    m_gBoMarVeri = false;
    TClientDataSet* ds = mainData();
    if (isEditState(ds)) {
        if (m_dbcbVerifica->checked()) {
            if (m_pwbTeno) {
                TField* guid = ds->findField(QStringLiteral("ADJ_GUID"));
                // Counts the attachments stored under the record's ADJ_GUID for the session's
                // company. The dataset returned belongs to this method, which deletes it once the
                // count has been read.
                SClientDataSet* q = openQuery(
                    QStringLiteral("DtsPValAdjun"), QString(),
                    {{QStringLiteral("P_COD_EMPR"), QVariant::fromValue(qint16(sessionContext().gStCodiEmpr.toInt()))},
                     {QStringLiteral("P_ADJ_GUID"), guid ? guid->asString() : QString()}});
                // No row at all counts as zero attachments, the same as a row whose CAN_REGI is 0.
                const int count = q->isEmpty() ? 0 : q->fieldByName(QStringLiteral("CAN_REGI"))->asInteger();
                delete q;
                if (count == 0) {
                    // The throw below skips the rest of the method, including its last line, so
                    // field, box and group are put back here first. With a count of 0 the record
                    // returns to N; with 2 this block is passed over and the verifier is filled.
                    ds->fieldByName(QStringLiteral("DAT_VERI"))->setAsString(QStringLiteral("N"));
                    m_dbcbVerifica->setChecked(false);
                    applyVerifierLook();
                    throw Exception(QString::fromUtf8(
                        "Para realizar la verificación es obligatorio que exista un archivo adjunto en el ViduVudozazi."));
                }
            }
            m_gBoMarVeri = true;
            // Set before the verifier fields are written, so code in the data module that runs on
            // those writes already sees the flag.
            m_dtm->gBoVerificadorAuto = true;
            ds->fieldByName(QStringLiteral("EMP_ORVE"))->setValue(m_dtm->EmpresaOrigen(m_userEmployee));
            ds->fieldByName(QStringLiteral("COD_EVER"))->setValue(m_userEmployee);
            // The time is fixed at midnight, so the field carries the day alone.
            ds->fieldByName(QStringLiteral("FEC_VERI"))->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        } else {
            for (const char* f : {"EMP_ORVE", "COD_EVER", "FEC_VERI"})
                ds->fieldByName(QString::fromLatin1(f))->clear();
        }
    }
    // Also runs when the record is not in an edit state, so the group follows the box even if no
    // field was written.
    applyVerifierLook();
}

// Disabling the group disables the boxes inside it. Enabling it does not bring back the name box,
// because Qt keeps a child disabled when it was disabled explicitly, as buildVerificationTab does.
// The two code boxes are painted here because their colour is set separately from their enabled
// state.
void TFrmBiZelcu::applyVerifierLook()
{
    const bool checked = m_dbcbVerifica->checked();
    m_grpVerificador->setEnabled(checked);
    for (TDBEdit* e : {m_dbeEmpOrve, m_dbeCodEver})
        paintBase(e, checked ? GridColors::clWindow : GridColors::clScrollBar);
}

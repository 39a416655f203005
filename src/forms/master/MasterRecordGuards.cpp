/*
 * Decides from the session's permissions, and from whether there are rows, what the user may do
 * with the main dataset. contribute hangs the open, delete, edit and insert checks on the
 * dataset's events, where a refusal is an Abort that stops the operation before it starts.
 * dataChange and showRecordCount bring the controls up to date afterwards. The before-post hook
 * works apart from these: registerBeforePost stores a dataset's handler and beforePost finds it
 * again by its dataset.
 */
#include "forms/master/MasterRecordGuards.h"

#include "components/TKNavegador.h"
#include "features/MasterFormHost.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/TSpeedButton.h"
#include "session/TSessionContext.h"

#include <QApplication>
#include <QLabel>

MasterRecordGuards::MasterRecordGuards(TfrmFormaMaestro& form) : m_form(form) {}

void MasterRecordGuards::contribute(MasterFormHost& host)
{
    host.addGuard(&TDataSet::AfterOpen, [this](TDataSet* d) { afterOpen(d); });
    host.addGuard(&TDataSet::BeforeDelete, [this](TDataSet* d) { beforeDelete(d); });
    host.addGuard(&TDataSet::BeforeEdit, [this](TDataSet* d) { beforeEdit(d); });
    host.addGuard(&TDataSet::BeforeInsert, [this](TDataSet* d) { beforeInsert(d); });
}

void MasterRecordGuards::afterOpen(TDataSet* dataSet)
{
    TDataSource* source = m_form.dtsFrm();
    // Auto-edit comes back on only for users who may edit.
    source->setAutoEdit(sessionContext().gPermisos.edit);
    // Has to follow the permission: an empty dataset turns auto-edit off even for a user who may
    // edit.
    if (dataSet->isEmpty()) {
        m_form.KNvgdrFrm()->button(TNavigateBtn::nbEdit)->setEnabled(false);
        source->setAutoEdit(false);
    }
    m_form.Panel4()->setText(QString::number(dataSet->recordCount()));
}

void MasterRecordGuards::beforeDelete(TDataSet*)
{
    // Checked before the question, so a user without the permission is not asked.
    if (!sessionContext().gPermisos.remove)
        Abort();
    if (DialogService::instance().messageBox(QApplication::applicationDisplayName(), QStringLiteral("Eliminar Registro ?"),
                                             MsgIcon::Confirmation, MsgButtons::OkCancel)
        != MsgButton::Ok)
        Abort();
}

void MasterRecordGuards::beforeEdit(TDataSet*)
{
    if (!sessionContext().gPermisos.edit)
        Abort();
}

void MasterRecordGuards::beforeInsert(TDataSet*)
{
    if (!sessionContext().gPermisos.insert)
        Abort();
}

void MasterRecordGuards::dataChange()
{
    TDataSource* source = m_form.dtsFrm();
    TDataSet* ds = source->dataSet();
    if (!ds || !m_form.KNvgdrFrm())
        return;
    source->setAutoEdit(sessionContext().gPermisos.edit);
    // A data change can also come from a closed dataset, hence the test for active that afterOpen
    // does not need.
    if (ds->active() && ds->isEmpty()) {
        m_form.KNvgdrFrm()->button(TNavigateBtn::nbEdit)->setEnabled(false);
        source->setAutoEdit(false);
    }
}

void MasterRecordGuards::showRecordCount()
{
    const TDataSet* ds = m_form.dtsFrm()->dataSet();
    if (ds && ds->active())
        m_form.Panel4()->setText(QString::number(ds->recordCount()));
}

void MasterRecordGuards::registerBeforePost(TDataSet* dataSet)
{
    if (!dataSet)
        return;
    // A second registration would save the hook itself as the previous handler, and beforePost
    // would then call itself without end.
    for (const auto& e : m_beforePost) {
        if (e.dataSet == dataSet)
            return;
    }
    m_beforePost.append({dataSet, dataSet->BeforePost});
    dataSet->BeforePost = [this](TDataSet* d) { beforePost(d); };
}

void MasterRecordGuards::beforePost(TDataSet* dataSet)
{
    for (const auto& e : m_beforePost) {
        if (e.dataSet != dataSet)
            continue;
        // The time is set before the earlier handler runs, so that handler sees it and has the
        // last word. A dataset without the field skips this step.
        if (TField* f = dataSet->findField(QStringLiteral("ACT_HORA")))
            f->setAsDateTime(var::toDateTime(m_form.serverDateTime()));
        if (e.previous)
            e.previous(dataSet);
        return;
    }
}

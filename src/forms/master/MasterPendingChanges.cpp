/*
 * Asks whether to save unsaved edits before a dataset closes, then posts or cancels them. The main
 * dataset is watched through a guard given to the host, the detail datasets through chains of this
 * object's own, hooked at SessionReady. Both paths end in resolve, which can also be called for
 * everything pending at once. While it runs, m_asking silences the guards, so closes caused by a
 * post do not ask a second time.
 */
#include "forms/master/MasterPendingChanges.h"

#include "features/MasterFormHost.h"
#include "forms/master/MasterGuardChain.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/TDBNavigator.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QScrollArea>

namespace {

bool editing(const TDataSet* ds)
{
    return ds && ds->active() && (ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert);
}

} // namespace

MasterPendingChanges::MasterPendingChanges(TfrmFormaMaestro& form) : m_form(form) {}

MasterPendingChanges::~MasterPendingChanges() = default;

void MasterPendingChanges::contribute(MasterFormHost& host)
{
    host.addGuard(&TDataSet::BeforeClose, [this](TDataSet* d) { beforeClose(d); });
}

void MasterPendingChanges::startUp(MasterFormStage stage)
{
    // A repeated SessionReady must not hook the detail datasets twice, which would stack a second
    // guard on each.
    if (stage != MasterFormStage::SessionReady || !m_detailGuards.empty())
        return;
    for (TDataSet* ds : detailDataSets()) {
        auto chain = std::make_unique<MasterGuardChain>();
        // The result is ignored because resolve without mayStay returns only true: a detail's
        // close is never refused here.
        chain->add(&TDataSet::BeforeClose, [this](TDataSet* d) {
            if (!m_asking && hasPendingChange(d))
                resolve(QList<TDataSet*>{d}, false);
        });
        chain->hook(ds);
        m_detailGuards.push_back(std::move(chain));
    }
}

// A detail dataset is one that a navigator inside ScBFrm works on. Several navigators on one
// dataset count once, and the main dataset is left out because it has its own guard.
QList<TDataSet*> MasterPendingChanges::detailDataSets() const
{
    QList<TDataSet*> out;
    TDataSet* main = m_form.dtsFrm()->dataSet();
    if (QScrollArea* view = m_form.ScBFrm()) {
        for (TDBNavigator* nav : view->findChildren<TDBNavigator*>()) {
            TDataSet* ds = nav->dataSource() ? nav->dataSource()->dataSet() : nullptr;
            if (ds && ds != main && !out.contains(ds))
                out << ds;
        }
    }
    return out;
}

QString MasterPendingChanges::question()
{
    return QStringLiteral("Desea Guardar los Cambios del Registro ?");
}

// Not a pure test: updateRecord moves the editors' text into the record, so a change just typed
// counts before the editor loses focus.
bool MasterPendingChanges::hasPendingChange(TDataSet* ds)
{
    if (!editing(ds))
        return false;
    if (ds->modified())
        return true;
    // What an editor holds reaches its field only when the record is written.
    try {
        ds->updateRecord();
    } catch (const std::exception&) {
        // Text the field refuses is typed all the same.
        return true;
    }
    return ds->modified();
}

QList<TDataSet*> MasterPendingChanges::pending() const
{
    QList<TDataSet*> out;
    // Detail rows first: they are posted before the record they belong to closes under them.
    for (TDataSet* ds : detailDataSets()) {
        if (hasPendingChange(ds))
            out << ds;
    }
    TDataSet* main = m_form.dtsFrm()->dataSet();
    if (hasPendingChange(main))
        out << main;
    return out;
}

bool MasterPendingChanges::resolve(bool mayStay)
{
    return resolve(pending(), mayStay);
}

// True means the caller may go on, with the changes posted or cancelled. After a failed post,
// mayStay returns false so the user can correct the record; without it the question comes back
// until the post works or the changes are given up.
bool MasterPendingChanges::resolve(const QList<TDataSet*>& pending, bool mayStay)
{
    if (pending.isEmpty())
        return true;
    // A post below may close and reopen datasets; their guards do not ask again.
    const QScopedValueRollback asking(m_asking, true);
    for (;;) {
        const MsgButton answer = DialogService::instance().messageBox(
            QApplication::applicationDisplayName(), question(), MsgIcon::Confirmation,
            mayStay ? MsgButtons::YesNoCancel : MsgButtons::YesNo, MsgButton::Yes);
        if (answer == MsgButton::Yes) {
            bool posted = true;
            try {
                for (TDataSet* ds : pending) {
                    // Tested again for each dataset: an earlier post, or an earlier round of this
                    // loop, may already have ended its edit.
                    if (editing(ds))
                        ds->post();
                    // A post can return with the record still in edit, which counts as not saved.
                    posted = posted && !editing(ds);
                }
            } catch (const EAbort&) {
                posted = false;
            } catch (...) {
                UiErrors::reportCurrent();
                posted = false;
            }
            if (posted)
                return true;
            if (mayStay)
                return false;
            continue;
        }
        // Without mayStay there is no way back, so any answer other than Yes discards the changes.
        if (answer == MsgButton::No || !mayStay) {
            for (TDataSet* ds : pending) {
                if (editing(ds))
                    ds->cancel();
            }
            return true;
        }
        return false;
    }
}

void MasterPendingChanges::beforeClose(TDataSet* dataSet)
{
    if (m_asking || !hasPendingChange(dataSet))
        return;
    // The exception leaves the guard chain and so stops the close.
    if (!resolve(QList<TDataSet*>{dataSet}, true))
        Abort();
}

// The dataset's state machine and events: open and close, editing (insert, edit, post,
// cancel, delete, refresh), the data sources it tells, and disabled controls. Fields and
// values are in TDataSetFields.cpp, the cursor, order, search and bookmarks in
// TDataSetNavigation.cpp.
#include "platform/db/TDataSet.h"

#include "platform/core/Exception.h"
#include "platform/db/TDataSet_p.h"
#include "platform/db/TDataSource.h"

#include <QCoreApplication>

using datasetimpl::isEditState;

// Operations settle a pending edit or check the state, run the before-event, make the change,
// switch the state, tell the links and run the after-event. The active row is the entry of m_order
// at m_cur, which is an index into m_store. While m_useBuffer is set, the record is read from the
// one-row m_buffer instead, and internalPost writes it back. Descendants supply rows through the
// internal methods and track changes through the record hooks.
TDataSet::TDataSet(QObject* owner) : TComponent(owner) { m_activeCalc = &m_calc; }

TDataSet::~TDataSet()
{
    // Data sources, lookup fields of other datasets and dialogs drop this dataset while its
    // fields still exist; the sources' links see it go inactive.
    m_state = TDataSetState::Inactive;
    sendFreeNotifications();
    m_sources.clear();
    qDeleteAll(m_fields);
}

void TDataSet::databaseError(const QString& message) const
{
    if (name().isEmpty())
        throw EDatabaseError(message);
    throw EDatabaseError(name() + QStringLiteral(": ") + message);
}

void TDataSet::checkActive() const
{
    if (!active())
        databaseError(QCoreApplication::translate("TDataSet", "Cannot perform this operation on a closed dataset"));
}

void TDataSet::checkInactive() const
{
    if (active())
        databaseError(QCoreApplication::translate("TDataSet", "Cannot perform this operation on an open dataset"));
}

bool TDataSet::canModify() const { return active() && !m_readOnly; }

void TDataSet::checkCanModify() const
{
    if (!canModify())
        databaseError(QCoreApplication::translate("TDataSet", "Cannot modify a read-only dataset"));
}

void TDataSet::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // Each real state change starts with a clean flag, so m_modified speaks only for the current
    // edit or insert.
    m_modified = false;
    dataEvent(DataEvent::UpdateState);
}

void TDataSet::dataEvent(DataEvent event, qintptr info)
{
    // Dropped events include UpdateRecord, so a post made while controls are disabled collects no
    // pending control values. Only a layout change is remembered, to be sent by enableControls in
    // place of the data set change.
    if (m_disableCount > 0) {
        if (event == DataEvent::LayoutChange)
            m_enableEvent = DataEvent::LayoutChange;
        return;
    }
    // A handler may delete other sources (a detail window closing on a scroll).
    m_sources.forEach([event, info](TDataSource* s) { s->dataEvent(event, info); });
}

void TDataSet::addSource(TDataSource* s) { m_sources.add(s); }

void TDataSet::removeSource(TDataSource* s) { m_sources.remove(s); }

// --- open and close --------------------------------------------------------------

void TDataSet::setActive(bool on)
{
    if (on)
        open();
    else
        close();
}

void TDataSet::open()
{
    if (active())
        return;
    doEvent(BeforeOpen);
    try {
        internalOpen();
    } catch (...) {
        // The state is still Inactive here. Dropping the default fields and any rows already taken
        // lets a later open start afresh.
        destroyDefaultFields();
        m_store = RowStore();
        m_order.clear();
        m_alive.clear();
        throw;
    }
    m_cur = m_order.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.empty();
    m_useBuffer = false;
    ++m_dataVersion;
    // The active record's calculated fields are ready before the links first read it.
    m_state = TDataSetState::Browse;
    m_modified = false;
    calculateCurrent();
    dataEvent(DataEvent::UpdateState);
    doEvent(AfterOpen);
    if (!isEmpty())
        doEvent(AfterScroll);
}

void TDataSet::close()
{
    if (!active())
        return;
    doEvent(BeforeClose);
    m_useBuffer = false;
    // Links are told before the rows go, so they stop reading while the store still exists.
    setState(TDataSetState::Inactive);
    internalClose();
    m_store = RowStore();
    m_buffer = RowStore();
    m_order.clear();
    m_alive.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    ++m_generation;
    ++m_dataVersion;
    ++m_orderVersion;
    // Without this flag an index definition of the same name is kept.
    if (m_autoPrimaryIndex) {
        const int i = m_indexDefs.indexOf(QStringLiteral("PRIMARY_KEY"));
        if (i >= 0)
            m_indexDefs.remove(i);
        m_autoPrimaryIndex = false;
    }
    destroyDefaultFields();
    doEvent(AfterClose);
}

void TDataSet::internalOpen() { openOn(m_fieldDefs, RowStore(m_fieldDefs)); }

// --- editing --------------------------------------------------------------------

void TDataSet::checkBrowseMode()
{
    checkActive();
    dataEvent(DataEvent::CheckBrowseMode);
    if (isEditState(m_state)) {
        // Control values must reach the fields before m_modified is tested. Otherwise a record
        // whose only change is still in a control would be cancelled instead of posted.
        updateRecord();
        if (m_modified)
            post();
        else
            cancel();
    }
}

void TDataSet::updateRecord()
{
    if (!isEditState(m_state))
        databaseError(QCoreApplication::translate("TDataSet", "Dataset not in edit or insert mode"));
    dataEvent(DataEvent::UpdateRecord);
}

void TDataSet::beginInsertAppend(bool append)
{
    checkActive();
    checkBrowseMode();
    checkCanModify();
    doEvent(BeforeInsert);
    doEvent(BeforeScroll);
    // Taken after checkBrowseMode, which may post and move rows. With 5 rows and the cursor on row
    // 2, insert gives 2 and append 5; in an empty dataset m_cur is -1 and insert gives 0.
    m_insertPos = append ? int(m_order.size()) : std::max(m_cur, 0);
    m_buffer.clear();
    m_buffer.appendRow();
    m_useBuffer = true;
    if (append) {
        m_bof = false;
        m_eof = true;
    } else {
        m_bof = m_eof = false;
    }
    setState(TDataSetState::Insert);
    try {
        calculateCurrent();
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        // Discards the new record without running the cancel events; nothing has been added to the
        // store yet.
        m_useBuffer = false;
        setState(TDataSetState::Browse);
        resync();
        throw;
    }
    // Values set by OnNewRecord do not count as a modification, so a new record the user leaves
    // untouched is cancelled by checkBrowseMode, not posted.
    m_modified = false;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterInsert);
    doEvent(AfterScroll);
}

void TDataSet::insert() { beginInsertAppend(false); }

void TDataSet::append() { beginInsertAppend(true); }

void TDataSet::edit()
{
    if (isEditState(m_state))
        return;
    checkActive();
    if (m_order.empty()) {
        insert();
        return;
    }
    checkBrowseMode();
    checkCanModify();
    doEvent(BeforeEdit);
    m_buffer.clear();
    // The store keeps the old values until post, so cancel only has to drop the buffer.
    m_buffer.appendRowFrom(m_store, m_order[size_t(m_cur)]);
    m_useBuffer = true;
    setState(TDataSetState::Edit);
    calculateCurrent();
    dataEvent(DataEvent::RecordChange);
    doEvent(AfterEdit);
}

void TDataSet::checkOperation(void (TDataSet::*op)(), const ErrorEvent& handler)
{
    for (;;) {
        try {
            (this->*op)();
            return;
        } catch (const EAbort&) {
            throw;
        } catch (const EDatabaseError& e) {
            if (!handler)
                throw;
            // Fail rethrows the original error and Abort replaces it with an EAbort. Retry passes
            // both tests and runs the operation again, so the handler must change something first
            // or the same error returns.
            const DataAction action = handler(this, e);
            if (action == DataAction::Fail)
                throw;
            if (action == DataAction::Abort)
                Abort();
        }
    }
}

void TDataSet::checkRequiredFields()
{
    for (TField* f : m_fields)
        if (f->m_required && !f->m_readOnly && f->m_fieldKind == FieldKind::Data && f->isNull())
            throw EDatabaseError(QCoreApplication::translate("TDataSet", "Field '%1' must have a value").arg(f->displayName()));
}

void TDataSet::post()
{
    updateRecord();
    // A link writing its value may already have posted or cancelled the record.
    if (!isEditState(m_state))
        return;
    dataEvent(DataEvent::CheckBrowseMode);
    doEvent(BeforePost);
    // The required fields check runs inside this call, so a missing value also goes to
    // OnPostError. If the error propagates, the state and buffer are untouched and the user can
    // correct the record and post again.
    checkOperation(&TDataSet::internalPost, OnPostError);
    m_useBuffer = false;
    m_insertPos = -1;
    m_bof = m_eof = false;
    setState(TDataSetState::Browse);
    resync();
    doEvent(AfterPost);
}

void TDataSet::internalPost()
{
    checkRequiredFields();
    if (m_state == TDataSetState::Insert) {
        // The physical row goes at the end of the store whatever its visible position, which
        // placeInOrder settles. m_alive must grow with it, one entry per physical row.
        const int phys = m_store.appendRowFrom(m_buffer, 0);
        m_alive.push_back(1);
        placeInOrder(phys, m_insertPos);
        recordInserted(phys);
    } else {
        const int phys = m_order[size_t(m_cur)];
        bool changed = false;
        for (int c = 0; c < m_store.columnCount() && !changed; ++c)
            changed = !m_store.sameValue(phys, c, m_buffer, 0);
        if (changed) {
            // Called before the overwrite, while the old values can still be read from the store.
            recordModifying(phys);
            m_store.assignRowFrom(phys, m_buffer, 0);
            // The new values may change the sort key. With keys 10, 20, 30, changing 10 to 25
            // moves the row between 20 and 30.
            if (!m_indexColumns.empty()) {
                m_order.erase(m_order.begin() + m_cur);
                placeInOrder(phys, m_cur);
            }
        }
    }
    ++m_dataVersion;
}

void TDataSet::cancel()
{
    if (!isEditState(m_state))
        return;
    dataEvent(DataEvent::CheckBrowseMode);
    doEvent(BeforeCancel);
    // Remembered now because setState below ends the Insert state.
    const bool scroll = m_state == TDataSetState::Insert;
    if (scroll)
        doEvent(BeforeScroll);
    m_useBuffer = false;
    m_insertPos = -1;
    setState(TDataSetState::Browse);
    if (scroll && !m_order.empty())
        m_bof = m_eof = false;
    resync();
    doEvent(AfterCancel);
    if (scroll)
        doEvent(AfterScroll);
}

void TDataSet::internalDelete()
{
    const int phys = m_order[size_t(m_cur)];
    // The hook needs the row still in place, so it comes before the removal.
    recordDeleting(phys);
    removePhysicalRow(phys);
}

void TDataSet::deleteRecord()
{
    checkActive();
    // A record being inserted is not in the store yet, so deleting it means cancelling, with the
    // cancel events instead of the delete events.
    if (m_state == TDataSetState::Insert) {
        cancel();
        return;
    }
    if (m_order.empty())
        databaseError(QCoreApplication::translate("TDataSet", "Cannot perform this operation on an empty dataset"));
    checkCanModify();
    dataEvent(DataEvent::CheckBrowseMode);
    doEvent(BeforeDelete);
    doEvent(BeforeScroll);
    checkOperation(&TDataSet::internalDelete, OnDeleteError);
    // Deleting during an edit throws the unposted buffer away.
    m_useBuffer = false;
    setState(TDataSetState::Browse);
    m_bof = m_eof = m_order.empty();
    resync();
    doEvent(AfterDelete);
    doEvent(AfterScroll);
}

void TDataSet::refresh()
{
    doEvent(BeforeRefresh);
    // Settles a pending edit first, so the reload does not run underneath it.
    checkBrowseMode();
    internalRefresh();
    resync();
    doEvent(AfterRefresh);
}

// --- controls -------------------------------------------------------------------

void TDataSet::disableControls()
{
    if (m_disableCount == 0) {
        m_disableState = m_state;
        m_enableEvent = DataEvent::DataSetChange;
    }
    ++m_disableCount;
}

void TDataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Only the net change counts: an edit and post inside the block begin and end in Browse, so no
    // state event is sent.
    if (m_disableState != m_state)
        dataEvent(DataEvent::UpdateState);
    // Skipped if the dataset was closed at either end of the block; the state event above already
    // reports an open or close.
    if (m_disableState != TDataSetState::Inactive && m_state != TDataSetState::Inactive)
        dataEvent(m_enableEvent);
}

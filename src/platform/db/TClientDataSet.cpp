/*
 * Keeps a set of rows in memory, logs the changes made to them and sends those changes to a data
 * provider. Opening takes its rows from a pending XML packet, else a pending data packet, else the
 * provider, and then starts a fresh change log. The log names rows by physical index, which stays
 * the same while rows leave or rejoin the visible order, and holds the original values in a store
 * of its own. Applying turns the log into a delta, then accepts, reverts or keeps each entry
 * according to the reply.
 */
#include "platform/db/TClientDataSet.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/XmlDataPacket.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

TClientDataSet::TClientDataSet(QObject* owner) : TDataSet(owner) {}

TClientDataSet::~TClientDataSet() = default;

// Parses the parameters anew from the text and lets them take over values from the old set before
// replacing it, so a changed command need not lose what was already filled in.
void TClientDataSet::setCommandText(const QString& text)
{
    m_commandText = text;
    TParams fresh;
    fresh.parseSQL(text, true);
    fresh.assignValues(m_params);
    m_params = fresh;
}

// --- opening --------------------------------------------------------------------

void TClientDataSet::internalOpen()
{
    if (m_pendingXml) {
        const std::unique_ptr<XmlDataPacket> xml = std::move(m_pendingXml);
        // The store is copied in whole, so physical row r is still row r of the packet and the
        // saved states below can be applied by index.
        openOn(xml->fields, RowStore(xml->rows));
        m_log.reset(xml->fields);
        m_pendingXml = nullptr;
        // Replay the saved change log in its order.
        QVector<int> byChange;
        for (int r = 0; r < xml->states.size(); ++r)
            if (xml->states[r].status != UpdateStatus::Unmodified)
                byChange.append(r);
        // Log order matters beyond this method: delta() sends changes in it and cancelUpdates()
        // undoes them backwards. States saved with change 2, 0, 1 are therefore restored as 0, 1,
        // 2.
        std::stable_sort(byChange.begin(), byChange.end(),
                         [&](int a, int b) { return xml->states[a].change < xml->states[b].change; });
        for (int r : byChange) {
            const XmlDataPacket::RowState& st = xml->states[r];
            int orig = -1;
            // The original values move into the log's own store, where they get a new index; that
            // index, not the one in the packet, is what the log must remember.
            if (st.original >= 0)
                orig = m_log.originals().appendRowFrom(xml->originals, st.original);
            m_log.restore(r, st.status, orig);
            // A deleted row only leaves the visible order. Its physical row stays, so the indexes
            // of the other rows do not shift and revertRow() can bring it back.
            if (st.status == UpdateStatus::Deleted)
                removePhysicalRow(r);
        }
        return;
    }
    if (m_pendingPacket) {
        DataPacket p = std::move(*m_pendingPacket);
        // Emptied before opening goes on, so a later open() does not find a packet whose rows were
        // already moved out.
        m_pendingPacket.reset();
        const FieldDefs defs = p.fields();
        openOn(defs, std::move(p.rows));
        m_log.reset(defs);
        return;
    }
    if (!m_provider)
        databaseError(QCoreApplication::translate("TClientDataSet", "Missing data provider or data packet"));
    DataPacket p = firstPacket();
    const FieldDefs defs = p.fields();
    openOn(defs, std::move(p.rows));
    // What is left to fetch is remembered only on this path; rows from a pending packet or XML
    // have no provider position to continue from.
    m_continuation = std::move(p.continuation);
    m_log.reset(defs);
}

DataRequest TClientDataSet::dataRequest() const
{
    DataRequest request;
    request.provider = m_providerName;
    request.commandText = m_commandText;
    request.params = m_params.toParamValues();
    request.maxRows = m_packetRecords;
    return request;
}

// Fetches the opening rows, with a second request when the first reply is cut short and offers no
// continuation. With 50 records per packet and 120 rows at such a provider, the first reply is
// dropped and the request repeated with maxRows -1. A reply still cut short after that is an
// error, except when the packet size is 0, where missing rows are accepted.
DataPacket TClientDataSet::firstPacket()
{
    DataRequest request = dataRequest();
    DataPacket p = m_provider->getData(request);
    if (p.truncated && p.continuation.isEmpty() && m_packetRecords > 0) {
        // The provider cannot continue these rows from a packet: all of them at once.
        request.maxRows = -1;
        p = m_provider->getData(request);
    }
    // Rows left behind without a way to fetch them would go unnoticed.
    if (p.truncated && p.continuation.isEmpty() && m_packetRecords != 0)
        databaseError(QCoreApplication::translate("TClientDataSet", "The provider sent %1 rows and cannot send the rest").arg(p.rows.rowCount()));
    return p;
}

// Guards the places that put new rows under the existing field definitions. Names are compared
// without regard to case, and types by their storage, so two types kept in the same kind of array
// count as equal.
void TClientDataSet::checkSameFields(const DataPacket& p) const
{
    if (p.fields().size() != fieldDefs().size())
        databaseError(QCoreApplication::translate("TClientDataSet", "The refreshed rows have other fields; reopen the dataset"));
    for (int i = 0; i < p.fields().size(); ++i)
        if (p.fields()[i].name.compare(fieldDefs()[i].name, Qt::CaseInsensitive) != 0
            || RowStore::storageOf(p.fields()[i].type) != RowStore::storageOf(fieldDefs()[i].type))
            databaseError(QCoreApplication::translate("TClientDataSet", "The refreshed rows have other fields; reopen the dataset"));
}

int TClientDataSet::getNextPacket()
{
    // Returning 0 covers both the end of the data and a moment when fetching is not possible, such
    // as during an edit.
    if (!active() || state() != TDataSetState::Browse || m_continuation.isEmpty() || !m_provider)
        return 0;
    DataRequest request = dataRequest();
    request.continuation = m_continuation;
    DataPacket p = m_provider->getData(request);
    checkSameFields(p);
    // An unchanged continuation would fetch the same rows on each call, so a caller looping until
    // 0 would never finish. Like the field check, this runs before the dataset is touched.
    if (p.continuation == m_continuation)
        databaseError(QCoreApplication::translate("TClientDataSet", "The provider sent the same packet again"));
    m_continuation = std::move(p.continuation);
    const int added = p.rows.rowCount();
    appendFetchedRows(p.rows);
    return added;
}

// The continuation, the log and the corrections refer to the rows being closed, so none of them
// may survive into the next opening.
void TClientDataSet::internalClose()
{
    m_continuation.clear();
    m_log.clear();
    m_corrections.clear();
}

void TClientDataSet::createDataSet()
{
    close();
    FieldDefs defs = fieldDefs();
    if (defs.isEmpty()) {
        // With no definitions given, they are built from the field objects. Only data fields
        // count, because the other kinds have no column in the row store.
        for (TField* f : fields()) {
            if (f->fieldKind() != FieldKind::Data)
                continue;
            FieldDef d;
            d.name = f->fieldName();
            d.type = f->dataType();
            d.size = f->size();
            d.required = f->required();
            d.providerFlags = f->providerFlags();
            defs.append(d);
        }
    }
    if (defs.isEmpty())
        databaseError(QCoreApplication::translate("TClientDataSet", "Field definitions missing"));
    DataPacket p;
    p.rows = RowStore(defs);
    // An empty packet sends open() down the pending-packet path, so no provider is needed.
    m_pendingPacket = std::move(p);
    open();
}

void TClientDataSet::loadPacket(DataPacket packet)
{
    close();
    // Set after close() and consumed by internalOpen(). If opening fails, the packet is dropped
    // below, so that a later open() does not load it unexpectedly.
    m_pendingPacket = std::move(packet);
    try {
        open();
    } catch (...) {
        m_pendingPacket.reset();
        throw;
    }
}

// Copies the visible rows in their current order, so deleted rows are left out and physical
// indexes are renumbered from 0. The change log does not travel with the packet; saveToXml() keeps
// it.
DataPacket TClientDataSet::toPacket() const
{
    DataPacket p;
    p.rows = RowStore(fieldDefs());
    if (!active())
        return p;
    const RowStore& rows = rowStore();
    p.rows.reserve(recordCount());
    for (int r = 0; r < recordCount(); ++r)
        p.rows.appendRowFrom(rows, physicalRowAt(r));
    return p;
}

void TClientDataSet::emptyDataSet()
{
    checkActive();
    cancel();
    DataPacket p;
    p.rows = RowStore(fieldDefs());
    const FieldDefs defs = fieldDefs();
    openOn(defs, std::move(p.rows));
    // Without this, getNextPacket() would go on appending the rest of the old rows to the emptied
    // dataset.
    m_continuation.clear();
    m_log.reset(defs);
    setCursorRow(-1);
    resync();
}

void TClientDataSet::internalRefresh()
{
    // The refresh replaces the row store and resets the log, which would lose changes that were
    // not yet sent.
    if (m_log.count() > 0)
        databaseError(QCoreApplication::translate("TClientDataSet", "Must apply updates before refreshing data"));
    if (!m_provider)
        return;
    // Keep the active record by its key when the rows come back.
    const TIndexDef* key = indexDefs().primaryOrUnique();
    QString keyFields = key ? key->fields : QString();
    QVariant keyValues;
    // Read before the rows are replaced, while the active record still exists.
    if (!keyFields.isEmpty() && activePhysicalRow() >= 0)
        keyValues = fieldValues(keyFields);
    const int oldRow = currentRow();
    // Fetching and checking come before openOn(), so a failure in either leaves the present rows
    // and log in place.
    DataPacket p = firstPacket();
    checkSameFields(p);
    const FieldDefs defs = fieldDefs();
    openOn(defs, std::move(p.rows));
    m_continuation = std::move(p.continuation);
    m_log.reset(defs);
    // The old position is the fallback when there is no key, or when the record is no longer among
    // the new rows.
    setCursorRow(oldRow);
    if (!var::isEmpty(keyValues) && !isEmpty()) {
        const int row = findRow(keyFields, keyValues, {});
        if (row >= 0)
            setCursorRow(row);
    }
}

// --- change log -----------------------------------------------------------------

void TClientDataSet::recordModifying(int physicalRow)
{
    if (m_logChanges)
        m_log.modifying(physicalRow, rowStore());
}

void TClientDataSet::recordInserted(int physicalRow)
{
    if (m_logChanges)
        m_log.inserted(physicalRow);
}

void TClientDataSet::recordDeleting(int physicalRow)
{
    // A row already in the log is recorded even when logging is off; otherwise its entry would go
    // on describing an inserted or modified row that is gone.
    if (m_logChanges || m_log.status(physicalRow) != UpdateStatus::Unmodified)
        m_log.deleting(physicalRow, rowStore());
}

// Prefers the value from before the first logged change. A record being inserted has no original,
// and fields without a column cannot be looked up in the originals, so both go to the base class.
QVariant TClientDataSet::readOldValue(const TField* field) const
{
    if (field->fieldNo() >= 0 && state() != TDataSetState::Insert) {
        const int orig = m_log.originalRow(activePhysicalRow());
        if (orig >= 0)
            return m_log.originals().value(orig, field->fieldNo());
    }
    return TDataSet::readOldValue(field);
}

UpdateStatus TClientDataSet::updateStatus() const
{
    // A record still being inserted has not reached the log, so its status comes from the dataset
    // state.
    if (state() == TDataSetState::Insert)
        return UpdateStatus::Inserted;
    return m_log.status(activePhysicalRow());
}

// Builds one delta row per changed log entry, in log order. Provider flags and required marks come
// from the field objects where there are any, since these can differ from the definitions.
Delta TClientDataSet::delta() const
{
    Delta d;
    d.fields = fieldDefs();
    for (TField* f : fields()) {
        if (f->fieldNo() < 0 || f->fieldNo() >= d.fields.size())
            continue;
        FieldDef& def = d.fields[f->fieldNo()];
        def.providerFlags = f->providerFlags();
        def.required = f->required();
    }
    const RowStore& rows = rowStore();
    const RowStore& orig = m_log.originals();
    for (int phys : m_log.entries()) {
        DeltaRow row;
        const int o = m_log.originalRow(phys);
        switch (m_log.status(phys)) {
        case UpdateStatus::Inserted:
            row.kind = UpdateKind::Insert;
            row.newValues = rows.rowValues(phys);
            break;
        case UpdateStatus::Modified:
            row.kind = UpdateKind::Modify;
            row.oldValues = orig.rowValues(o);
            // An unchanged column is sent as an invalid QVariant. If (1, "Ana", 5) became (1,
            // "Eva", 5), the old values go out in full and the new ones as (invalid, "Eva",
            // invalid).
            for (int c = 0; c < rows.columnCount(); ++c)
                row.newValues.append(rows.sameValue(phys, c, orig, o) ? QVariant() : rows.value(phys, c));
            break;
        case UpdateStatus::Deleted:
            row.kind = UpdateKind::Delete;
            row.oldValues = orig.rowValues(o);
            break;
        case UpdateStatus::Unmodified:
            continue;
        }
        d.rows.append(row);
    }
    return d;
}

// Writes values sent back by the provider over a visible row, without logging them as client
// changes. Empty values are skipped and a shorter list touches only its leading columns; the rest
// keep what the client had.
void TClientDataSet::mergeStored(int physicalRow, const QVariantList& values)
{
    if (!physicalAlive(physicalRow))
        return;
    RowStore& rows = mutableRows();
    const int n = std::min(int(values.size()), rows.columnCount());
    for (int c = 0; c < n; ++c) {
        if (var::isEmpty(values[c]))
            continue;
        try {
            rows.setValue(physicalRow, c, values[c]);
        } catch (const EConvertError&) {
            // A value the column cannot hold keeps what the client had.
        }
    }
    dataChanged();
}

// With physical rows 0, 1, 4 and 5 visible, row 3 goes to position 2, in front of row 4. A row
// later than all the visible ones goes to the end.
int TClientDataSet::orderPositionFor(int physicalRow) const
{
    // Back where it was among the rows loaded with it: before the first later row.
    for (int r = 0; r < recordCount(); ++r)
        if (physicalRowAt(r) > physicalRow)
            return r;
    return recordCount();
}

// Undoes one logged change and drops its entry. The entry is accepted last, because the status and
// the original values are read through it. Callers must resync afterwards, as rows may have left
// or rejoined the visible order.
void TClientDataSet::revertRow(int physicalRow)
{
    const int orig = m_log.originalRow(physicalRow);
    switch (m_log.status(physicalRow)) {
    case UpdateStatus::Modified:
        mutableRows().assignRowFrom(physicalRow, m_log.originals(), orig);
        dataChanged();
        break;
    case UpdateStatus::Inserted:
        removePhysicalRow(physicalRow);
        break;
    case UpdateStatus::Deleted:
        // The values are put back before the row becomes visible again, so it returns with its
        // original contents.
        mutableRows().assignRowFrom(physicalRow, m_log.originals(), orig);
        restorePhysicalRow(physicalRow, orderPositionFor(physicalRow));
        break;
    case UpdateStatus::Unmodified:
        return;
    }
    m_log.accept(physicalRow);
}

void TClientDataSet::setReconcileValue(const QString& fieldName, const QVariant& value)
{
    if (!m_reconciling)
        databaseError(QCoreApplication::translate("TClientDataSet", "Reconcile values can only be set while reconciling"));
    fieldByName(fieldName);
    // The upper-case key makes a second value for the same field replace the first, however the
    // name is written. The values are used only if the handler then returns Correct.
    m_corrections.insert(fieldName.toUpper(), value);
}

// Sends the change log and settles each row of the reply: applied rows leave the log, failed ones
// go through OnReconcileError. Without a handler, failed rows are skipped and stay in the log for
// the next attempt. Returns the larger of the failures seen here and the provider's own count.
int TClientDataSet::applyUpdates(int maxErrors)
{
    checkBrowseMode();
    if (m_log.isEmpty())
        return 0;
    if (!m_provider)
        databaseError(QCoreApplication::translate("TClientDataSet", "Missing data provider or data packet"));
    ApplyRequest request;
    request.provider = m_providerName;
    request.commandText = m_commandText;
    request.delta = delta();
    request.maxErrors = maxErrors;
    // A copy, because accepting and reverting rows changes the log during the loops below. The
    // reply's deltaIndex is used on both this list and the delta rows, so the two must run in the
    // same order.
    const std::vector<int> sent = m_log.entries();
    const ApplyResult result = m_provider->applyUpdates(request);

    QVector<const AppliedRow*> failed;
    for (const AppliedRow& ar : result.rows) {
        if (ar.deltaIndex < 0 || ar.deltaIndex >= int(sent.size()))
            continue;
        const int phys = sent[size_t(ar.deltaIndex)];
        if (result.rolledBack) {
            // Nothing was committed: the rows that failed are reconciled, the others were
            // undone with the transaction and stay in the change log as they are.
            if (!ar.applied && ar.hasError())
                failed.append(&ar);
            continue;
        }
        if (!ar.applied) {
            failed.append(&ar);
            continue;
        }
        // Stored values, such as those filled in by the provider, are merged before the entry is
        // accepted. A deleted row has nowhere to show them.
        if (m_log.status(phys) != UpdateStatus::Deleted)
            mergeStored(phys, ar.storedValues);
        m_log.accept(phys);
    }

    QStringList names;
    for (const FieldDef& f : request.delta.fields)
        names << f.name;
    for (const AppliedRow* ar : failed) {
        const int phys = sent[size_t(ar->deltaIndex)];
        const DeltaRow& dr = request.delta.rows[ar->deltaIndex];
        ReconcileAction action = ReconcileAction::Skip;
        if (OnReconcileError) {
            // Moves to the failed record so the handler finds it active; a deleted row has no
            // visible position to move to.
            if (physicalAlive(phys))
                setCursorRow(rowOfPhysical(phys));
            ReconcileError e;
            e.message = ar->errorMessage;
            e.errorCode = ar->errorCode;
            e.kind = dr.kind;
            e.deltaIndex = ar->deltaIndex;
            e.fieldNames = names;
            e.oldValues = dr.oldValues;
            e.newValues = dr.newValues;
            e.currentValues = ar->currentValues;
            // Corrections belong to one failed row, so those left from the previous one must not
            // reach this one.
            m_corrections.clear();
            m_reconciling = true;
            try {
                action = OnReconcileError(this, e, dr.kind);
            } catch (...) {
                // Cleared before the exception goes on; otherwise setReconcileValue() would still
                // be accepted outside reconciling.
                m_reconciling = false;
                resync();
                throw;
            }
            m_reconciling = false;
        }
        // Tested ahead of the switch, where a break would leave only the switch and not the loop
        // over the failed rows. Failures not yet visited stay in the log and still count in the
        // result.
        if (action == ReconcileAction::Abort)
            break;
        switch (action) {
        case ReconcileAction::Skip:
        case ReconcileAction::Abort:
            break;
        case ReconcileAction::Merge:
            if (!ar->currentValues.isEmpty()) {
                const int orig = m_log.originalRow(phys);
                if (orig >= 0) {
                    RowStore& rows = mutableRows();
                    RowStore& originals = m_log.originals();
                    const int n = std::min(int(ar->currentValues.size()), rows.columnCount());
                    for (int c = 0; c < n; ++c) {
                        // Must be decided before the original is overwritten. With original 10,
                        // client 10 and provider 12, both become 12. With original "a", client "b"
                        // and provider "c", the original becomes "c" and the client's "b" stays as
                        // a change to send again.
                        const bool clientChanged = !rows.sameValue(phys, c, originals, orig);
                        try {
                            originals.setValue(orig, c, ar->currentValues[c]);
                            if (!clientChanged && physicalAlive(phys))
                                rows.setValue(phys, c, ar->currentValues[c]);
                        } catch (const EConvertError&) {
                        }
                    }
                    dataChanged();
                }
            }
            break;
        case ReconcileAction::Correct:
            if (physicalAlive(phys)) {
                // Written straight into the row, which is already in the log, so the corrected
                // values go out with the next applyUpdates().
                for (auto it = m_corrections.cbegin(); it != m_corrections.cend(); ++it) {
                    TField* f = findField(it.key());
                    if (f && f->fieldNo() >= 0)
                        mutableRows().setValue(phys, f->fieldNo(), it.value());
                }
                dataChanged();
            }
            break;
        case ReconcileAction::Cancel:
            revertRow(phys);
            break;
        case ReconcileAction::Refresh:
            if (ar->currentValues.isEmpty()) {
                revertRow(phys);
            } else {
                // Has to come first, since mergeStored() ignores rows that are not visible.
                if (m_log.status(phys) == UpdateStatus::Deleted)
                    restorePhysicalRow(phys, orderPositionFor(phys));
                mergeStored(phys, ar->currentValues);
                m_log.accept(phys);
            }
            break;
        }
    }
    m_corrections.clear();
    resync();
    int errors = int(failed.size());
    return std::max(errors, result.errorCount);
}

void TClientDataSet::cancelUpdates()
{
    if (!active())
        return;
    cancel();
    // Copied because revertRow() removes entries from the log as it goes. The changes are then
    // undone from the latest to the earliest.
    const std::vector<int> entries = m_log.entries();
    // Kept as a physical index, because visible positions shift when inserted rows vanish and
    // deleted ones return.
    const int keep = activePhysicalRow();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        revertRow(*it);
    if (keep >= 0 && physicalAlive(keep))
        setCursorRow(rowOfPhysical(keep));
    else
        setCursorRow(currentRow());
    resync();
}

// Makes the current rows the new baseline: they stay as they are, but nothing is left to send or
// undo.
void TClientDataSet::mergeChangeLog()
{
    const FieldDefs defs = fieldDefs();
    m_log.reset(defs);
}

void TClientDataSet::revertRecord()
{
    checkActive();
    if (state() == TDataSetState::Edit || state() == TDataSetState::Insert)
        cancel();
    // Read after cancel(), which may leave another record active than the one being inserted.
    const int phys = activePhysicalRow();
    if (phys < 0)
        return;
    revertRow(phys);
    resync();
}

// --- XML ------------------------------------------------------------------------

QByteArray TClientDataSet::saveToXml() const
{
    XmlDataPacket p;
    p.fields = fieldDefs();
    p.rows = RowStore(p.fields);
    p.originals = RowStore(p.fields);
    if (active()) {
        const RowStore& rows = rowStore();
        // Position of each change in the log.
        QHash<int, int> changeOf;
        for (int i = 0; i < int(m_log.entries().size()); ++i)
            changeOf.insert(m_log.entries()[size_t(i)], i);
        auto add = [&](int phys) {
            p.rows.appendRowFrom(rows, phys);
            XmlDataPacket::RowState st;
            st.status = m_log.status(phys);
            if (st.status != UpdateStatus::Unmodified) {
                // The place in the log is saved because rows are written in visible order, which
                // says nothing about the order of the changes.
                st.change = changeOf.value(phys, -1);
                const int o = m_log.originalRow(phys);
                if (o >= 0)
                    st.original = p.originals.appendRowFrom(m_log.originals(), o);
            }
            p.states.append(st);
        };
        for (int r = 0; r < recordCount(); ++r)
            add(physicalRowAt(r));
        // Deleted rows are not in the visible order and would be lost here, along with the
        // deletion still to be sent.
        for (int phys : m_log.entries())
            if (m_log.status(phys) == UpdateStatus::Deleted)
                add(phys);
    }
    return p.toXml();
}

void TClientDataSet::loadFromXml(const QByteArray& xml)
{
    // Parsed before close(), so XML that makes the parser throw leaves the open dataset as it was.
    auto packet = std::make_unique<XmlDataPacket>(XmlDataPacket::fromXml(xml));
    close();
    m_pendingXml = std::move(packet);
    try {
        open();
    } catch (...) {
        m_pendingXml.reset();
        throw;
    }
}

void TClientDataSet::saveToFile(const QString& fileName) const
{
    const QByteArray xml = saveToXml();
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // save keeps the previous file.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit())
        throw EFCreateError(QCoreApplication::translate("TClientDataSet", "Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
}

void TClientDataSet::loadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QCoreApplication::translate("TClientDataSet", "Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    loadFromXml(f.readAll());
}

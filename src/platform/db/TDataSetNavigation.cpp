// The dataset's cursor: moving it, the local order by index fields, locate and lookup,
// and bookmarks.
#include "platform/db/TDataSet.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TDataSet_p.h"

#include <QCoreApplication>
#include <algorithm>

using datasetimpl::splitNames;

namespace {
// Compares a stored non-null value with a typed search value of the same field.
bool storedEquals(const RowStore& store, int row, int col, const QVariant& typed, bool caseInsensitive, bool partial)
{
    // The caller has ruled out null on both sides. Only text honours the case and partial options:
    // with partial, "Sm" matches "Smith".
    switch (store.storage(col)) {
    case RowStore::Storage::Text: {
        const QStringView have = store.textViewAt(row, col);
        const QString want = typed.toString();
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (partial)
            return have.startsWith(want, cs);
        return have.compare(want, cs) == 0;
    }
    case RowStore::Storage::Int:
        // A boolean search value compares by truth, so any non-zero stored integer matches true.
        if (typed.typeId() == QMetaType::Bool)
            return (store.intAt(row, col) != 0) == typed.toBool();
        return store.intAt(row, col) == typed.toLongLong();
    case RowStore::Storage::Double:
        return store.doubleAt(row, col) == typed.toDouble();
    case RowStore::Storage::Wall:
    case RowStore::Storage::Bytes:
        return var::equals(store.value(row, col), typed);
    }
    return false;
}
} // namespace

// --- navigation -----------------------------------------------------------------

int TDataSet::recNo() const
{
    // While valueAt or displayTextAt works on another row, handlers get that row's number and not
    // the cursor's. Numbers start at 1, and -1 means no numbered record, as during an insert.
    if (m_overrideRow >= 0)
        return m_overrideRow + 1;
    if (!active() || m_state == TDataSetState::Insert || m_cur < 0)
        return -1;
    return m_cur + 1;
}

int TDataSet::currentRow() const
{
    if (!active())
        return -1;
    // Unlike recNo this counts from 0 and gives an inserted record its grid position.
    if (m_state == TDataSetState::Insert)
        return m_insertPos;
    return m_cur;
}

// Places the cursor without events or recalculation, which are left to the caller. Positions
// outside the rows are clamped: 9 of 5 rows gives 4.
void TDataSet::setCursorRow(int row)
{
    if (m_order.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
        return;
    }
    m_cur = std::clamp(row, 0, int(m_order.size()) - 1);
}

// Brings the cursor back into range after m_order has changed, recalculates and notifies. Raising
// m_dataVersion makes valueAt discard its cached row.
void TDataSet::resync()
{
    if (m_cur >= int(m_order.size()))
        m_cur = int(m_order.size()) - 1;
    if (m_cur < 0 && !m_order.empty())
        m_cur = 0;
    if (m_order.empty())
        m_bof = m_eof = true;
    ++m_dataVersion;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
}

// Returns the distance really moved, which is shorter at either end. At position 7 of 10 rows,
// moveBy(5) stops at 9, sets m_eof and returns 2.
int TDataSet::moveBy(int distance)
{
    checkBrowseMode();
    doEvent(BeforeScroll);
    if (!((distance > 0 && !m_eof) || (distance < 0 && !m_bof)))
        return 0;
    // Fetches packets until the target row exists or no more rows come. The sum is made in 64 bits
    // so that a huge distance cannot overflow.
    if (distance > 0)
        while (qint64(m_cur) + distance >= qint64(m_order.size()) && moreToFetch() && fetchNextPacket() > 0) {
        }
    const int n = int(m_order.size());
    // Read after fetching, because appendFetchedRows may move the cursor when it sorts the new
    // rows in.
    const int from = m_cur;
    m_bof = m_eof = false;
    if (distance > 0) {
        // m_eof is set only by trying to pass the last row, not by reaching it. A loop that runs
        // until Eof therefore still handles the last record.
        if (qint64(from) + distance > n - 1) {
            m_cur = n - 1;
            m_eof = true;
        } else {
            m_cur = from + distance;
        }
    } else {
        if (qint64(from) + distance < 0) {
            m_cur = n > 0 ? 0 : -1;
            m_bof = true;
        } else {
            m_cur = from + distance;
        }
    }
    if (n == 0)
        m_bof = m_eof = true;
    const int moved = m_cur - from;
    // Hitting an end without moving leaves the same record active, so there is nothing to
    // recalculate or scroll.
    if (moved != 0) {
        // A loop over the rows reads the next one soon.
        const qint64 ahead = qint64(m_cur) + (moved > 0 ? 2 : -2);
        if (ahead >= 0 && ahead < qint64(m_order.size()))
            m_store.prefetchRow(m_order[size_t(ahead)]);
        calculateCurrent();
        dataEvent(DataEvent::DataSetScroll, moved);
    }
    doEvent(AfterScroll);
    return moved;
}

void TDataSet::fetchRemaining()
{
    // Stops when a fetch brings no rows, so a provider that still reports more cannot keep it
    // looping. Outside Browse state it fetches nothing.
    while (m_state == TDataSetState::Browse && moreToFetch() && fetchNextPacket() > 0) {
    }
}

// Adds a fetched packet behind the rows held and, under a local order, sorts it in while the
// cursor stays on its record.
void TDataSet::appendFetchedRows(const RowStore& rows)
{
    if (rows.rowCount() == 0)
        return;
    // The physical row is noted before sorting since positions change but physical numbers do not.
    const int keep = activePhysicalRow();
    const int first = m_store.rowCount();
    m_store.appendRows(rows);
    m_alive.resize(size_t(m_store.rowCount()), 1);
    m_order.reserve(m_order.size() + size_t(rows.rowCount()));
    for (int r = first; r < m_store.rowCount(); ++r)
        m_order.push_back(r);
    if (!m_indexColumns.empty()) {
        // The new rows were pushed at the end and the sort is stable, so among equal keys they
        // come after the rows already held.
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return rowLess(a, b); });
        if (keep >= 0)
            m_cur = int(std::find(m_order.begin(), m_order.end(), keep) - m_order.begin());
    }
    if (m_cur < 0)
        m_cur = 0;
    // Rows now follow the cursor, so an end reached earlier no longer holds.
    if (m_cur < int(m_order.size()) - 1)
        m_eof = false;
    ++m_orderVersion;
    ++m_dataVersion;
    dataEvent(DataEvent::DataSetChange);
}

void TDataSet::first()
{
    checkBrowseMode();
    doEvent(BeforeScroll);
    m_cur = m_order.empty() ? -1 : 0;
    m_bof = true;
    // On an empty dataset both ends are set at once, so a loop that runs until Eof does not start.
    m_eof = m_order.empty();
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
}

void TDataSet::last()
{
    checkBrowseMode();
    doEvent(BeforeScroll);
    // The last row is known only when all rows are here, so this may fetch the whole remaining
    // result.
    fetchRemaining();
    m_cur = int(m_order.size()) - 1;
    m_eof = true;
    m_bof = m_order.empty();
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
}

void TDataSet::setRecNo(int recNo)
{
    checkBrowseMode();
    // Fetches only as far as the wanted record number requires.
    while (recNo > int(m_order.size()) && moreToFetch() && fetchNextPacket() > 0) {
    }
    if (m_order.empty() || recNo == this->recNo())
        return;
    doEvent(BeforeScroll);
    // Record numbers start at 1 and positions at 0. With 5 rows, setRecNo(9) goes to position 4
    // and setRecNo(0) to position 0.
    m_cur = std::clamp(recNo - 1, 0, int(m_order.size()) - 1);
    m_bof = m_eof = false;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
}

// --- order, search, bookmarks ---------------------------------------------------

bool TDataSet::rowLess(int a, int b) const
{
    for (int col : m_indexColumns) {
        // Null sorts before any value. Two nulls count as equal and leave the decision to the next
        // column.
        const bool na = m_store.isNull(a, col), nb = m_store.isNull(b, col);
        if (na || nb) {
            if (na != nb)
                return na;
            continue;
        }
        switch (m_store.storage(col)) {
        case RowStore::Storage::Int:
        case RowStore::Storage::Wall:
            if (m_store.intAt(a, col) != m_store.intAt(b, col))
                return m_store.intAt(a, col) < m_store.intAt(b, col);
            break;
        case RowStore::Storage::Double:
            if (m_store.doubleAt(a, col) != m_store.doubleAt(b, col))
                return m_store.doubleAt(a, col) < m_store.doubleAt(b, col);
            break;
        case RowStore::Storage::Text: {
            // Text is compared case-sensitively by character code, not by the rules of a language,
            // so "Z" comes before "a".
            const int c = m_store.textViewAt(a, col).compare(m_store.textViewAt(b, col));
            if (c != 0)
                return c < 0;
            break;
        }
        case RowStore::Storage::Bytes: {
            const QByteArray ba = m_store.bytesAt(a, col), bb = m_store.bytesAt(b, col);
            if (ba != bb)
                return ba < bb;
            break;
        }
        }
    }
    return false;
}

// Turns the field names into column numbers, then sorts. Calculated and lookup fields have no
// column and are refused.
void TDataSet::sortOrder()
{
    m_indexColumns.clear();
    for (const QString& n : splitNames(m_indexFieldNames)) {
        TField* f = fieldByName(n);
        if (f->m_column < 0)
            databaseError(QCoreApplication::translate("TDataSet", "Field '%1' cannot be used in an index").arg(f->fieldName()));
        m_indexColumns.push_back(f->m_column);
    }
    if (!m_indexColumns.empty())
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return rowLess(a, b); });
    ++m_orderVersion;
}

// Enters a stored row into the order and puts the cursor on it. The preferred position counts only
// when there is no local order.
void TDataSet::placeInOrder(int physicalRow, int preferredPos)
{
    int pos = std::clamp(preferredPos, 0, int(m_order.size()));
    if (!m_indexColumns.empty()) {
        // upper_bound puts the row after those with an equal key: key 2 into 1,2,2,3 goes to
        // position 3. It needs m_order to be sorted already.
        const auto it = std::upper_bound(m_order.begin(), m_order.end(), physicalRow,
                                         [this](int a, int b) { return rowLess(a, b); });
        pos = int(it - m_order.begin());
    }
    m_order.insert(m_order.begin() + pos, physicalRow);
    m_cur = pos;
    ++m_orderVersion;
}

// Takes the row out of the order and marks it dead but leaves it in the store. Other physical
// numbers stay valid, and restorePhysicalRow can bring the row back.
void TDataSet::removePhysicalRow(int physicalRow)
{
    const auto it = std::find(m_order.begin(), m_order.end(), physicalRow);
    if (it != m_order.end()) {
        const int pos = int(it - m_order.begin());
        m_order.erase(it);
        // A row removed before the cursor shifts it back to stay on its record. Removing the
        // current row leaves the cursor on the following one, or on the new last row if it was the
        // last; removing the only row gives -1.
        if (m_cur > pos || m_cur >= int(m_order.size()))
            --m_cur;
        if (m_cur < 0 && !m_order.empty())
            m_cur = 0;
    }
    if (size_t(physicalRow) < m_alive.size())
        m_alive[size_t(physicalRow)] = 0;
    ++m_orderVersion;
    ++m_dataVersion;
}

void TDataSet::restorePhysicalRow(int physicalRow, int orderPosition)
{
    // Does nothing for a row that is still alive, which would otherwise appear in the order twice.
    // The cast turns a negative number into a huge one, so the range test rejects it too.
    if (size_t(physicalRow) >= m_alive.size() || m_alive[size_t(physicalRow)])
        return;
    m_alive[size_t(physicalRow)] = 1;
    const int keep = m_cur;
    const int pos = std::clamp(orderPosition, 0, int(m_order.size()));
    // A local order decides the place itself; the old position is used only without one, clamped
    // because the rows may have become fewer since.
    if (!m_indexColumns.empty()) {
        const auto it = std::upper_bound(m_order.begin(), m_order.end(), physicalRow,
                                         [this](int a, int b) { return rowLess(a, b); });
        m_order.insert(it, physicalRow);
    } else {
        m_order.insert(m_order.begin() + pos, physicalRow);
    }
    m_cur = keep < 0 ? 0 : keep;
    ++m_orderVersion;
    ++m_dataVersion;
}

// On a closed dataset the names are only stored, and openOn sorts by them once the fields are
// bound.
void TDataSet::setIndexFieldNames(const QString& names)
{
    if (names == m_indexFieldNames)
        return;
    if (!active()) {
        m_indexFieldNames = names;
        return;
    }
    checkBrowseMode();
    // A local order takes every row.
    fetchRemaining();
    // The cursor's record is remembered by physical row, so the same record is active after the
    // reorder.
    const int phys = activePhysicalRow();
    const QString previous = m_indexFieldNames;
    m_indexFieldNames = names;
    try {
        if (names.trimmed().isEmpty()) {
            m_indexColumns.clear();
            // Physical numbers follow the order of loading, so sorting by them undoes a local
            // order: 2,0,1 becomes 0,1,2.
            std::sort(m_order.begin(), m_order.end());
            ++m_orderVersion;
        } else {
            sortOrder();
        }
    } catch (...) {
        m_indexFieldNames = previous;
        throw;
    }
    if (phys >= 0)
        m_cur = rowOfPhysical(phys);
    resync();
}

// The inverse of m_order, built on first use after a change. An order of 2,0 over three physical
// rows gives positions 1,-1,0. Code that changes m_order must raise m_orderVersion, or this
// returns old positions.
int TDataSet::rowOfPhysical(int physicalRow) const
{
    if (m_posVersion != m_orderVersion) {
        m_posOf.assign(m_alive.size(), -1);
        for (size_t i = 0; i < m_order.size(); ++i)
            m_posOf[size_t(m_order[i])] = int(i);
        m_posVersion = m_orderVersion;
    }
    if (physicalRow < 0 || size_t(physicalRow) >= m_posOf.size())
        return -1;
    return m_posOf[size_t(physicalRow)];
}

// Returns the position of the first matching row in the current order, or -1. It scans just the
// rows already held, so locate and lookup fetch the rest and search again after a miss.
int TDataSet::findRow(const QString& keyFields, const QVariant& values, LocateOptions options) const
{
    const QVector<TField*> keys = fieldList(keyFields);
    if (keys.isEmpty())
        return -1;
    QVariantList wanted;
    // One key accepts a bare value or a list holding exactly one.
    if (keys.size() == 1)
        wanted.append(var::isArray(values) && var::count(values) == 1 ? var::at(values, 0) : values);
    else
        wanted = values.toList();
    // Too few values match nothing; surplus ones are ignored.
    if (wanted.size() < keys.size())
        return -1;
    // Search values in each field's type; one that does not convert matches nothing.
    QVector<QVariant> typed(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const QVariant& w = wanted[i];
        if (var::isNullOrEmpty(w)) {
            typed[i] = var::null();
            continue;
        }
        // Text is taken as given, so a prefix meant for a partial search is not altered by the
        // field's conversion.
        if (isTextType(keys[i]->dataType())) {
            typed[i] = QVariant(var::isTextKind(w) ? w.toString() : keys[i]->convert(w).toString());
            continue;
        }
        try {
            typed[i] = keys[i]->convert(w);
        } catch (const Exception&) {
            return -1;
        }
    }
    const bool ci = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    const int n = int(m_order.size());
    for (int row = 0; row < n; ++row) {
        const int phys = m_order[size_t(row)];
        bool all = true;
        for (int i = 0; i < keys.size() && all; ++i) {
            const TField* f = keys[i];
            // Data fields are compared in the store without building a variant for each row;
            // calculated and lookup fields have to go through valueAt, which may calculate the
            // row.
            if (f->m_column >= 0) {
                const bool isNull = m_store.isNull(phys, f->m_column);
                // A null search value matches only rows where the field is null, and a null field
                // does not match any other search value.
                if (var::isNull(typed[i]))
                    all = isNull;
                else
                    all = !isNull && storedEquals(m_store, phys, f->m_column, typed[i], ci, partial && isTextType(f->dataType()));
            } else {
                const QVariant v = valueAt(row, f->index());
                if (var::isNull(typed[i]))
                    all = var::isNullOrEmpty(v);
                else if (isTextType(f->dataType()) && !var::isNullOrEmpty(v)) {
                    const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                    all = partial ? v.toString().startsWith(typed[i].toString(), cs)
                                  : v.toString().compare(typed[i].toString(), cs) == 0;
                } else
                    all = var::equals(v, typed[i]);
            }
        }
        if (all)
            return row;
    }
    return -1;
}

bool TDataSet::locate(const QString& keyFields, const QVariant& values, LocateOptions options)
{
    checkBrowseMode();
    doEvent(BeforeScroll);
    // Rows already held are tried first, so a hit among them saves fetching the rest. The second
    // search starts from the top again, as sorting may have spread the new rows through the order.
    int row = findRow(keyFields, values, options);
    if (row < 0 && moreToFetch()) {
        fetchRemaining();
        row = findRow(keyFields, values, options);
    }
    if (row < 0)
        return false;
    m_cur = row;
    // A located record counts as being at neither end, even when it is the first or last row.
    m_bof = m_eof = false;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
    return true;
}

// Searches like locate but neither moves the cursor nor fires the scroll events. With no match it
// gives null; one result field gives the bare value, several a list in name order.
QVariant TDataSet::lookup(const QString& keyFields, const QVariant& values, const QString& resultFields)
{
    checkActive();
    int row = findRow(keyFields, values, {});
    if (row < 0 && moreToFetch()) {
        fetchRemaining();
        row = findRow(keyFields, values, {});
    }
    if (row < 0)
        return var::null();
    const QVector<TField*> results = fieldList(resultFields);
    QVariantList out;
    // valueAt takes the row by position, so result fields may be calculated or lookup fields too.
    for (TField* f : results)
        out.append(valueAt(row, f->index()));
    if (out.size() == 1)
        return out[0];
    return out;
}

// Holds the physical row and the generation, not the position, so it survives sorting and the
// removal of other rows. Without a stored active row, as during an insert, it is null.
TBookmark TDataSet::bookmark() const
{
    const int phys = activePhysicalRow();
    if (phys < 0)
        return TBookmark{};
    return TBookmark{phys, m_generation};
}

bool TDataSet::bookmarkValid(const TBookmark& b) const
{
    // The generation is checked as well because after reopening the same row number may belong to
    // another record.
    return active() && !b.isNull() && b.generation == m_generation && physicalAlive(b.row);
}

void TDataSet::gotoBookmark(const TBookmark& b)
{
    checkBrowseMode();
    // Checked before BeforeScroll, so a bookmark to a deleted row raises without starting a
    // scroll.
    if (!bookmarkValid(b))
        databaseError(QCoreApplication::translate("TDataSet", "Record not found"));
    doEvent(BeforeScroll);
    m_cur = rowOfPhysical(b.row);
    m_bof = m_eof = false;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
}

// Orders bookmarks by present position, so the result can change after a new sort. Null comes
// first and two nulls are equal.
int TDataSet::compareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // An invalid bookmark gets -1 and so sorts before every valid one: an invalid one against
    // position 0 gives -1, and two invalid ones give 0.
    const int pa = bookmarkValid(a) ? rowOfPhysical(a.row) : -1;
    const int pb = bookmarkValid(b) ? rowOfPhysical(b.row) : -1;
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

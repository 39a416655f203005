/*
 * Tracks the pending change of each physical row in two parallel vectors, status and original row,
 * with a separate list keeping the order of first changes. Original values are copied into a row
 * store of their own the first time an existing row changes. Callers must therefore report a
 * modification or deletion before touching the row, or the copy would hold the new values.
 */
#include "platform/db/ChangeLog.h"

#include <algorithm>

void ChangeLog::reset(const FieldDefs& fields)
{
    m_status.clear();
    m_original.clear();
    m_entries.clear();
    m_originals = RowStore(fields);
}

void ChangeLog::clear()
{
    m_status.clear();
    m_original.clear();
    m_entries.clear();
    m_originals.clear();
}

void ChangeLog::ensure(int physicalRow)
{
    // Both vectors grow together: reporting row 5 in an empty log makes them 6 long, with rows 0
    // to 4 unmodified and without an original.
    if (size_t(physicalRow) >= m_status.size()) {
        m_status.resize(size_t(physicalRow) + 1, quint8(UpdateStatus::Unmodified));
        m_original.resize(size_t(physicalRow) + 1, -1);
    }
}

UpdateStatus ChangeLog::status(int physicalRow) const
{
    if (physicalRow < 0 || size_t(physicalRow) >= m_status.size())
        return UpdateStatus::Unmodified;
    return UpdateStatus(m_status[size_t(physicalRow)]);
}

int ChangeLog::originalRow(int physicalRow) const
{
    if (physicalRow < 0 || size_t(physicalRow) >= m_original.size())
        return -1;
    return m_original[size_t(physicalRow)];
}

void ChangeLog::keepOriginal(int physicalRow, const RowStore& rows)
{
    m_original[size_t(physicalRow)] = m_originals.appendRowFrom(rows, physicalRow);
}

void ChangeLog::modifying(int physicalRow, const RowStore& rows)
{
    ensure(physicalRow);
    // A later edit must not overwrite the first original, and an inserted row stays an insert.
    if (status(physicalRow) != UpdateStatus::Unmodified)
        return;
    keepOriginal(physicalRow, rows);
    m_status[size_t(physicalRow)] = quint8(UpdateStatus::Modified);
    m_entries.push_back(physicalRow);
}

void ChangeLog::inserted(int physicalRow)
{
    ensure(physicalRow);
    m_status[size_t(physicalRow)] = quint8(UpdateStatus::Inserted);
    m_original[size_t(physicalRow)] = -1;
    m_entries.push_back(physicalRow);
}

void ChangeLog::deleting(int physicalRow, const RowStore& rows)
{
    ensure(physicalRow);
    switch (status(physicalRow)) {
    case UpdateStatus::Inserted:
        // The row was never known outside this log, so dropping its entry leaves nothing to apply.
        accept(physicalRow);
        return;
    case UpdateStatus::Unmodified:
        keepOriginal(physicalRow, rows);
        m_entries.push_back(physicalRow);
        break;
    case UpdateStatus::Modified:
    // The entry and the original from the first change still hold; only the status moves on.
    case UpdateStatus::Deleted:
        break;
    }
    m_status[size_t(physicalRow)] = quint8(UpdateStatus::Deleted);
}

void ChangeLog::accept(int physicalRow)
{
    if (physicalRow < 0 || size_t(physicalRow) >= m_status.size())
        return;
    m_status[size_t(physicalRow)] = quint8(UpdateStatus::Unmodified);
    // Only the link is cut: the copied row stays in m_originals until clear or reset, so the other
    // rows' indexes remain valid.
    m_original[size_t(physicalRow)] = -1;
    const auto it = std::find(m_entries.begin(), m_entries.end(), physicalRow);
    if (it != m_entries.end())
        m_entries.erase(it);
}

void ChangeLog::restore(int physicalRow, UpdateStatus status, int originalsRow)
{
    if (status == UpdateStatus::Unmodified)
        return;
    ensure(physicalRow);
    m_status[size_t(physicalRow)] = quint8(status);
    m_original[size_t(physicalRow)] = status == UpdateStatus::Inserted ? -1 : originalsRow;
    // Appends without looking for an earlier entry, so restore each row once, in the saved order.
    m_entries.push_back(physicalRow);
}

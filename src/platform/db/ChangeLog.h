#pragma once
// The change log of a client dataset: which physical rows were inserted, modified or
// deleted since the rows were loaded or last applied, in the order of their first change,
// with each changed row's original values.
//   insert then modify  -> one insert
//   modify then delete  -> one delete carrying the original values
//   insert then delete  -> nothing
#include "platform/db/RowStore.h"

#include <vector>

enum class UpdateStatus : quint8 { Unmodified = 0, Modified = 1, Inserted = 2, Deleted = 3 };

class ChangeLog {
public:
    // Empties the log for rows with these fields.
    void reset(const FieldDefs& fields);
    // Forgets every change; originals are dropped.
    void clear();

    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    // Physical rows with a change, in order of their first change.
    const std::vector<int>& entries() const { return m_entries; }
    UpdateStatus status(int physicalRow) const;
    // Row of originals() holding the row's values before its changes; -1 for inserted or
    // unchanged rows.
    int originalRow(int physicalRow) const;
    const RowStore& originals() const { return m_originals; }
    RowStore& originals() { return m_originals; }

    // Before an existing row takes new values.
    void modifying(int physicalRow, const RowStore& rows);
    void inserted(int physicalRow);
    // Before a row is deleted.
    void deleting(int physicalRow, const RowStore& rows);
    // Drops the row's change (applied, reverted or merged).
    void accept(int physicalRow);
    // Records a change as read back from a saved packet; originalsRow of originals().
    void restore(int physicalRow, UpdateStatus status, int originalsRow);

private:
    void ensure(int physicalRow);
    void keepOriginal(int physicalRow, const RowStore& rows);

    std::vector<quint8> m_status;
    std::vector<int> m_original;
    std::vector<int> m_entries;
    RowStore m_originals;
};

/*
 * Stores index definitions in order of addition and searches them linearly; names are not checked
 * for duplicates, so indexOf gives the first match.
 */
#include "platform/db/TIndexDefs.h"

void TIndexDefs::add(const QString& name, const QString& fields, IndexOptions options)
{
    m_defs.append(TIndexDef{name, fields, options});
}

int TIndexDefs::indexOf(const QString& name) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer refers into m_defs; do not keep it across changes to the list.
const TIndexDef* TIndexDefs::primaryOrUnique() const
{
    for (const auto& d : m_defs)
        if (d.options & (IndexOption::Primary | IndexOption::Unique))
            return &d;
    return nullptr;
}

/*
 * Keeps handlers in registration order and looks them up by linear scan; adding a known name, in
 * whatever case, replaces its entry in place.
 */
#include "appserver/core/MethodRegistry.h"

void MethodRegistry::add(const QString& name, MethodHandler handler, bool needsSession)
{
    for (Entry& e : m_entries) {
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e = Entry{name, std::move(handler), needsSession};
            return;
        }
    }
    m_entries.push_back(Entry{name, std::move(handler), needsSession});
}

// The pointer refers into m_entries, so a later add may invalidate it.
const MethodRegistry::Entry* MethodRegistry::find(QStringView name) const
{
    for (const Entry& e : m_entries)
        if (QStringView(e.name).compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QStringList MethodRegistry::names() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        out << e.name;
    return out;
}

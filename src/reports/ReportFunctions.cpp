/*
 * Keeps the process-wide list of functions that expressions can call, with a single mutex around
 * each access. Lookups hand out copies, so a caller can run a function after the lock is released
 * and while another thread replaces it. Each add or successful remove raises the generation
 * number.
 */
#include "reports/ReportFunctions.h"

namespace reports {

ReportFunctions& ReportFunctions::instance()
{
    static ReportFunctions registry;
    return registry;
}

void ReportFunctions::add(ReportFunction function)
{
    std::lock_guard lock(m_mutex);
    // Raised before the search because replacing and appending both count as a change.
    ++m_generation;
    for (ReportFunction& f : m_functions)
        if (f.name.compare(function.name, Qt::CaseInsensitive) == 0) {
            // Replaced in place, so the function keeps its position in the list.
            f = std::move(function);
            return;
        }
    m_functions.append(std::move(function));
}

bool ReportFunctions::remove(const QString& name)
{
    std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_functions.size(); ++i)
        if (m_functions.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            m_functions.removeAt(i);
            ++m_generation;
            return true;
        }
    return false;
}

ReportFunction ReportFunctions::find(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    for (const ReportFunction& f : m_functions)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return {};
}

bool ReportFunctions::contains(const QString& name) const
{
    // An entry registered without a callable is reported as absent, just like an unknown name.
    return bool(find(name).call);
}

QStringList ReportFunctions::categories() const
{
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const ReportFunction& f : m_functions)
        if (!out.contains(f.category))
            out << f.category;
    return out;
}

QList<ReportFunction> ReportFunctions::inCategory(const QString& category) const
{
    std::lock_guard lock(m_mutex);
    QList<ReportFunction> out;
    for (const ReportFunction& f : m_functions)
        if (f.category == category)
            out << f;
    return out;
}

QList<ReportFunction> ReportFunctions::all() const
{
    std::lock_guard lock(m_mutex);
    return m_functions;
}

quint64 ReportFunctions::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

}  // namespace reports

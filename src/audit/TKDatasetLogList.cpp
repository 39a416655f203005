/*
 * Keeps one change log per dataset by searching its weak references before creating a log, and
 * passes the shared user code on to each.
 */
#include "audit/TKDatasetLogList.h"

#include "audit/TKDatasetLog.h"

#include <QCoreApplication>

TKDatasetLogList::TKDatasetLogList(QObject* owner, const QString& userCode) : m_owner(owner), m_usua(userCode) {}

void TKDatasetLogList::setUsua(const QString& userCode)
{
    m_usua = userCode;
    for (TKDatasetLog* log : std::as_const(m_items))
        if (log)
            log->setUsua(userCode);
}

int TKDatasetLogList::add(TDataSet* dataSet)
{
    if (const int found = indexOf(dataSet); found >= 0) {
        TKDatasetLog* log = m_items.at(found);
        log->setUsua(m_usua);
        log->setEnabled(true);
        return 0;
    }
    QObject* owner = m_owner ? m_owner.data() : QCoreApplication::instance();
    auto* log = new TKDatasetLog(owner);
    log->setUsua(m_usua);
    log->setEnabled(true);
    log->setDataSet(dataSet);
    m_items.append(log);
    return int(m_items.size()) - 1;
}

int TKDatasetLogList::indexOf(TDataSet* dataSet) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const TKDatasetLog* log = m_items.at(i);
        // An entry whose log was freed stays as null and is skipped, so later logs keep their
        // indexes.
        if (log && log->dataSet() == dataSet)
            return i;
    }
    return -1;
}

int TKDatasetLogList::remove(TDataSet* dataSet)
{
    const int i = indexOf(dataSet);
    // Later entries move down by one. The removed log stays attached and goes on writing rows.
    if (i >= 0)
        m_items.removeAt(i);
    return i;
}

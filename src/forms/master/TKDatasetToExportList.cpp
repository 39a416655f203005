/*
 * Keeps the export entries in a vector whose positions serve as handles: add returns one, indexOf
 * finds it by dataset pointer, items and remove take it. Removing an entry shifts every later
 * index down by one.
 */
#include "forms/master/TKDatasetToExportList.h"

// Does not look for duplicates; a caller that wants one entry per dataset asks indexOf first.
int TKDatasetToExportList::add(TClientDataSet* dataSet, const QString& titulo,
                               TKDatasetToExportItem::Notify onBeforeExport)
{
    auto item = std::make_unique<TKDatasetToExportItem>();
    item->setTitulo(titulo);
    item->setDataSet(dataSet);
    item->setOnBeforeExport(std::move(onBeforeExport));
    m_items.push_back(std::move(item));
    return int(m_items.size()) - 1;
}

int TKDatasetToExportList::indexOf(const TClientDataSet* dataSet) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        // An entry whose dataset was destroyed reads as null here, so only a null argument matches
        // it.
        if (m_items[i]->dataSet() == dataSet)
            return int(i);
    }
    return -1;
}

void TKDatasetToExportList::remove(int index)
{
    if (index >= 0 && size_t(index) < m_items.size())
        m_items.erase(m_items.begin() + index);
}

TKDatasetToExportItem* TKDatasetToExportList::items(int index) const
{
    if (index < 0 || size_t(index) >= m_items.size())
        return nullptr;
    return m_items[size_t(index)].get();
}

QStringList TKDatasetToExportList::titulos(const QStringList& leading) const
{
    QStringList out;
    for (const QString& t : leading) {
        if (!t.trimmed().isEmpty())
            out << t.trimmed();
    }
    // Blank titles stay in here, unlike the leading ones: dropping one would shift the options
    // against the entry indexes.
    for (const auto& item : m_items)
        out << item->titulo().trimmed();
    return out;
}

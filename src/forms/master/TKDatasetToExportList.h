#pragma once
// The datasets registered for the spreadsheet export besides the main one, in
// registration order; owns its items.
//
//     list.add(QryDetalle, "Detalle", {});
//     QStringList options = list.titulos({"Exportación estándar"});  // option k >= 1 is entry k-1
#include "forms/master/TKDatasetToExportItem.h"

#include <QStringList>
#include <memory>
#include <vector>

class TKDatasetToExportList {
public:
    int add(TClientDataSet* dataSet, const QString& titulo, TKDatasetToExportItem::Notify onBeforeExport);
    // Index of the entry of that dataset (by reference), -1 when it is not listed.
    int indexOf(const TClientDataSet* dataSet) const;
    void remove(int index);
    int count() const { return int(m_items.size()); }
    TKDatasetToExportItem* items(int index) const;
    // The non-blank leading titles (trimmed), then every entry's title in order.
    QStringList titulos(const QStringList& leading) const;

private:
    std::vector<std::unique_ptr<TKDatasetToExportItem>> m_items;
};

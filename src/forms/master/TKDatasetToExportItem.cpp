/*
 * Points an export entry at a dataset; passing null also clears the stored initial SQL.
 */
#include "forms/master/TKDatasetToExportItem.h"

#include "platform/db/TClientDataSet.h"

void TKDatasetToExportItem::setDataSet(TClientDataSet* dataSet)
{
    m_dataSet = dataSet;
    m_sqlInicial = dataSet ? dataSet->commandText().trimmed() : QString();
}

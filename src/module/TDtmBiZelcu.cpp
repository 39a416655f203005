#include "module/TDtmBiZelcu.h"

#include "data/SClientDataSet.h"
#include "data/SDataSource.h"

TDtmBiZelcu::TDtmBiZelcu(QObject* owner) : TKDtmCliente(owner)
{
    setName(QStringLiteral("DtmBiZelcu"));

    m_qryBiZelcu = new SClientDataSet(this);
    m_qryBiZelcu->setName(QStringLiteral("QryBiZelcu"));
    m_qryBiZelcu->setProviderName(mainProvider());
    m_qryBiZelcu->setCommandText(mainStatement());
    m_qryBiZelcu->setSMainTable(mainTable());
    // The master form finds a dataset's main table through this property.
    m_qryBiZelcu->setProperty("SMainTable", mainTable());

    m_dtsBiZelcu = new SDataSource(this);
    m_dtsBiZelcu->setName(QStringLiteral("DtsBiZelcu"));
    m_dtsBiZelcu->setDataSet(m_qryBiZelcu);
}

TDtmBiZelcu::~TDtmBiZelcu() = default;

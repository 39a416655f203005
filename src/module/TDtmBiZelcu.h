#pragma once
// The course records data module: the datasets of the non-formal education program on the
// application-server connection of the course records form. So far it holds the main
// dataset, the course records themselves (QryBiZelcu on provider "DtsPBiZelcu"), and the
// data source the form shows it through.
//
//     auto* dtm = new TDtmBiZelcu(app);
//     dtm->QryBiZelcu()->setRemoteServer(connection);   // the form's SDCOMConnection
//     dtm->inicializar(dtm->QryBiZelcu(), s.gStCodiUsua, s.gStDriverDB);
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "data/TKDtmCliente.h"

class TDtmBiZelcu : public TKDtmCliente {
    Q_OBJECT
public:
    explicit TDtmBiZelcu(QObject* owner = nullptr);
    ~TDtmBiZelcu() override;

    static QString mainStatement() { return QStringLiteral("SELECT * FROM BI_ZELCU"); }
    static QString mainProvider() { return QStringLiteral("DtsPBiZelcu"); }
    static QString mainTable() { return QStringLiteral("bi_zelcu"); }

    // The course records.
    SClientDataSet* QryBiZelcu() const { return m_qryBiZelcu; }
    SDataSource* DtsBiZelcu() const { return m_dtsBiZelcu; }

private:
    SClientDataSet* m_qryBiZelcu = nullptr;
    SDataSource* m_dtsBiZelcu = nullptr;
};

#include "module/TFrmBiZelcu.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "host/session/TSessionContext.h"
#include "module/TDtmBiZelcu.h"
#include "platform/core/Exception.h"
#include "platform/db/TDataSource.h"

#include <QPointer>

// The master form talks to the server through an IAppServer; this one is the form's
// connection component, which connects on the first call (so a server that cannot be
// reached stops the start-up, not the creation of the form) and raises its own readable
// connection error.
class TFrmBiZelcu::Server : public IAppServer {
public:
    void setConnection(SDCOMConnection* connection) { m_connection = connection; }

    QVariant call(const QString& method, QVariantList& args) override { return connection().appServer()->call(method, args); }
    DataPacket getData(const DataRequest& request) override { return connection().provider()->getData(request); }
    ApplyResult applyUpdates(const ApplyRequest& request) override { return connection().provider()->applyUpdates(request); }

private:
    SDCOMConnection& connection() const
    {
        if (!m_connection)
            throw ERemoteError(QStringLiteral("La conexión con el servidor de aplicaciones ya no existe."));
        return *m_connection;
    }

    QPointer<SDCOMConnection> m_connection;
};

TFrmBiZelcu::TFrmBiZelcu(TDtmBiZelcu* dtm, QWidget* parent) : TFrmBiZelcu(dtm, std::make_shared<Server>(), parent) {}

TFrmBiZelcu::TFrmBiZelcu(TDtmBiZelcu* dtm, std::shared_ptr<Server> server, QWidget* parent)
    : TfrmFormaMaestro(server, parent), m_dtm(dtm), m_server(std::move(server))
{
    setObjectName(QStringLiteral("FrmBiZelcu"));
    setWindowTitle(caption());
    setNotasFormTitle(caption());
    resize(784, 481);

    m_connection = new SDCOMConnection(this);
    m_connection->setName(QStringLiteral("DCOMCnction"));
    m_connection->configure(sessionContext());
    m_server->setConnection(m_connection);

    if (m_dtm)
        m_dtm->QryBiZelcu()->setRemoteServer(m_connection);
}

TFrmBiZelcu::~TFrmBiZelcu() = default;

void TFrmBiZelcu::FormCreate()
{
    if (!m_created) {
        if (!m_dtm)
            throw Exception(QStringLiteral("Debe asignar el dataset principal del programa"));
        SClientDataSet* qry = m_dtm->QryBiZelcu();
        TSessionContext& s = sessionContext();
        m_gStSQLQryBiZelcu = qry->commandText();
        dtsFrm()->setDataSet(qry);
        qbe().setDataset(qry);
        s.gStNombProg = programCode();
        m_dtm->inicializar(qry, s.gStCodiUsua, s.gStDriverDB);
        m_created = true;
    }
    TfrmFormaMaestro::FormCreate();
}

void TFrmBiZelcu::showEvent(QShowEvent* event)
{
    if (!started()) {
        try {
            FormCreate();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            try {
                AppException(&e);
            } catch (const std::exception& shown) {
                qWarning("%s", shown.what());
            }
        }
    }
    TfrmFormaMaestro::showEvent(event);
}

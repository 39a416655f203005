#pragma once
// The workstation's application-server component ("KBiZelcuBD.KBiZelcu"): created on the
// workstation for every protocol but DCOM, and told by "Set_Appserver" (protocol, host)
// where the server is:
//   "LOCAL"          the server core in this process (when the program installed it, see
//                    platform/remote/InProcessServer.h), on the embedded SQLite database
//                    $TARVEL_HOME/data/tarvel.db (created with the demo data on first
//                    use); the host is not used
//   "HTTP", "HTTPS"  the application server at the host ("host" or "host:port", port
//                    8211 by default)
// It answers "Set_Appserver" itself and forwards every other call, data request and delta
// to that server. Before "Set_Appserver" there is no server to forward to: calls raise
// ERemoteError. Components of one process that serve LOCAL on the same file share one
// server core; each keeps its own session.
//
//     auto c = std::make_shared<TLocalServerComponent>();
//     QVariantList where{u"LOCAL"_s, QString()};
//     c->call(u"Set_Appserver"_s, where);
#include "platform/remote/IAppServer.h"

#include <QString>

class TLocalServerComponent : public IAppServer {
public:
    TLocalServerComponent();
    ~TLocalServerComponent() override;

    QVariant call(const QString& method, QVariantList& args) override;
    DataPacket getData(const DataRequest& request) override;
    ApplyResult applyUpdates(const ApplyRequest& request) override;

    // The protocol given by the last "Set_Appserver" (upper case); empty before.
    QString protocol() const { return m_protocol; }

    // Points the component at a server; what "Set_Appserver" does. Throws ERemoteError for
    // an unknown protocol or an invalid host.
    void setAppserver(const QString& protocol, const QString& host);

private:
    IAppServer& target() const;

    QString m_protocol;
    AppServerPtr m_target;
};

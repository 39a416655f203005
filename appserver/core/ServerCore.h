#pragma once
// The application server behind its transports: remote methods, providers and the
// resolver, each call checked against its session token. Thread-safe: every thread uses
// its own database connection.
//
//     ServerCore core(config);
//     QVariantList args{input, QVariantList(), QString()};
//     CallOutcome r = core.call({}, u"ProgramLogin"_s, args, peer);  // r.newToken: the session
//     DataPacket p = core.getData(r.newToken, {u"DtsPBiZelcu"_s, u"SELECT * FROM BI_ZELCU"_s});
#include "appserver/core/Database.h"
#include "appserver/core/MethodRegistry.h"
#include "appserver/core/PeerInfo.h"
#include "appserver/core/ServerFunctions.h"
#include "appserver/core/SessionTokens.h"
#include "platform/db/IDataProvider.h"

#include <QMutex>
#include <memory>

struct CallOutcome {
    QVariant result;
    QString newToken; // empty: the caller keeps its token
};

class ServerCore {
public:
    explicit ServerCore(const ServerConfig& config);
    ~ServerCore();

    Database& database() { return *m_database; }
    const SessionTokens& tokens();
    MethodRegistry& methods() { return m_methods; }
    const ServerFunctions& functions() const { return m_functions; }
    ServerFunctions& functions() { return m_functions; }

    // Every call but the login ones needs a valid token: EAccessDenied otherwise.
    CallOutcome call(const QString& token, const QString& method, QVariantList& args, const PeerInfo& peer = {});
    DataPacket getData(const QString& token, const DataRequest& request);
    ApplyResult applyUpdates(const QString& token, const ApplyRequest& request);

    // The checks of getData and applyUpdates without a session (in-process tools, tests).
    DataPacket getDataUnchecked(const DataRequest& request);
    ApplyResult applyUpdatesUnchecked(const ApplyRequest& request);

private:
    SessionClaims checkSession(const QString& token);

    std::unique_ptr<Database> m_database;
    MethodRegistry m_methods;
    ServerFunctions m_functions;
    QMutex m_tokensMutex;
    std::unique_ptr<SessionTokens> m_tokens;
};

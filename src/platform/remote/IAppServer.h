#pragma once
// The application server as the client sees it: late-bound remote methods called by
// name, and providers that serve data packets and apply deltas.
//
//     QVariantList args{QStringLiteral("KBiZelcu"), user, ...};
//     QVariant rc = server->call(QStringLiteral("ProgramLogin"), args); // args now hold the outputs
//
// Every call may throw ERemoteError (transport, malformed answer), EAccessDenied (no or bad
// session) or EDatabaseError (the server's database refused a statement).
#include "platform/db/IDataProvider.h"

#include <QVariant>
#include <memory>

class IAppServer : public IDataProvider {
public:
    // Calls a remote method. Arguments that the method writes (by-reference outputs) are
    // replaced in args. Returns the method's result.
    virtual QVariant call(const QString& method, QVariantList& args) = 0;
};

using AppServerPtr = std::shared_ptr<IAppServer>;

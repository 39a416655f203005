#pragma once
// What a client dataset needs of the application server: providers that serve data
// packets and apply deltas. platform/remote's IAppServer adds the remote methods.
#include "platform/db/DataPacket.h"

#include <QString>
#include <memory>

struct DataRequest {
    QString provider;
    QString commandText; // empty: the provider's own statement
    ParamValues params;
    // Rows per packet: -1 every row up to the server's bound; past it the rows come in
    // packets (DataPacket::continuation). 0: the fields only.
    int maxRows = -1;
    bool metadataOnly = false;
    // The continuation of the previous packet: the next packet starts after it.
    QVariantList continuation;
};

struct ApplyRequest {
    QString provider;
    QString commandText; // the statement the dataset was opened with (main table resolution)
    Delta delta;
    int maxErrors = -1;  // classic semantics: -1 no limit, 0 stop at first error, n stop after n
};

class IDataProvider {
public:
    virtual ~IDataProvider() = default;
    // Both may throw ERemoteError, EAccessDenied or EDatabaseError.
    virtual DataPacket getData(const DataRequest& request) = 0;
    virtual ApplyResult applyUpdates(const ApplyRequest& request) = 0;
};

using DataProviderPtr = std::shared_ptr<IDataProvider>;

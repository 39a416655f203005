#pragma once
// The texts the host passes to the module's load call (arguments 2 to 9; argument 1 is
// ignored by the module and not carried).
#include <QString>

struct HostLoadArguments {
    QString protocol;        // 2: "DCOM" or the protocol of the local server component
    QString loginKey;        // 3: opaque, sent first in the program login
    QString appServer;       // 4: application-server host
    QString user;            // 5: suite user code
    QString password;        // 6: that user's password
    QString companyType;     // 7: company code, user-type letter, permission letters
    QString initialFilter;   // 8: filter the host wants applied when the form opens
    QString versionAndDate;  // 9: "version;build date-time"
};

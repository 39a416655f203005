#pragma once
// What the enable rules of the master form's items are decided on: the user's effective
// permissions and the state of the main dataset (the one of dtsFrm).
#include "platform/db/TDataSet.h"
#include "session/UserPermissions.h"

struct MasterFormState {
    UserPermissions permissions;
    TDataSetState state = TDataSetState::Inactive;
    // The main dataset is open and has at least one row.
    bool hasRecords = false;
};

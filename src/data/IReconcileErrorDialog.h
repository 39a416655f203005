#pragma once
// The question asked when the server did not apply a change of a client dataset: the
// failed row, the kind of update and the error, answered with the action to take. The
// program installs a window of its own with ReconcileErrorDialog::set(); tests install a
// scripted one.
#include "platform/db/ReconcileError.h"

class TClientDataSet;

class IReconcileErrorDialog {
public:
    virtual ~IReconcileErrorDialog() = default;
    virtual ReconcileAction ask(TClientDataSet* dataSet, const ReconcileError& error, UpdateKind kind) = 0;
};

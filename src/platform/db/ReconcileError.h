#pragma once
// A change that the provider did not apply, as a client dataset's OnReconcileError sees
// it, and what the handler asks the dataset to do with it:
//   Skip     leave the change in the change log (it is sent again by the next apply)
//   Abort    stop reconciling; this and the remaining failed changes stay in the log
//   Merge    take the server's current values as the row's originals and, for the fields
//            the client did not change, as its values; the change stays in the log
//   Correct  write the values given with TClientDataSet::setReconcileValue() during the
//            handler into the row; the change stays in the log
//   Cancel   back out the change: the row gets its original values again (an inserted
//            row goes, a deleted one comes back)
//   Refresh  back out the change and take the server's current values; without current
//            values it acts as Cancel
// While the handler runs, the dataset's active record is the failed row when the row is
// still in the dataset (not for deletes).
#include "platform/db/DataPacket.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

enum class ReconcileAction { Skip, Abort, Merge, Correct, Cancel, Refresh };

struct ReconcileError {
    QString message;
    int errorCode = 0;
    UpdateKind kind = UpdateKind::Modify;
    int deltaIndex = -1;
    QStringList fieldNames;     // the order of the value lists
    QVariantList oldValues;     // original values (empty for inserts)
    QVariantList newValues;     // the values sent (empty where a field did not change)
    QVariantList currentValues; // the server's current row, when it sent one
};

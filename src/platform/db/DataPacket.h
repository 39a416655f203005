#pragma once
// What travels between a client dataset and a provider of the application server:
//  - DataPacket: the fields and rows a provider serves;
//  - Delta: the changes of a client dataset's change log, with original values;
//  - ApplyResult: what the resolver did with each change of a delta;
//  - ParamValue: a typed, named statement parameter.
// The wire form of each is in platform/remote/WireCodec.h.
#include "platform/db/FieldType.h"
#include "platform/db/RowStore.h"

#include <QVariantList>
#include <QVector>

struct DataPacket {
    RowStore rows; // its fields() are the packet's fields
    // More rows are available than the packet carries (bounded packets).
    bool truncated = false;
    // Where the next packet starts, when the provider can go on: the key values of the
    // packet's last row, to be sent back in DataRequest::continuation. The server keeps
    // nothing between packets, so any server may serve the next one. Empty: no more rows
    // can be fetched.
    QVariantList continuation;

    const FieldDefs& fields() const { return rows.fields(); }
};

enum class UpdateKind : quint8 { Modify = 0, Insert = 1, Delete = 2 };

// One change. oldValues holds every field's original value (empty for inserts);
// newValues holds, per field, the new value, or an empty QVariant where the field did
// not change (null means "set to null"). Deletes carry no new values.
struct DeltaRow {
    UpdateKind kind = UpdateKind::Modify;
    QVariantList oldValues;
    QVariantList newValues;

    bool operator==(const DeltaRow&) const = default;
};

struct Delta {
    FieldDefs fields; // with the client's provider flags (in-key, in-where, in-update)
    QVector<DeltaRow> rows;

    bool isEmpty() const { return rows.isEmpty(); }
};

// The outcome of one delta row.
struct AppliedRow {
    int deltaIndex = -1;        // index into Delta::rows
    bool applied = false;
    QVariantList storedValues;  // the row as stored (inserts, modifies); in Delta::fields order
    QString errorMessage;       // when not applied
    int errorCode = 0;          // the database's native code when known
    QVariantList currentValues; // for conflicts: the row as the database holds it now (may be empty)

    // The row failed for a reason of its own. In a rolled-back apply every row comes back
    // not applied; only the ones that failed carry their error.
    bool hasError() const { return !errorMessage.isEmpty() || errorCode != 0 || !currentValues.isEmpty(); }
};

struct ApplyResult {
    int errorCount = 0;
    // True when the apply stopped because errors exceeded the limit; nothing was committed
    // and no row is applied (see AppliedRow::hasError).
    bool rolledBack = false;
    QVector<AppliedRow> rows;
};

struct ParamValue {
    QString name;
    FieldType type = FieldType::Unknown; // Unknown: untyped, the value's own type
    QVariant value;                      // var::null() for null

    bool operator==(const ParamValue&) const = default;
};
using ParamValues = QVector<ParamValue>;

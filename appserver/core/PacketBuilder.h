#pragma once
// Runs a read statement and turns its rows into a DataPacket, straight into the packet's
// typed RowStore columns without one QVariant per value.
//  - SQLite: the statement runs on the connection's own sqlite3 handle; date-time text
//    "YYYY-MM-DD HH:MM:SS.zzz" is parsed by hand into wall milliseconds.
//  - PostgreSQL: the statement goes through libpq on the connection's own handle, as a
//    cursor fetched in batches inside a transaction, otherwise in single-row mode, so rows
//    are read while the server produces them; each value is read as the raw text libpq
//    received (timestamps parsed by hand, no time-zone work per value).
// Column types come from the schema description when a column maps to a table column,
// otherwise from the engine's type of the column.
//
//     PacketOptions o;
//     o.keyFields = {"COD_EMPR", "RMT_ZELC", "COD_EMPL"};
//     DataPacket p = PacketBuilder::run(db, "SELECT * FROM BI_ZELCU WHERE COD_EMPR = ?", {1}, o);
#include "platform/db/DataPacket.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <functional>

// Takes a packet's rows in batches while the statement is still read (an answer sent in
// parts), so that no more than a batch of them is held at once. Either call may throw,
// which stops the reading and the statement.
class PacketSink {
public:
    // Rows per batch: about this many bytes of values (as the answer bound counts them).
    static constexpr qint64 kBatchBytes = 1024 * 1024;

    virtual ~PacketSink() = default;
    // The packet's fields, before any row.
    virtual void begin(const FieldDefs& fields) = 0;
    // The next rows, in the fields given to begin().
    virtual void rows(RowStore&& batch) = 0;
};

struct PacketOptions {
    QStringList keyFields; // columns flagged in-key
    // Columns the client must fill before it posts a row (the key columns that the server
    // does not number itself); they come back required.
    QStringList requiredFields;
    QString mainTable;     // columns of other tables or expressions come back read-only
    int maxRows = -1;      // -1: no bound; more rows than this set DataPacket::truncated
    // -1: no bound; rows whose values add up to more bytes than this are refused with an
    // EDatabaseError (answerlimit), before they are all held in memory.
    qint64 maxBytes = -1;
    bool metadataOnly = false;
    bool requireReadOnly = false; // refuse statements that would write
    // Runs when the statement fails, before its query is released: PostgreSQL can only free
    // a prepared statement once the failed transaction has been rolled back.
    std::function<void()> onFailure;
    // > 0: on PostgreSQL a statement read through a cursor (in batches, each a statement
    // of its own for the server) ends when its whole read takes longer than this.
    int statementTimeoutMs = 0;
    // When set, the rows go to the sink in batches as they are read and the packet comes
    // back without rows (its fields and truncated flag only).
    PacketSink* sink = nullptr;
};

class PacketBuilder {
public:
    // positionalSql uses "?" placeholders, bound in order from values (QVariants as
    // prepared by SqlBinder). Throws EDatabaseError with the database's message.
    static DataPacket run(QSqlDatabase& db, const QString& positionalSql, const QVariantList& values,
                          const PacketOptions& options);
};

#pragma once
// Packets of a statement that go on where the last one stopped, without the server
// keeping anything between them: rows come ordered by the table's primary key and the
// next packet starts after the key values of the last row sent, which the client carries
// back (DataRequest::continuation). Any server behind a balancer can serve any packet.
//
// A statement can be paged so when it reads one table of the suite with a primary key
// and nothing in it fixes the order or merges rows (no ORDER BY, GROUP BY, DISTINCT,
// LIMIT, OFFSET, UNION, ...): its rows are then unique by the key, and any order of them
// is one the statement allows. Its own text is kept; the paged form wraps it:
//
//     SELECT * FROM (<statement>) TARVEL_PAGE WHERE (K1, K2) > (?, ?) ORDER BY K1, K2 LIMIT n
//
//     KeysetPaging paging = KeysetPaging::of(SqlText(sql));
//     if (paging.canPage()) sql = paging.pagedSql(text.positionalSql(), !continuation.isEmpty());
#include <QString>
#include <QStringList>
#include <QVariantList>

class SqlBinder;
class SqlText;
struct DataPacket;
struct TableDesc;

class KeysetPaging {
public:
    static KeysetPaging of(const SqlText& text);

    bool canPage() const { return m_table != nullptr; }
    // Why the statement cannot be paged (for the refusal); empty when it can.
    const QString& reason() const { return m_reason; }
    const QStringList& keyColumns() const { return m_keys; }

    // The packet's fields hold every key column as a column of the table; otherwise the
    // reason names the missing one.
    bool packetHasKey(const DataPacket& packet);
    // The statement wrapped to give its columns and no row, at once on both engines: what
    // its key is judged by before its rows are read.
    QString columnsSql(const QString& positionalSql) const;
    // The statement ordered by the key, after the continuation's key values when asked, and
    // no more than rowLimit rows of it when that is not negative.
    QString pagedSql(const QString& positionalSql, bool afterContinuation, qint64 rowLimit = -1) const;
    // The continuation's values as the engine binds them, after the statement's own.
    // Throws EDatabaseError when the continuation does not fit the key.
    QVariantList continuationValues(const SqlBinder& binder, const QVariantList& continuation) const;
    // The key values of the packet's last row.
    QVariantList continuationOf(const DataPacket& packet) const;

private:
    const TableDesc* m_table = nullptr;
    QStringList m_keys;
    QString m_reason;
};

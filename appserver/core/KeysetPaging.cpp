/*
 * Decides whether a SELECT can be read packet by packet in key order, and builds the SQL and the
 * bound values for it. of() settles the table and its key, or a reason for refusing;
 * packetHasKey() then checks a packet's fields for that key. pagedSql() adds one marker per key
 * column behind the statement's own, continuationValues() supplies their values, and
 * continuationOf() takes the next ones from the last row. These three all follow the order of
 * m_keys.
 */
#include "appserver/core/KeysetPaging.h"

#include "appserver/core/SqlBinder.h"
#include "appserver/core/SqlText.h"
#include "appserver/schema/SchemaDescription.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/DataPacket.h"

namespace {
// Words that fix an order, merge or cut rows, or make more than one result: the key then
// no longer names one row, or the paged order would not be the one asked for.
constexpr const char* kOrderingWords[] = {"ORDER", "GROUP", "DISTINCT", "LIMIT", "OFFSET", "FETCH",
                                          "UNION", "INTERSECT", "EXCEPT", "HAVING", "WINDOW"};
} // namespace

KeysetPaging KeysetPaging::of(const SqlText& text)
{
    KeysetPaging p;
    if (text.leadingKeyword() != QLatin1String("SELECT")) {
        p.m_reason = QStringLiteral("it is not a plain SELECT");
        return p;
    }
    const QString table = text.singleFromTable();
    if (table.isEmpty()) {
        p.m_reason = QStringLiteral("it reads more than one table");
        return p;
    }
    for (const char* w : kOrderingWords)
        if (text.mentions(QString::fromLatin1(w))) {
            p.m_reason = QStringLiteral("it uses %1").arg(QLatin1String(w));
            return p;
        }
    const SchemaDescription& schema = SchemaDescription::standard();
    const TableDesc* t = schema.table(table);
    if (!t || schema.isPrivateTable(t->name)) {
        p.m_reason = QStringLiteral("%1 is not a table of the suite").arg(table);
        return p;
    }
    if (t->primaryKey.isEmpty()) {
        p.m_reason = QStringLiteral("table %1 has no key").arg(t->name);
        return p;
    }
    // Set only once every check has passed, so canPage() is false after each refusal above. The
    // description is not owned here.
    p.m_table = t;
    p.m_keys = t->primaryKey;
    return p;
}

// A failure changes only the reason; canPage() stays true, so the caller has to look at the
// result.
bool KeysetPaging::packetHasKey(const DataPacket& packet)
{
    for (const QString& k : std::as_const(m_keys)) {
        const int f = indexOfField(packet.fields(), k);
        // A key column comes from the table; an expression named like it does not count.
        if (f < 0 || packet.fields()[f].readOnly) {
            m_reason = QStringLiteral("it does not select the key column %1 of %2").arg(k, m_table->name);
            return false;
        }
    }
    return true;
}

QString KeysetPaging::columnsSql(const QString& positionalSql) const
{
    return QStringLiteral("SELECT * FROM (%1) TARVEL_PAGE WHERE 1 = 0").arg(positionalSql);
}

QString KeysetPaging::pagedSql(const QString& positionalSql, bool afterContinuation, qint64 rowLimit) const
{
    const QString keys = m_keys.join(QStringLiteral(", "));
    QString sql = QStringLiteral("SELECT * FROM (%1) TARVEL_PAGE").arg(positionalSql);
    if (afterContinuation) {
        QStringList marks;
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            marks << QStringLiteral("?");
        // The row comparison goes column by column: after (1, 5) come (1, 6) and (2, 0), but not
        // (1, 5) again.
        sql += QStringLiteral(" WHERE (%1) > (%2)").arg(keys, marks.join(QStringLiteral(", ")));
    }
    // The order must use the same columns as the comparison, or the last row sent would not hold
    // the highest key and the next packet could skip or repeat rows.
    sql += QStringLiteral(" ORDER BY ") + keys;
    // The rows past the packet are not read at all.
    if (rowLimit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(rowLimit);
    return sql;
}

QVariantList KeysetPaging::continuationValues(const SqlBinder& binder, const QVariantList& continuation) const
{
    if (continuation.size() != m_keys.size())
        throw EDatabaseError(QStringLiteral("The continuation of the rows holds %1 values; the key of %2 has %3")
                                 .arg(continuation.size())
                                 .arg(m_table->name)
                                 .arg(m_keys.size()));
    QVariantList out;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        // A null in the row comparison can make it unknown and drop rows without an error, so it
        // is refused here.
        if (var::isNullOrEmpty(continuation[i]))
            throw EDatabaseError(QStringLiteral("The continuation of the rows lacks the value of %1").arg(m_keys[i]));
        const ColumnDesc* c = m_table->column(m_keys[i]);
        out << binder.prepare(c ? c->type : FieldType::Unknown, continuation[i]);
    }
    return out;
}

QVariantList KeysetPaging::continuationOf(const DataPacket& packet) const
{
    QVariantList out;
    const int last = packet.rows.rowCount() - 1;
    // A packet without rows gives an empty list, not a list of nulls.
    if (last < 0)
        return out;
    // The field index is not checked here; packetHasKey() must have accepted the fields before.
    for (const QString& k : m_keys)
        out << packet.rows.value(last, indexOfField(packet.fields(), k));
    return out;
}

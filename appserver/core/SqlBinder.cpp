/*
 * Converts request values to what the SQL dialect binds, and runs statements with them. byName()
 * and byPosition() take the placeholder list of a parsed statement and return one value per
 * occurrence, in statement order; both pass values through prepare(). bindAll() and run() then
 * bind such a list by index, so its order must match the placeholders in the SQL text.
 */
#include "appserver/core/SqlBinder.h"

#include "appserver/schema/SqlDialect.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QSqlError>

QVariant SqlBinder::prepare(FieldType type, const QVariant& value) const
{
    // An empty value becomes a null, still passed with the column's type so that the dialect can
    // choose a null to suit it.
    if (var::isNullOrEmpty(value))
        return m_dialect.bindValue(type, QVariant());
    if (type == FieldType::Unknown) {
        switch (value.typeId()) {
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            type = FieldType::DateTime;
            break;
        case QMetaType::QTime:
            type = FieldType::Time;
            break;
        case QMetaType::Bool:
            type = FieldType::Boolean;
            break;
        default:
            // Numbers, strings and other kinds without a declared type are bound unchanged,
            // without asking the dialect.
            return value;
        }
    }
    return m_dialect.bindValue(type, value);
}

QVariantList SqlBinder::byName(const QStringList& placeholders, const ParamValues& params) const
{
    QVariantList out;
    out.reserve(placeholders.size());
    for (const QString& name : placeholders) {
        const ParamValue* found = nullptr;
        // The first matching parameter wins. Its name may carry the colon: ":P_COD_EMPR" serves
        // the placeholder P_COD_EMPR.
        for (const ParamValue& p : params) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0
                || (p.name.startsWith(u':') && QStringView(p.name).mid(1).compare(name, Qt::CaseInsensitive) == 0)) {
                found = &p;
                break;
            }
        }
        out << (found ? prepare(found->type, found->value) : m_dialect.bindValue(FieldType::Unknown, QVariant()));
    }
    return out;
}

QVariantList SqlBinder::byPosition(const QStringList& placeholders, const QVariantList& values) const
{
    // One entry for each value slot used so far; a "?" takes a slot with an empty name. For the
    // placeholders A, ?, A the slots are 0, 1, 0, so two values fill three places.
    QStringList distinct;
    QVariantList out;
    out.reserve(placeholders.size());
    int positional = 0;
    for (const QString& name : placeholders) {
        int slot;
        if (name.isEmpty()) {
            slot = positional++;
            distinct << QString();
        } else {
            slot = -1;
            for (int i = 0; i < distinct.size(); ++i)
                if (!distinct[i].isEmpty() && distinct[i].compare(name, Qt::CaseInsensitive) == 0)
                    slot = i;
            if (slot < 0) {
                slot = int(distinct.size());
                distinct << name;
            }
            // Keeps the next "?" behind the slots already taken by names; otherwise it would reuse
            // the value of one of them.
            positional = int(distinct.size());
        }
        if (slot >= values.size())
            throw EDatabaseError(QStringLiteral("The statement has %1 parameters but %2 values were given")
                                     .arg(qMax<qsizetype>(slot + 1, distinct.size()))
                                     .arg(values.size()));
        out << prepare(FieldType::Unknown, values[slot]);
    }
    return out;
}

void SqlBinder::bindAll(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
}

QSqlQuery SqlBinder::run(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    // Must be set before the statement is prepared. The caller can then only step forwards through
    // the rows.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text());
    bindAll(q, values);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    return q;
}

#include "appserver/core/Resolver.h"

#include "appserver/core/Logging.h"
#include "appserver/core/PacketBuilder.h"
#include "appserver/core/RunningNumbers.h"
#include "appserver/core/SqlBinder.h"
#include "appserver/schema/SqlDialect.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "appserver/schema/TableDesc.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>

namespace {

// A failed row: carries the database's message and native code.
class RowFailure : public EDatabaseError {
public:
    RowFailure(const QString& message, int code) : EDatabaseError(message), m_code(code) {}
    int code() const { return m_code; }
    const QVariantList& currentValues() const { return m_current; }
    void setCurrentValues(QVariantList values) { m_current = std::move(values); }

private:
    int m_code;
    QVariantList m_current;
};

const QString kNotFound = QStringLiteral("Record not found or changed by another user");

int nativeCode(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

QString databaseMessage(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

bool isZeroOrNull(const QVariant& v)
{
    return var::isNullOrEmpty(v) || (var::isIntegerKind(v) && v.toLongLong() == 0)
        || (var::isFloatKind(v) && v.toDouble() == 0.0);
}

int faultAbortAfterRows()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TARVEL_FAULT_ABORT_AFTER_ROWS", &ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

Resolver::Resolver(QSqlDatabase& db, const SqlDialect& dialect) : m_db(db), m_dialect(dialect) {}

void Resolver::plain(const QString& sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw EDatabaseError(databaseMessage(q.lastError()));
}

void Resolver::execRow(const QString& sql, const QVariantList& values, int* affected)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        throw RowFailure(databaseMessage(q.lastError()), nativeCode(q.lastError()));
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        RowFailure failure(databaseMessage(q.lastError()), nativeCode(q.lastError()));
        // Back to the row's savepoint first: PostgreSQL frees the prepared statement only
        // outside the failed state.
        plain(QStringLiteral("ROLLBACK TO SAVEPOINT tarvel_row"));
        q.finish();
        throw failure;
    }
    if (affected)
        *affected = q.numRowsAffected();
}

ApplyResult Resolver::apply(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers,
                            const Delta& delta, int maxErrors, const ApplyHooks& hooks)
{
    ApplyResult result;
    if (delta.rows.isEmpty())
        return result;
    const int abortAfter = faultAbortAfterRows();
    int applied = 0;
    m_drawn.clear();
    if (RunningNumbers::drawsApart(m_db))
        drawNumbers(table, numbers, delta);
    SqlTransactionGuard tx(m_db, m_dialect.beginWriteSql());
    if (hooks.started)
        hooks.started();
    for (int i = 0; i < delta.rows.size(); ++i) {
        AppliedRow out;
        out.deltaIndex = i;
        plain(QStringLiteral("SAVEPOINT tarvel_row"));
        try {
            applyRow(table, keys, numbers, delta, i, out);
            plain(QStringLiteral("RELEASE SAVEPOINT tarvel_row"));
            out.applied = true;
            ++applied;
        } catch (const Exception& e) {
            plain(QStringLiteral("ROLLBACK TO SAVEPOINT tarvel_row"));
            plain(QStringLiteral("RELEASE SAVEPOINT tarvel_row"));
            out.applied = false;
            out.storedValues.clear();
            out.errorMessage = e.message();
            if (const auto* f = dynamic_cast<const RowFailure*>(&e)) {
                out.errorCode = f->code();
                out.currentValues = f->currentValues();
            }
            ++result.errorCount;
            qCInfo(lcResolver) << "row" << i << "of" << table.name << "failed:" << e.message();
        }
        result.rows << out;
        if (!out.applied && (maxErrors == 0 || (maxErrors > 0 && result.errorCount > maxErrors))) {
            result.rolledBack = true;
            break;
        }
        if (abortAfter > 0 && applied >= abortAfter) {
            qCCritical(lcResolver) << "fault injection: aborting after" << applied << "applied rows, before the commit";
            std::abort();
        }
    }
    if (result.rolledBack) {
        tx.rollback();
        for (AppliedRow& r : result.rows) {
            r.applied = false;
            r.storedValues.clear();
        }
        return result;
    }
    if (hooks.committing)
        hooks.committing(result);
    tx.commit();
    return result;
}

void Resolver::drawNumbers(const TableDesc& table, const QVector<NumberRule>& numbers, const Delta& delta)
{
    for (int rule = 0; rule < numbers.size(); ++rule) {
        const NumberRule& r = numbers[rule];
        const int f = indexOfField(delta.fields, r.column);
        const int companyField = r.scope.isEmpty() ? -1 : indexOfField(delta.fields, r.scope.first());
        if (r.kind != NumberRule::Kind::CompanyCounter || f < 0 || companyField < 0)
            continue;
        // The rows to number, per company, in the order of the delta; numbers the delta gives
        // itself are not drawn again, wherever they stand in it.
        QMap<int, QVector<int>> rowsOf;
        QHash<int, qint64> givenOf;
        for (int i = 0; i < delta.rows.size(); ++i) {
            const DeltaRow& row = delta.rows[i];
            if (row.kind != UpdateKind::Insert || var::isNullOrEmpty(row.newValues.value(companyField)))
                continue;
            const int company = row.newValues.value(companyField).toInt();
            const QVariant& number = row.newValues.value(f);
            if (isZeroOrNull(number))
                rowsOf[company] << i;
            else
                givenOf[company] = qMax(givenOf.value(company), number.toLongLong());
        }
        for (auto it = rowsOf.cbegin(); it != rowsOf.cend(); ++it) {
            int n = RunningNumbers(m_db).reserveForCompany(it.key(), table.name, r.column, int(it->size()), givenOf.value(it.key()));
            for (int i : *it)
                m_drawn.insert({i, rule}, n++);
        }
    }
}

void Resolver::applyRow(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers,
                        const Delta& delta, int rowIndex, AppliedRow& out)
{
    const DeltaRow& row = delta.rows[rowIndex];
    SqlBinder binder(m_dialect);
    const FieldDefs& fields = delta.fields;
    auto fieldIndex = [&](const QString& column) { return indexOfField(fields, column); };
    auto columnOf = [&](int field) -> const ColumnDesc* {
        const FieldDef& f = fields[field];
        return f.readOnly ? nullptr : table.column(f.name);
    };
    auto oldKeyValues = [&]() {
        QVariantList values;
        for (const QString& k : keys) {
            const int f = fieldIndex(k);
            if (f < 0 || f >= row.oldValues.size())
                throw RowFailure(QStringLiteral("The key field %1 is missing from the changes").arg(k), 0);
            values << row.oldValues[f];
        }
        return values;
    };
    auto keyWhere = [&](const QVariantList& values, QVariantList& bound) {
        QStringList parts;
        for (int i = 0; i < keys.size(); ++i) {
            const ColumnDesc* c = table.column(keys[i]);
            if (var::isNullOrEmpty(values[i])) {
                parts << keys[i] + QStringLiteral(" IS NULL");
            } else {
                parts << keys[i] + QStringLiteral(" = ?");
                bound << binder.prepare(c ? c->type : FieldType::Unknown, values[i]);
            }
        }
        return parts.join(QStringLiteral(" AND "));
    };
    // Adds "column still holds its original value" for field f, when the client carries
    // an original for a column of the table and asks for it to be compared (in-where).
    auto originalCondition = [&](int f, QStringList& parts, QVariantList& bound) {
        const ColumnDesc* c = columnOf(f);
        if (!c || f >= row.oldValues.size() || !(fields[f].providerFlags & ProviderFlag::InWhere))
            return;
        const QVariant& old = row.oldValues[f];
        if (var::isEmpty(old))
            return;
        if (var::isNull(old)) {
            parts << c->name + QStringLiteral(" IS NULL");
            return;
        }
        parts << m_dialect.sameValueCondition(*c);
        bound << binder.prepare(c->type, old);
    };
    // The row was changed or deleted since the client read it: the failure carries the row
    // as it is now, so the client's reconcile handler can show or merge it.
    auto conflict = [&](const QVariantList& keyValues, const QVariantList& fallback) {
        RowFailure e(kNotFound, 0);
        e.setCurrentValues(reread(table, keys, keyValues, delta, fallback));
        return e;
    };
    if (keys.isEmpty() && row.kind != UpdateKind::Insert)
        throw RowFailure(QStringLiteral("Table %1 has no key: rows can only be added").arg(table.name), 0);

    switch (row.kind) {
    case UpdateKind::Modify: {
        const QVariantList oldKeys = oldKeyValues();
        QStringList sets;
        QVariantList bound;
        QVariantList newKeys = oldKeys;
        QVector<int> written;
        for (int f = 0; f < fields.size() && f < row.newValues.size(); ++f) {
            const QVariant& v = row.newValues[f];
            const ColumnDesc* c = columnOf(f);
            if (var::isEmpty(v) || !c || !(fields[f].providerFlags & ProviderFlag::InUpdate))
                continue;
            sets << c->name + QStringLiteral(" = ?");
            bound << binder.prepare(c->type, v);
            written << f;
            const int k = keys.indexOf(c->name);
            if (k >= 0)
                newKeys[k] = v;
        }
        QVariantList merged = row.oldValues;
        for (int f = 0; f < merged.size() && f < row.newValues.size(); ++f)
            if (!var::isEmpty(row.newValues[f]))
                merged[f] = row.newValues[f];
        if (sets.isEmpty()) {
            out.storedValues = reread(table, keys, oldKeys, delta, merged);
            if (out.storedValues.isEmpty())
                throw RowFailure(kNotFound, 0);
            return;
        }
        QStringList where{keyWhere(oldKeys, bound)};
        // Where changed: the columns this change writes must still hold what the client
        // read, so a change made by someone else in between is never overwritten.
        for (int f : written)
            originalCondition(f, where, bound);
        int affected = 0;
        execRow(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(table.name, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
                bound, &affected);
        if (affected == 0)
            throw conflict(oldKeys, merged);
        out.storedValues = reread(table, keys, newKeys, delta, merged);
        return;
    }
    case UpdateKind::Delete: {
        const QVariantList oldKeys = oldKeyValues();
        QVariantList bound;
        QStringList where{keyWhere(oldKeys, bound)};
        // A delete removes the row the client saw, not one changed since.
        for (int f = 0; f < fields.size() && f < row.oldValues.size(); ++f)
            if (const ColumnDesc* c = columnOf(f); c && !keys.contains(c->name, Qt::CaseInsensitive))
                originalCondition(f, where, bound);
        int affected = 0;
        execRow(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table.name, where.join(QStringLiteral(" AND "))), bound, &affected);
        if (affected == 0)
            throw conflict(oldKeys, row.oldValues);
        deleteDependents(table, delta, row);
        return;
    }
    case UpdateKind::Insert: {
        QVariantList values = row.newValues;
        while (values.size() < fields.size())
            values << QVariant();
        for (int ruleIndex = 0; ruleIndex < numbers.size(); ++ruleIndex) {
            const NumberRule& rule = numbers[ruleIndex];
            const int f = fieldIndex(rule.column);
            if (f >= 0 && !isZeroOrNull(values[f]))
                continue;
            QVariantList scopeValues;
            for (const QString& s : rule.scope) {
                const int sf = fieldIndex(s);
                if (sf < 0 || var::isNullOrEmpty(values[sf]))
                    throw RowFailure(QStringLiteral("%1 is needed to number %2").arg(s, rule.column), 0);
                scopeValues << values[sf];
            }
            RunningNumbers numbering(m_db);
            const auto drawn = m_drawn.constFind({rowIndex, ruleIndex});
            const int n = drawn != m_drawn.cend() ? *drawn
                : rule.kind == NumberRule::Kind::CompanyCounter
                ? numbering.nextForCompany(scopeValues.value(0).toInt(), table.name, rule.column)
                : numbering.nextWithin(table.name, rule.column, rule.scope, scopeValues, rule.parentTable);
            if (f < 0)
                throw RowFailure(QStringLiteral("The field %1 is missing from the changes").arg(rule.column), 0);
            values[f] = n;
        }
        QStringList columns;
        QStringList marks;
        QVariantList bound;
        for (int f = 0; f < fields.size(); ++f) {
            const ColumnDesc* c = columnOf(f);
            if (!c || var::isEmpty(values[f]))
                continue;
            columns << c->name;
            marks << QStringLiteral("?");
            bound << binder.prepare(c->type, values[f]);
        }
        if (columns.isEmpty())
            throw RowFailure(QStringLiteral("The new row has no values"), 0);
        execRow(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table.name, columns.join(u','), marks.join(u',')), bound);
        QVariantList keyValues;
        for (const QString& k : keys) {
            const int f = fieldIndex(k);
            keyValues << (f >= 0 ? values[f] : QVariant());
        }
        out.storedValues = keys.isEmpty() ? values : reread(table, keys, keyValues, delta, values);
        return;
    }
    }
}

void Resolver::deleteDependents(const TableDesc& table, const Delta& delta, const DeltaRow& row)
{
    SqlBinder binder(m_dialect);
    for (const DependentRowsDesc& dependent : table.dependents) {
        QStringList parts;
        QVariantList bound;
        for (const QString& column : dependent.columns) {
            const int f = indexOfField(delta.fields, column);
            if (f < 0 || f >= row.oldValues.size() || var::isEmpty(row.oldValues[f]))
                throw RowFailure(QStringLiteral("The field %1 is missing from the changes").arg(column), 0);
            const QVariant& value = row.oldValues[f];
            if (var::isNull(value)) {
                parts << column + QStringLiteral(" IS NULL");
            } else {
                const ColumnDesc* c = table.column(column);
                parts << column + QStringLiteral(" = ?");
                bound << binder.prepare(c ? c->type : FieldType::Unknown, value);
            }
        }
        execRow(QStringLiteral("DELETE FROM %1 WHERE %2").arg(dependent.table, parts.join(QStringLiteral(" AND "))), bound);
    }
}

QVariantList Resolver::reread(const TableDesc& table, const QStringList& keys, const QVariantList& keyValues,
                              const Delta& delta, const QVariantList& fallback)
{
    SqlBinder binder(m_dialect);
    QStringList parts;
    QVariantList bound;
    for (int i = 0; i < keys.size(); ++i) {
        if (var::isNullOrEmpty(keyValues[i])) {
            parts << keys[i] + QStringLiteral(" IS NULL");
        } else {
            const ColumnDesc* c = table.column(keys[i]);
            parts << keys[i] + QStringLiteral(" = ?");
            bound << binder.prepare(c ? c->type : FieldType::Unknown, keyValues[i]);
        }
    }
    PacketOptions o;
    o.maxRows = 1;
    const DataPacket p = PacketBuilder::run(m_db, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table.name, parts.join(QStringLiteral(" AND "))),
                                            bound, o);
    if (p.rows.rowCount() == 0)
        return {};
    QVariantList stored;
    stored.reserve(delta.fields.size());
    for (int f = 0; f < delta.fields.size(); ++f) {
        const int c = delta.fields[f].readOnly ? -1 : indexOfField(p.fields(), delta.fields[f].name);
        stored << (c >= 0 ? p.rows.value(0, c) : fallback.value(f));
    }
    return stored;
}

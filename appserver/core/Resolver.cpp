/*
 * Writes a delta of row changes to one table in a single transaction and reports for each
 * processed row what was stored or why it failed. apply() drives it: it may reserve running
 * numbers first, then tries stretches of similar inserts as one statement and sends everything
 * else, and every stretch that fails, through applyRow(). Rows are matched by their key and by the
 * values the client originally read, and stored rows are read back so that the client sees them as
 * the database holds them. m_drawn links reserved numbers to row indexes of the current delta, and
 * m_rowSavepoints tells execRow() how to recover from an error, so both are set before the first
 * row runs. Failures travel as exceptions up to apply(), which turns them into row results.
 */
#include "appserver/core/Resolver.h"

#include "appserver/core/DatabaseMessage.h"
#include "appserver/core/Logging.h"
#include "appserver/core/PacketBuilder.h"
#include "appserver/core/RunningNumbers.h"
#include "appserver/core/SqlBinder.h"
#include "appserver/core/StatementCache.h"
#include "appserver/schema/SqlDialect.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "appserver/schema/TableDesc.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QBitArray>
#include <QCoreApplication>
#include <QHash>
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
    // Stays 0 for failures found by the resolver itself, such as a conflict or a missing field.
    int m_code;
    // Filled only for a conflict; an empty list there means that the row no longer exists.
    QVariantList m_current;
};

// Translated when raised: the server's language is installed after static initialisation.
QString notFound() { return QCoreApplication::translate("Resolver", "Record not found or changed by another user"); }

// Only purely numeric codes survive: PostgreSQL's "23505" gives 23505, while "42P01" contains a
// letter and gives 0, the same as no code at all.
int nativeCode(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

QString databaseMessage(const QSqlError& e) { return DatabaseMessage::forUser(e); }

// Tells whether a number column still waits for the server to number it: a zero counts like no
// value, so a client may send either.
bool isZeroOrNull(const QVariant& v)
{
    return var::isNullOrEmpty(v) || (var::isIntegerKind(v) && v.toLongLong() == 0)
        || (var::isFloatKind(v) && v.toDouble() == 0.0);
}

// A value in PostgreSQL's text form of an array: NULL, or quoted with \\ and " escaped.
QString arrayItem(const QVariant& v)
{
    // Unquoted, NULL is the null element; inside quotes PostgreSQL would read it as a four-letter
    // text.
    if (var::isNullOrEmpty(v) || v.isNull())
        return QStringLiteral("NULL");
    QString text = v.toString();
    // Backslashes are doubled first, otherwise the ones added in front of quotes would be doubled
    // too. The text a"b\c becomes "a\"b\\c".
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

// Byte columns have no plain text form in an array literal.
bool writesBytes(const TableDesc& table, const FieldDefs& fields, const QVector<int>& written)
{
    // A single written Blob column is enough to send the whole run through the VALUES form instead
    // of arrays.
    for (int f : written)
        if (const ColumnDesc* c = table.column(fields[f].name); c && c->type == FieldType::Blob)
            return true;
    return false;
}

// A variable that is unset, not a number or not positive gives 0, which switches the abort off.
int faultAbortAfterRows()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TARVEL_FAULT_ABORT_AFTER_ROWS", &ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

Resolver::Resolver(QSqlDatabase& db, const SqlDialect& dialect) : m_db(db), m_dialect(dialect) {}

// Runs the savepoint statements. Its failure is a plain EDatabaseError rather than a RowFailure,
// so it carries no native code into a row's result.
void Resolver::plain(const QString& sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw EDatabaseError(databaseMessage(q.lastError()));
}

// Binds the values by position, so their order must follow the placeholders in the SQL text. Pass
// affected when zero rows has a meaning, as it does for an update or delete that looks for a
// conflict.
void Resolver::execRow(const QString& sql, const QVariantList& values, int* affected)
{
    QSqlError error;
    std::optional<StatementCache::Statement> st = StatementCache::tryPrepare(m_db, sql, &error);
    if (!st)
        throw RowFailure(databaseMessage(error), nativeCode(error));
    QSqlQuery& q = st->query();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        // The message and code are taken before the savepoint rollback runs, so the failure
        // describes the row's own statement.
        RowFailure failure(databaseMessage(q.lastError()), nativeCode(q.lastError()));
        // PostgreSQL frees a prepared statement (one the cache does not keep) only outside
        // the failed state: back to the row's savepoint first, or, without one, once the
        // whole apply has rolled back.
        if (m_rowSavepoints)
            plain(QStringLiteral("ROLLBACK TO SAVEPOINT tarvel_row"));
        else
            m_failedStatements.push_back(std::move(*st));
        throw failure;
    }
    if (affected)
        *affected = q.numRowsAffected();
}

// maxErrors decides how much failure is accepted: 0 rolls everything back at the first failed row,
// a positive number allows that many failed rows, and a negative one sets no limit. After an early
// stop the result has no entries for the rows that were not reached.
ApplyResult Resolver::apply(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers,
                            const Delta& delta, int maxErrors, const ApplyHooks& hooks)
{
    ApplyResult result;
    // An empty delta ends here: no number is drawn, no transaction is opened and no hook is
    // called.
    if (delta.rows.isEmpty())
        return result;
    const int abortAfter = faultAbortAfterRows();
    int applied = 0;
    // The entries are keyed by row index, so leftovers from an earlier apply would number the
    // wrong rows of this delta.
    m_drawn.clear();
    // Numbers reserved here are drawn before the write transaction opens. Rows without an entry in
    // m_drawn get their number later, inside the transaction.
    if (RunningNumbers::drawsApart(m_db))
        drawNumbers(table, numbers, delta);
    SqlTransactionGuard tx(m_db, m_dialect.beginWriteSql());
    if (hooks.started)
        hooks.started();
    // Called only outside the try block of applyAlone, so a cancellation leaves apply() as an
    // exception and is not recorded as the failure of one row.
    auto checkCancelled = [&] {
        if (hooks.cancelled && hooks.cancelled())
            throw ERemoteError(QCoreApplication::translate("Resolver", "The server is stopping: the apply was cancelled and nothing of it was stored"));
    };
    // Compares with >= because a run of inserts raises the count in one step: with a limit of 5, a
    // run of 20 rows jumps from 0 to 20 and still triggers it.
    auto abortIfDue = [&] {
        if (abortAfter > 0 && applied >= abortAfter) {
            qCCritical(lcResolver) << "fault injection: aborting after" << applied << "applied rows, before the commit";
            std::abort();
        }
    };
    // Applies row i on its own, in a savepoint of its own; false when the apply must stop.
    // When any error rolls everything back, a row needs no savepoint: nothing after its
    // failure is kept.
    m_rowSavepoints = maxErrors != 0;
    auto applyAlone = [&](int i) {
        checkCancelled();
        AppliedRow out;
        out.deltaIndex = i;
        // Stands outside the try block: if the savepoint cannot be set there is nothing to roll
        // back to, and the error ends the whole apply.
        if (m_rowSavepoints)
            plain(QStringLiteral("SAVEPOINT tarvel_row"));
        try {
            applyRow(table, keys, numbers, delta, i, out);
            if (m_rowSavepoints)
                plain(QStringLiteral("RELEASE SAVEPOINT tarvel_row"));
            out.applied = true;
            ++applied;
        } catch (const Exception& e) {
            if (m_rowSavepoints) {
                // Rolling back to a savepoint keeps it in place, so this is valid even when
                // execRow() has already done it. The release then removes it, otherwise each
                // failed row would leave one more savepoint of the same name open.
                plain(QStringLiteral("ROLLBACK TO SAVEPOINT tarvel_row"));
                plain(QStringLiteral("RELEASE SAVEPOINT tarvel_row"));
            }
            // applyRow() may already have filled the stored values when the release of the
            // savepoint fails, so they are emptied here.
            out.applied = false;
            out.storedValues.clear();
            out.errorMessage = e.message();
            // Other exceptions leave the code and the current values at their defaults and report
            // only their message.
            if (const auto* f = dynamic_cast<const RowFailure*>(&e)) {
                out.errorCode = f->code();
                out.currentValues = f->currentValues();
            }
            ++result.errorCount;
            qCInfo(lcResolver) << "row" << i << "of" << table.name << "failed:" << e.message();
        }
        result.rows << out;
        // After a failure the cancellation is checked before the error limit, so a stopping server
        // answers with the cancellation and not with a row error or a rollback result.
        if (!out.applied)
            checkCancelled();
        // With maxErrors = 2 the first two failures are kept as results and the third, errorCount
        // 3, ends the apply. A negative maxErrors matches neither case, so the loop goes on.
        if (!out.applied && (maxErrors == 0 || (maxErrors > 0 && result.errorCount > maxErrors))) {
            result.rolledBack = true;
            return false;
        }
        abortIfDue();
        return true;
    };
    // The loop header does not advance i: a stored run sets it to its end, and the row-by-row loop
    // below increments it.
    for (int i = 0; i < delta.rows.size();) {
        checkCancelled();
        // Runs of inserts go in one statement each; a run that fails is applied again row by
        // row, so each failed row is reported on its own and the others are stored.
        const int end = insertBatchEnd(table, keys, numbers, delta, i);
        // A run of one row gains nothing from a batch, so it is applied alone, like a row for
        // which insertBatchEnd() returned i itself.
        if (end - i > 1) {
            QVector<AppliedRow> outs;
            if (applyInsertBatch(table, keys, numbers, delta, i, end, outs)) {
                result.rows << outs;
                applied += end - i;
                i = end;
                abortIfDue();
                continue;
            }
        }
        bool go = true;
        // qMax guarantees progress: with i = 4 and end = 4 the bound is 5, so row 4 is applied.
        // After a failed run the bound is the run's end, and all its rows are tried here unless
        // one of them stops the apply.
        for (const int last = qMax(end, i + 1); go && i < last; ++i)
            go = applyAlone(i);
        if (!go)
            break;
    }
    // Rows that had succeeded before the stop are undone as well, so they must no longer claim to
    // be applied. errorCount still counts only the rows that failed themselves.
    if (result.rolledBack) {
        tx.rollback();
        for (AppliedRow& r : result.rows) {
            r.applied = false;
            r.storedValues.clear();
        }
        return result;
    }
    // The last point at which a cancellation is noticed; the committing hook then sees the
    // complete result while the transaction is still open.
    checkCancelled();
    if (hooks.committing)
        hooks.committing(result);
    tx.commit();
    return result;
}

// Reserves numbers in one block per company and rule. If rows 0 and 3 of company 1 need a number
// and row 2 brings 17, two numbers are reserved with 17 passed along; row 0 gets the returned
// number and row 3 the next one.
void Resolver::drawNumbers(const TableDesc& table, const QVector<NumberRule>& numbers, const Delta& delta)
{
    for (int rule = 0; rule < numbers.size(); ++rule) {
        const NumberRule& r = numbers[rule];
        const int f = indexOfField(delta.fields, r.column);
        // The first scope column is taken as the company. A rule without a scope, or whose columns
        // are not in the delta, is left to applyRow().
        const int companyField = r.scope.isEmpty() ? -1 : indexOfField(delta.fields, r.scope.first());
        if (r.kind != NumberRule::Kind::CompanyCounter || f < 0 || companyField < 0)
            continue;
        // The rows to number, per company, in the order of the delta; numbers the delta gives
        // itself are not drawn again, wherever they stand in it.
        QMap<int, QVector<int>> rowsOf;
        // The highest number that the delta itself brings for each company, passed on with the
        // reservation.
        QHash<int, qint64> givenOf;
        for (int i = 0; i < delta.rows.size(); ++i) {
            const DeltaRow& row = delta.rows[i];
            // An insert without a company is passed over here; applyRow() later reports the
            // missing value as that row's failure.
            if (row.kind != UpdateKind::Insert || var::isNullOrEmpty(row.newValues.value(companyField)))
                continue;
            const int company = row.newValues.value(companyField).toInt();
            const QVariant& number = row.newValues.value(f);
            if (isZeroOrNull(number))
                rowsOf[company] << i;
            else
                givenOf[company] = qMax(givenOf.value(company), number.toLongLong());
        }
        // QMap iterates by ascending company, so the reservations run in the same order whatever
        // the order of the rows in the delta.
        for (auto it = rowsOf.cbegin(); it != rowsOf.cend(); ++it) {
            int n = RunningNumbers(m_db).reserveForCompany(it.key(), table.name, r.column, int(it->size()), givenOf.value(it.key()));
            for (int i : *it)
                m_drawn.insert({i, rule}, n++);
        }
    }
}

// Returns the index after the last row of the run that starts at from. A result of from means that
// this row cannot go into a run.
int Resolver::insertBatchEnd(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers,
                             const Delta& delta, int from) const
{
    const FieldDefs& fields = delta.fields;
    // Without a key the stored rows could not be matched to the rows of the delta afterwards.
    if (keys.isEmpty())
        return from;
    // Numbers drawn inside the write (SQLite) see the rows stored before them, so only
    // counters per company, which advance on their own, can number rows not yet stored.
    for (const NumberRule& rule : numbers)
        if (rule.kind != NumberRule::Kind::CompanyCounter || indexOfField(fields, rule.column) < 0)
            return from;
    auto numbered = [&](int f) {
        for (const NumberRule& rule : numbers)
            if (fields[f].name.compare(rule.column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // A row goes into a run when it is an insert whose numbers the server draws, whose key
    // is whole (the run is read back by its keys) and which writes the columns of the run's
    // first row.
    auto shapeOf = [&](const DeltaRow& row, QBitArray& shape) {
        // Fills shape with one bit per field, set for the columns the insert will write. Runs need
        // equal shapes because one statement has a single column list.
        if (row.kind != UpdateKind::Insert)
            return false;
        shape = QBitArray(int(fields.size()));
        for (int f = 0; f < fields.size(); ++f) {
            const QVariant v = row.newValues.value(f);
            if (numbered(f)) {
                if (!isZeroOrNull(v))
                    return false;
            } else if (keys.contains(fields[f].name, Qt::CaseInsensitive) && var::isNullOrEmpty(v)) {
                return false;
            }
            // A numbered column counts as written although it is still empty, since its number is
            // filled in later. An explicit null also counts, but a value that was not given does
            // not: leaving its column out lets the database apply its default.
            shape.setBit(f, numbered(f) || (!fields[f].readOnly && table.column(fields[f].name) && !var::isEmpty(v)));
        }
        for (const QString& k : keys)
            if (indexOfField(fields, k) < 0)
                return false;
        // A scope column that is not in the delta gives index -1, for which value() returns an
        // invalid variant, so the row is refused here as well.
        for (const NumberRule& rule : numbers)
            for (const QString& scope : rule.scope)
                if (var::isNullOrEmpty(row.newValues.value(indexOfField(fields, scope))))
                    return false;
        return true;
    };
    QBitArray first;
    if (!shapeOf(delta.rows[from], first))
        return from;
    // At least 1, so that the division below is defined even when no column is written.
    const int columns = qMax<qsizetype>(first.count(true), 1);
    // The more columns a row writes, the fewer rows fit within kBatchParameters: 10 columns allow
    // a tenth of it, capped by kBatchRows. The lower bound of 2 still lets very wide rows go in
    // pairs.
    const int limit = qBound(2, kBatchParameters / columns, kBatchRows);
    int end = from + 1;
    QBitArray shape;
    // The first row with another shape ends the run, and the next turn of the loop in apply()
    // starts there.
    while (end < delta.rows.size() && end - from < limit && shapeOf(delta.rows[end], shape) && shape == first)
        ++end;
    return end;
}

// All or nothing: true means that every row of the run is stored and outs holds one result for
// each. False means that the savepoint has undone the run, outs is empty and the caller has to
// apply the rows one by one.
bool Resolver::applyInsertBatch(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers,
                                const Delta& delta, int from, int end, QVector<AppliedRow>& outs)
{
    SqlBinder binder(m_dialect);
    const FieldDefs& fields = delta.fields;
    plain(QStringLiteral("SAVEPOINT tarvel_batch"));
    bool rolledBack = false;
    auto rollback = [&] {
        // Can be reached twice for one error, from the packet builder through onFailure and from
        // the catch block; the flag keeps the second call from issuing the statement again.
        if (!rolledBack)
            plain(QStringLiteral("ROLLBACK TO SAVEPOINT tarvel_batch"));
        rolledBack = true;
    };
    try {
        QVector<QVariantList> rows;
        rows.reserve(end - from);
        for (int i = from; i < end; ++i) {
            // Padded to the number of fields, because the code below indexes the list by field.
            QVariantList values = delta.rows[i].newValues;
            while (values.size() < fields.size())
                values << QVariant();
            for (int r = 0; r < numbers.size(); ++r) {
                const NumberRule& rule = numbers[r];
                const int f = indexOfField(fields, rule.column);
                const auto drawn = m_drawn.constFind({i, r});
                // Reserved numbers are looked up by row index, so a run that falls back to single
                // rows finds the same ones again in applyRow().
                values[f] = drawn != m_drawn.cend()
                    ? *drawn
                    : RunningNumbers(m_db).nextForCompany(values[indexOfField(fields, rule.scope.value(0))].toInt(), table.name,
                                                          rule.column);
            }
            rows << values;
        }
        // The columns the run writes: those of its first row (every row writes the same).
        QVector<int> written;
        QStringList columns;
        for (int f = 0; f < fields.size(); ++f) {
            const ColumnDesc* c = fields[f].readOnly ? nullptr : table.column(fields[f].name);
            // The first row can speak for all because insertBatchEnd() admitted only rows of the
            // same shape, and the numbers have been filled in by now.
            if (c && !var::isEmpty(rows[0][f])) {
                written << f;
                columns << c->name;
            }
        }
        const bool postgres = m_db.driverName() == QLatin1String("QPSQL");
        QVariantList bound;
        QString sql;
        if (postgres && !writesBytes(table, fields, written)) {
            // One array per column: the statement stays small whatever the number of rows,
            // so PostgreSQL parses and plans it in no time.
            QStringList arrays;
            // Turns rows into columns. Two rows (1, a) and (2, b) bind {"1","2"} and {"a","b"},
            // and unnest pairs the items by position. Nulls must stay in the arrays as items, or
            // later rows would shift.
            for (int f : std::as_const(written)) {
                const ColumnDesc* c = table.column(fields[f].name);
                QStringList items;
                items.reserve(rows.size());
                for (const QVariantList& values : std::as_const(rows))
                    items << arrayItem(binder.prepare(c->type, values[f]));
                bound << QString(u'{' + items.join(u',') + u'}');
                // Text goes as text: a cast to VARCHAR(n) would cut a value that is too long,
                // where the insert refuses it.
                const bool text = c->type == FieldType::String || c->type == FieldType::FixedChar || c->type == FieldType::Memo
                    || c->type == FieldType::WideMemo;
                arrays << QStringLiteral("CAST(? AS %1[])").arg(text ? QStringLiteral("TEXT") : m_dialect.columnType(*c));
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)").arg(table.name, columns.join(u','), arrays.join(u','));
        } else {
            // Three rows of two columns give (?,?),(?,?),(?,?) and six values, bound row after row
            // in the order of the written columns.
            const QString marks = u'(' + QStringList(written.size(), QStringLiteral("?")).join(u',') + u')';
            bound.reserve(written.size() * rows.size());
            for (const QVariantList& values : std::as_const(rows))
                for (int f : std::as_const(written))
                    bound << binder.prepare(table.column(fields[f].name)->type, values[f]);
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table.name, columns.join(u','), QStringList(rows.size(), marks).join(u','));
        }
        // Through the packet builder, which binds on SQLite's own handle: Qt's SQLite driver
        // looks up every parameter's name by a walk of all of them, slow for thousands.
        // PostgreSQL gives the rows back as stored with the insert itself (typed by their
        // columns); SQLite's RETURNING does not say which column a value comes from, so
        // there the run is read back by its keys.
        PacketOptions o;
        o.onFailure = rollback;
        o.mainTable = table.name;
        const bool returning = postgres;
        // With RETURNING this packet already holds the stored rows. Otherwise it only performs the
        // insert and is replaced by the SELECT below.
        DataPacket p = PacketBuilder::run(m_db, returning ? sql + QStringLiteral(" RETURNING *") : sql, bound, o);

        QVector<int> keyFields;
        for (const QString& k : keys)
            keyFields << indexOfField(fields, k);
        // Gives a sent and a stored key value the same text although their variant types may
        // differ: an integer 5 and a floating-point 5.0 both become "5". Null gets a marker of its
        // own, so it differs from an empty text.
        auto keyText = [](const QVariant& v) {
            if (var::isNullOrEmpty(v))
                return QStringLiteral("\x01");
            if (var::isNumericKind(v))
                return QString::number(v.toDouble(), 'g', 17);
            if (v.typeId() == QMetaType::QDateTime)
                return v.toDateTime().toString(Qt::ISODateWithMs);
            return v.toString();
        };
        // Asks for all rows at once, as (A = ? AND B = ?) OR (A = ? AND B = ?). No IS NULL case is
        // needed, since rows with an incomplete key do not enter a run.
        if (!returning) {
            QStringList any;
            QVariantList keyBound;
            QStringList keyParts;
            for (const QString& k : keys)
                keyParts << k + QStringLiteral(" = ?");
            const QString one = u'(' + keyParts.join(QStringLiteral(" AND ")) + u')';
            for (const QVariantList& values : std::as_const(rows)) {
                any << one;
                for (int k = 0; k < keys.size(); ++k) {
                    const ColumnDesc* c = table.column(keys[k]);
                    keyBound << binder.prepare(c ? c->type : FieldType::Unknown, values[keyFields[k]]);
                }
            }
            p = PacketBuilder::run(m_db, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table.name, any.join(QStringLiteral(" OR "))),
                                   keyBound, o);
        }
        // -1 marks fields without a stored counterpart, read-only ones included; these keep the
        // value the client sent.
        QVector<int> columnOf(fields.size(), -1);
        for (int f = 0; f < fields.size(); ++f)
            columnOf[f] = fields[f].readOnly ? -1 : indexOfField(p.fields(), fields[f].name);
        QVector<int> keyColumns;
        for (const QString& k : keys)
            keyColumns << indexOfField(p.fields(), k);
        // Stored rows are found by key and not by position, so the order in which the database
        // returns them does not matter. The separator after each part keeps the keys (1, 23) and
        // (12, 3) apart.
        QHash<QString, int> storedRow;
        for (int r = 0; r < p.rows.rowCount(); ++r) {
            QString key;
            for (int c : std::as_const(keyColumns))
                key += keyText(c >= 0 ? p.rows.value(r, c) : QVariant()) + u'\x1f';
            storedRow.insert(key, r);
        }
        outs.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantList& values = rows[i];
            AppliedRow out;
            out.deltaIndex = from + i;
            out.applied = true;
            QString key;
            QVariantList keyValues;
            for (int f : std::as_const(keyFields)) {
                key += keyText(values[f]) + u'\x1f';
                keyValues << values[f];
            }
            const auto found = storedRow.constFind(key);
            if (found == storedRow.cend()) {
                // The database matched the key in a way of its own (a collation): by the key.
                out.storedValues = reread(table, keys, keyValues, delta, values);
            } else {
                out.storedValues.reserve(fields.size());
                for (int f = 0; f < fields.size(); ++f)
                    out.storedValues << (columnOf[f] >= 0 ? p.rows.value(*found, columnOf[f]) : values.value(f));
            }
            outs << out;
        }
        plain(QStringLiteral("RELEASE SAVEPOINT tarvel_batch"));
        return true;
    } catch (const Exception& e) {
        // The rollback makes the transaction usable again after the failed statement, and the
        // release removes the savepoint. Only then can the rows be tried singly.
        rollback();
        plain(QStringLiteral("RELEASE SAVEPOINT tarvel_batch"));
        // The error may have come while results were being collected, for example from reread(),
        // so outs can be partly filled.
        outs.clear();
        qCDebug(lcResolver) << "rows" << from << "to" << end - 1 << "of" << table.name << "go one by one:" << e.message();
        return false;
    }
}

// Applies one change and fills out.storedValues for inserts and updates; a delete leaves it empty.
// Every failure is thrown, and undoing what the row has already written is left to the savepoint
// or the rollback in apply().
void Resolver::applyRow(const TableDesc& table, const QStringList& keys, const QVector<NumberRule>& numbers,
                        const Delta& delta, int rowIndex, AppliedRow& out)
{
    const DeltaRow& row = delta.rows[rowIndex];
    SqlBinder binder(m_dialect);
    const FieldDefs& fields = delta.fields;
    auto fieldIndex = [&](const QString& column) { return indexOfField(fields, column); };
    // Null means that the field has no writable column in this table, so it is neither written nor
    // compared.
    auto columnOf = [&](int field) -> const ColumnDesc* {
        const FieldDef& f = fields[field];
        return f.readOnly ? nullptr : table.column(f.name);
    };
    // The row in the database still has the key that the client read, so it is searched by the old
    // values even when the change alters the key.
    auto oldKeyValues = [&]() {
        QVariantList values;
        for (const QString& k : keys) {
            const int f = fieldIndex(k);
            if (f < 0 || f >= row.oldValues.size())
                throw RowFailure(QCoreApplication::translate("Resolver", "The key field %1 is missing from the changes").arg(k), 0);
            values << row.oldValues[f];
        }
        return values;
    };
    auto keyWhere = [&](const QVariantList& values, QVariantList& bound) {
        QStringList parts;
        for (int i = 0; i < keys.size(); ++i) {
            const ColumnDesc* c = table.column(keys[i]);
            // A comparison with "= NULL" is not true for any row, so a null key part needs IS NULL
            // and binds no value.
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
        // Without an original value there is nothing to compare, which is different from an
        // original that was null.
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
        RowFailure e(notFound(), 0);
        e.setCurrentValues(reread(table, keys, keyValues, delta, fallback));
        return e;
    };
    if (keys.isEmpty() && row.kind != UpdateKind::Insert)
        throw RowFailure(QCoreApplication::translate("Resolver", "Table %1 has no key: rows can only be added").arg(table.name), 0);

    switch (row.kind) {
    case UpdateKind::Modify: {
        const QVariantList oldKeys = oldKeyValues();
        QStringList sets;
        QVariantList bound;
        // Starts as the old key and takes over changed key columns. When ID goes from 5 to 7, the
        // update searches for 5 and the read-back for 7.
        QVariantList newKeys = oldKeys;
        QVector<int> written;
        for (int f = 0; f < fields.size() && f < row.newValues.size(); ++f) {
            const QVariant& v = row.newValues[f];
            const ColumnDesc* c = columnOf(f);
            // An empty value means that the column was not changed; a change to null is not empty
            // and is written.
            if (var::isEmpty(v) || !c || !(fields[f].providerFlags & ProviderFlag::InUpdate))
                continue;
            sets << c->name + QStringLiteral(" = ?");
            bound << binder.prepare(c->type, v);
            written << f;
            const int k = keys.indexOf(c->name);
            if (k >= 0)
                newKeys[k] = v;
        }
        // The row as the client should see it, old values overlaid with the changed ones. It
        // supplies the fields that the table cannot give back.
        QVariantList merged = row.oldValues;
        for (int f = 0; f < merged.size() && f < row.newValues.size(); ++f)
            if (!var::isEmpty(row.newValues[f]))
                merged[f] = row.newValues[f];
        // With no column to write there is no UPDATE, but the row is still read so that the client
        // gets its current state, and a missing row is still a failure.
        if (sets.isEmpty()) {
            out.storedValues = reread(table, keys, oldKeys, delta, merged);
            if (out.storedValues.isEmpty())
                throw RowFailure(notFound(), 0);
            return;
        }
        // The key values are appended after the SET values and the original values after those,
        // matching the order of the placeholders in the statement.
        QStringList where{keyWhere(oldKeys, bound)};
        // Where changed: the columns this change writes must still hold what the client
        // read, so a change made by someone else in between is never overwritten.
        for (int f : written)
            originalCondition(f, where, bound);
        int affected = 0;
        execRow(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(table.name, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
                bound, &affected);
        // No row matched: either the key is gone or a compared column has changed. The read by the
        // old key shows which, since it comes back empty when the row is gone.
        if (affected == 0)
            throw conflict(oldKeys, merged);
        out.storedValues = reread(table, keys, newKeys, delta, merged);
        return;
    }
    case UpdateKind::Delete: {
        // An update compares only the columns it writes, whereas a delete compares every non-key
        // column that has an original and the InWhere flag.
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
        // Runs after the conflict check, so the dependent rows are not touched when the main row
        // was changed by someone else.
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
            // A number other than zero that the client supplied is kept.
            if (f >= 0 && !isZeroOrNull(values[f]))
                continue;
            // Scope values come from the working copy, so a rule may depend on a column that an
            // earlier rule has just numbered. The order of the rules therefore matters.
            QVariantList scopeValues;
            for (const QString& s : rule.scope) {
                const int sf = fieldIndex(s);
                if (sf < 0 || var::isNullOrEmpty(values[sf]))
                    throw RowFailure(QCoreApplication::translate("Resolver", "%1 is needed to number %2").arg(s, rule.column), 0);
                scopeValues << values[sf];
            }
            RunningNumbers numbering(m_db);
            const auto drawn = m_drawn.constFind({rowIndex, ruleIndex});
            // A reserved number comes first. Without one, a company counter is advanced for the
            // first scope value, and the other kinds are numbered within all the scope values.
            const int n = drawn != m_drawn.cend() ? *drawn
                : rule.kind == NumberRule::Kind::CompanyCounter
                ? numbering.nextForCompany(scopeValues.value(0).toInt(), table.name, rule.column)
                : numbering.nextWithin(table.name, rule.column, rule.scope, scopeValues, rule.parentTable);
            if (f < 0)
                throw RowFailure(QCoreApplication::translate("Resolver", "The field %1 is missing from the changes").arg(rule.column), 0);
            values[f] = n;
        }
        QStringList columns;
        QStringList marks;
        QVariantList bound;
        for (int f = 0; f < fields.size(); ++f) {
            const ColumnDesc* c = columnOf(f);
            // Columns without a value are left out of the statement, so the database fills in
            // their defaults; an explicit null is written.
            if (!c || var::isEmpty(values[f]))
                continue;
            columns << c->name;
            marks << QStringLiteral("?");
            bound << binder.prepare(c->type, values[f]);
        }
        if (columns.isEmpty())
            throw RowFailure(QCoreApplication::translate("Resolver", "The new row has no values"), 0);
        execRow(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table.name, columns.join(u','), marks.join(u',')), bound);
        // Taken after numbering, so a key column that the server has just numbered is included.
        QVariantList keyValues;
        for (const QString& k : keys) {
            const int f = fieldIndex(k);
            keyValues << (f >= 0 ? values[f] : QVariant());
        }
        // Without a key the new row cannot be found again, so the values sent are returned and
        // defaults set by the database do not appear in them.
        out.storedValues = keys.isEmpty() ? values : reread(table, keys, keyValues, delta, values);
        return;
    }
    }
}

// Deletes the rows of each dependent table whose columns equal the same-named columns of the
// deleted row. Finding none is no error, so the number of affected rows is not checked.
void Resolver::deleteDependents(const TableDesc& table, const Delta& delta, const DeltaRow& row)
{
    SqlBinder binder(m_dialect);
    for (const DependentRowsDesc& dependent : table.dependents) {
        QStringList parts;
        QVariantList bound;
        for (const QString& column : dependent.columns) {
            const int f = indexOfField(delta.fields, column);
            // A missing value has to stop the row: leaving its condition out would match more
            // dependent rows than those of the deleted row.
            if (f < 0 || f >= row.oldValues.size() || var::isEmpty(row.oldValues[f]))
                throw RowFailure(QCoreApplication::translate("Resolver", "The field %1 is missing from the changes").arg(column), 0);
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

// Returns the stored row in the order of the delta's fields, or an empty list when no row has this
// key; callers use the empty list to recognise a deleted row.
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
        // Read-only fields and those without a column in the result take the fallback value, so
        // the list has one entry for each field of the delta.
        const int c = delta.fields[f].readOnly ? -1 : indexOfField(p.fields(), delta.fields[f].name);
        stored << (c >= 0 ? p.rows.value(0, c) : fallback.value(f));
    }
    return stored;
}

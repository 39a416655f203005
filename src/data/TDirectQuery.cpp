/*
 * Runs an SQL statement directly on a connection and either returns the number of affected rows or
 * copies the whole result set into memory. Editing the statement text closes the dataset and
 * rebuilds the parameter list. Both execSQL and internalOpen go through run, which turns named
 * placeholders into positional ones and binds the current values, so the connection must be set
 * before either is called.
 */
#include "data/TDirectQuery.h"

#include "data/TDirectConnection.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QVariant bindable(const TParam& p)
{
    // A null value is bound with the type of its parameter, so the driver receives a typed NULL;
    // types not listed go as text.
    const QVariant v = p.value();
    if (!var::isNull(v))
        return v;
    switch (p.dataType()) {
    case FieldType::Smallint:
    case FieldType::Integer:
        return QVariant(QMetaType::fromType<int>());
    case FieldType::Largeint:
        return QVariant(QMetaType::fromType<qlonglong>());
    case FieldType::Float:
    case FieldType::Currency:
        return QVariant(QMetaType::fromType<double>());
    case FieldType::DateTime:
    case FieldType::Date:
        return QVariant(QMetaType::fromType<QDateTime>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

QString errorText(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

} // namespace

TDirectQuery::TDirectQuery(QObject* owner) : TDataSet(owner)
{
    m_sql.OnChange = [this](TStringList*) { sqlChanged(); };
}

TDirectQuery::~TDirectQuery()
{
    // The callback captures this, so it is detached before the members it uses are destroyed.
    m_sql.OnChange = nullptr;
}

void TDirectQuery::sqlChanged()
{
    close();
    TParams fresh;
    fresh.parseSQL(m_sql.text(), true);
    fresh.assignValues(m_params);
    m_params = fresh;
}

void TDirectQuery::run(QSqlQuery& q)
{
    const QString text = m_sql.text();
    if (text.trimmed().isEmpty())
        databaseError(QStringLiteral("No SQL statement available"));
    TParams scratch;
    const QString positional = scratch.parseSQL(text, false);
    if (!q.prepare(positional))
        throw EDatabaseError(errorText(q.lastError()));
    // Values are added by position, so the order of the names has to match the order of the
    // markers in the prepared text.
    for (const QString& n : TParams::placeholderNames(text))
        q.addBindValue(bindable(m_params.paramByName(n)));
    if (!q.exec())
        throw EDatabaseError(errorText(q.lastError()));
}

int TDirectQuery::execSQL()
{
    if (!m_connection)
        databaseError(QStringLiteral("Missing Connection property"));
    QSqlQuery q(m_connection->database());
    run(q);
    m_rowsAffected = q.numRowsAffected();
    return m_rowsAffected;
}

void TDirectQuery::internalOpen()
{
    if (!m_connection)
        databaseError(QStringLiteral("Missing Connection property"));
    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    run(q);
    const QSqlRecord rec = q.record();
    FieldDefs defs;
    for (int i = 0; i < rec.count(); ++i) {
        FieldDef d;
        d.name = rec.fieldName(i);
        d.type = fieldTypeOfMetaType(rec.field(i).metaType().id());
        // Only text fields keep a length, and a negative one, as for an unknown length, becomes 0.
        d.size = d.type == FieldType::String ? std::max(0, rec.field(i).length()) : 0;
        defs << d;
    }
    RowStore rows(defs);
    while (q.next()) {
        const int r = rows.appendRow();
        for (int c = 0; c < defs.size(); ++c) {
            const QVariant v = q.value(c);
            if (!v.isNull())
                rows.setValue(r, c, v);
        }
    }
    m_rowsAffected = -1;
    openOn(defs, std::move(rows));
}

/*
 * Brings a database up to a schema description inside one write transaction: tables first, then
 * the columns that already existing tables lack, then the version row, then the commit. The SQL
 * comes from the dialect, and a failing statement throws, so the commit at the end is not reached.
 */
#include "appserver/schema/SchemaBuilder.h"

#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>

namespace {

void run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw EDatabaseError(QStringLiteral("Error creando el esquema: %1\n%2").arg(q.lastError().text(), sql));
}

void storeVersion(QSqlDatabase& db, int version)
{
    const QString key = QStringLiteral("schema.version");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT VAL_CONF FROM SV_CONFIG WHERE COD_CONF = ?"));
    q.addBindValue(key);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    // This lookup picks UPDATE or INSERT; both take the value first and the key second, so one
    // pair of binds serves either.
    const bool exists = q.next();
    q.finish();
    QSqlQuery w(db);
    w.prepare(exists ? QStringLiteral("UPDATE SV_CONFIG SET VAL_CONF = ? WHERE COD_CONF = ?")
                     : QStringLiteral("INSERT INTO SV_CONFIG (VAL_CONF, COD_CONF) VALUES (?, ?)"));
    w.addBindValue(QString::number(version));
    w.addBindValue(key);
    if (!w.exec())
        throw EDatabaseError(w.lastError().text());
}

} // namespace

void SchemaBuilder::create(QSqlDatabase& db, const SqlDialect& dialect, const SchemaDescription& schema)
{
    SqlTransactionGuard tx(db, dialect.beginWriteSql());
    // Must run after the transaction is open: PostgreSQL's preamble takes a transaction-level
    // advisory lock, held until commit or rollback, so two servers creating the schema at once
    // take turns.
    for (const QString& sql : dialect.schemaPreambleSql())
        run(db, sql);
    for (const TableDesc& t : schema.tables())
        for (const QString& sql : dialect.createTableStatements(t))
            run(db, sql);
    // A table made by an earlier version gets the columns added since.
    for (const TableDesc& t : schema.tables()) {
        QSqlQuery probe(db);
        // WHERE 1 = 0 fetches no rows, yet the result still describes the columns.
        if (!probe.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.name)))
            throw EDatabaseError(QStringLiteral("Error creando el esquema: %1").arg(probe.lastError().text()));
        const QSqlRecord existing = probe.record();
        probe.finish();
        for (const ColumnDesc& c : t.columns) {
            if (existing.isEmpty() || existing.contains(c.name))
                continue;
            QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(t.name, c.name, dialect.columnType(c));
            const QString def = dialect.defaultLiteral(c);
            if (!def.isEmpty())
                sql += QStringLiteral(" DEFAULT ") + def;
            // A NOT NULL column without a default cannot be added to a table that holds rows, so
            // such a column is added here as nullable.
            if (!c.nullable && !def.isEmpty())
                sql += QStringLiteral(" NOT NULL");
            run(db, sql);
        }
    }
    if (schema.table(u"SV_CONFIG"))
        storeVersion(db, SchemaDescription::kVersion);
    tx.commit();
}

QStringList SchemaBuilder::missingTables(QSqlDatabase& db, const SqlDialect& dialect, const SchemaDescription& schema)
{
    QStringList missing;
    for (const TableDesc& t : schema.tables())
        if (!dialect.tableExists(db, t.name))
            missing << t.name;
    return missing;
}

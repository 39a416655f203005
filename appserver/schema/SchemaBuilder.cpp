#include "appserver/schema/SchemaBuilder.h"

#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"

#include <QSqlError>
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
    for (const QString& sql : dialect.schemaPreambleSql())
        run(db, sql);
    for (const TableDesc& t : schema.tables())
        for (const QString& sql : dialect.createTableStatements(t))
            run(db, sql);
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

/*
 * Unwraps the libpq connection from Qt's driver handle, checking the metatype name first because
 * the cast that follows is itself unchecked.
 */
#include "appserver/core/PgHandle.h"

#include <QSqlDriver>
#include <QVariant>

PGconn* pgHandle(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The metatype carries libpq's struct name.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

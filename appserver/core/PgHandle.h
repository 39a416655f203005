#pragma once
// libpq's connection under a Qt SQL connection, for what Qt's driver does not offer:
// cancel requests, rows read as they come, the transaction state, the backend's identity.
#include <QSqlDatabase>

typedef struct pg_conn PGconn;

// The connection's libpq handle; nullptr when it is no PostgreSQL connection or is closed.
PGconn* pgHandle(const QSqlDatabase& db);

#pragma once
// Database addresses as the server and tools take them: "sqlite:PATH" for a SQLite file, or
// a libpq connection string ("host=... port=... dbname=... user=... password=...") for
// PostgreSQL; a "postgresql://" or "postgres://" URI is accepted as well.
//
//   DatabaseUrl url = DatabaseUrl::parse(text);          // throws EDatabaseError when bad
//   QSqlDatabase db = url.open(u"worker-1"_s);            // throws with the driver's message
//   const SqlDialect& d = url.dialect();
#include "appserver/schema/SqlDialect.h"

#include <QMap>

class DatabaseUrl {
public:
    static DatabaseUrl parse(const QString& text);

    bool isSqlite() const { return m_sqlite; }
    const SqlDialect& dialect() const;
    QString driverName() const { return dialect().driverName(); }
    QString sqlitePath() const { return m_path; }
    // Parameters of a PostgreSQL address (keys as libpq names them).
    const QMap<QString, QString>& parameters() const { return m_params; }
    // The address with any password replaced by "***", for logs.
    QString redacted() const;

    // Adds and opens a connection with the given name (a Qt SQL connection belongs to the
    // thread that opened it). SQLite: the file and its folder are created when missing.
    QSqlDatabase open(const QString& connectionName) const;

private:
    bool m_sqlite = true;
    QString m_path;
    QMap<QString, QString> m_params;
};

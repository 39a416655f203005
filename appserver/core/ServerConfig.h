#pragma once
// Settings of one application server process.
//
//     ServerConfig c = ServerConfig::fromIni(path);      // or ServerConfig{} and setters
//     c.databaseUrl = QStringLiteral("sqlite:/var/lib/tarvel/tarvel.db");
//     c.databaseUrl = QStringLiteral("host=db port=5432 dbname=tarvel user=tarvel");
//
// The session token secret is never built in: when none is configured, the server
// generates one on first use and keeps it in the database (SV_CONFIG), so every server
// over the same PostgreSQL signs and checks tokens alike.
#include <QByteArray>
#include <QString>

struct ServerConfig {
    // "sqlite:PATH" for an SQLite file, anything else is a libpq connection string.
    QString databaseUrl;
    // PostgreSQL schema the server works in (search_path); empty: the server's default.
    QString databaseSchema;
    // Role that client SQL runs with on PostgreSQL; empty: "<schema or database>_client".
    QString clientRole;

    QByteArray tokenSecret;          // empty: generated and kept in SV_CONFIG
    int tokenLifetimeSecs = 8 * 3600;

    int maxRowsPerPacket = 500000;   // rows of one data packet; more set the truncated flag
    int statementTimeoutMs = 30000;  // client statements and provider reads
    qint64 maxRequestBytes = qint64(64) * 1024 * 1024;
    int workerThreads = 4;           // reported to clients at login
    int maxFailedLogins = 5;         // wrong passwords in a row before a user is blocked
    int sqliteBusyTimeoutMs = 10000;
    // How long the answer of an apply is kept for a repeat of its request identity.
    int applyAnswerLifetimeSecs = 24 * 3600;
    // Sessions read and write only rows of their user's companies. Off only to measure what
    // the scope costs.
    bool companyScope = true;

    bool isSqlite() const { return databaseUrl.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive); }
    QString sqlitePath() const { return isSqlite() ? databaseUrl.mid(7) : QString(); }

    // The SQLite file of the embedded server: $TARVEL_HOME/data/tarvel.db, TARVEL_HOME
    // defaulting to ~/.local/share/tarvel.
    static QString defaultSqlitePath();
    // Reads [server] keys database, schema, client_role, token_secret, token_lifetime,
    // max_rows, statement_timeout_ms, max_request_bytes, workers, max_failed_logins,
    // apply_answer_lifetime, company_scope (on/off).
    // Missing keys keep their defaults. Throws EInOutError when the file is unreadable.
    static ServerConfig fromIni(const QString& path);
};

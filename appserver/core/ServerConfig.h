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
#include <QtGlobal>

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
    // Bytes of one answer; a data packet or any other answer past it is refused with an
    // error that says so (the client narrows its query).
    qint64 maxAnswerBytes = qint64(256) * 1024 * 1024;
    int statementTimeoutMs = 30000;  // client statements and provider reads
    // PostgreSQL temp_file_limit of the server's connections (a size such as "1GB"; empty:
    // the database's own). Setting it needs a superuser or a role granted SET on it.
    QString tempFileLimit = QStringLiteral("1GB");
    qint64 maxRequestBytes = qint64(64) * 1024 * 1024;
    int workerThreads = 4;           // reported to clients at login
    // Requests served at once for one session and for one user; beyond them a request is
    // refused at once with a "busy" error. 0 for the user: half the workers (at least 1), so
    // one user never holds every worker.
    int maxStatementsPerSession = 2;
    int maxStatementsPerUser = 0;
    // Wrong passwords in a row for one user from one source before that source waits;
    // each further failure doubles the wait, from loginDelaySecs up to loginMaxDelaySecs.
    int maxFailedLogins = 5;
    int loginDelaySecs = 2;
    int loginMaxDelaySecs = 900;
    // Login attempts one source address may make per minute (0: no bound).
    int maxLoginsPerMinute = 60;
    // How long a user's block state and generation are trusted without reading them again.
    int userCheckSecs = 2;
    // What SIGTERM waits for running requests before it cancels them and stops.
    int shutdownGraceMs = 10000;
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
    // The bound of concurrent requests of one user with maxStatementsPerUser resolved.
    int statementsPerUser() const { return maxStatementsPerUser > 0 ? maxStatementsPerUser : qMax(1, workerThreads / 2); }

    // Reads [server] keys database, schema, client_role, token_secret, token_lifetime,
    // max_rows, max_answer_bytes, statement_timeout_ms, temp_file_limit, max_request_bytes,
    // workers, max_statements_per_session, max_statements_per_user, max_failed_logins,
    // login_delay, login_max_delay, max_logins_per_minute, user_check_secs,
    // shutdown_grace_ms, apply_answer_lifetime, company_scope (on/off).
    // Missing keys keep their defaults. Throws EInOutError when the file is unreadable.
    static ServerConfig fromIni(const QString& path);
};

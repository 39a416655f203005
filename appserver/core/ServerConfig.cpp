/*
 * Locates the default SQLite file and loads a ServerConfig from the [server] group of an INI file.
 * fromIni starts from the defaults of the struct and overwrites a field only when its key is
 * present, so a short file is enough. An unreadable or malformed file, a bad number or a bad
 * switch throws before a half-filled configuration is returned.
 */
#include "appserver/core/ServerConfig.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString ServerConfig::defaultSqlitePath()
{
    // A variable that is set but empty counts as unset; QDir would otherwise resolve the path
    // against the working directory.
    QString home = qEnvironmentVariable("TARVEL_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share/tarvel");
    return QDir(home).filePath(QStringLiteral("data/tarvel.db"));
}

ServerConfig ServerConfig::fromIni(const QString& path)
{
    QFileInfo fi(path);
    // QSettings reports no error for a missing file and would just yield the defaults, so the file
    // is tested first.
    if (!fi.isFile() || !fi.isReadable())
        throw EInOutError(QStringLiteral("Cannot read the configuration file %1").arg(path));
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw EInOutError(QStringLiteral("Malformed configuration file %1").arg(path));
    ServerConfig c;
    ini.beginGroup(QStringLiteral("server"));
    // A key that is present but blank still overwrites the default, with an empty string.
    auto text = [&](const char* key, QString& out) {
        const QString k = QLatin1String(key);
        if (ini.contains(k))
            out = ini.value(k).toString().trimmed();
    };
    // The target's own type decides the cast, so int and qint64 fields share this lambda. "abc" or
    // -1 throws, 0 is accepted.
    auto number = [&](const char* key, auto& out) {
        const QString k = QLatin1String(key);
        if (!ini.contains(k))
            return;
        bool ok = false;
        const qlonglong v = ini.value(k).toLongLong(&ok);
        if (!ok || v < 0)
            throw EConvertError(QStringLiteral("Invalid value for %1 in %2").arg(k, path));
        out = static_cast<std::remove_reference_t<decltype(out)>>(v);
    };
    text("database", c.databaseUrl);
    text("schema", c.databaseSchema);
    text("client_role", c.clientRole);
    QString secret;
    text("token_secret", secret);
    c.tokenSecret = secret.toUtf8();
    number("token_lifetime", c.tokenLifetimeSecs);
    number("max_rows", c.maxRowsPerPacket);
    number("statement_timeout_ms", c.statementTimeoutMs);
    number("max_request_bytes", c.maxRequestBytes);
    number("workers", c.workerThreads);
    number("max_failed_logins", c.maxFailedLogins);
    number("apply_answer_lifetime", c.applyAnswerLifetimeSecs);
    if (ini.contains(QStringLiteral("company_scope"))) {
        // Case does not matter, but a value such as "yes" throws instead of silently switching the
        // scope.
        const QString v = ini.value(QStringLiteral("company_scope")).toString().trimmed().toLower();
        if (v != QLatin1String("on") && v != QLatin1String("off"))
            throw EConvertError(QStringLiteral("Invalid value for company_scope in %1: on or off").arg(path));
        c.companyScope = v == QLatin1String("on");
    }
    ini.endGroup();
    return c;
}

/*
 * Turns the text of a database address into either a SQLite path or a set of PostgreSQL
 * parameters, and opens Qt SQL connections from the result. parse() picks the form by prefix and
 * hands PostgreSQL text to one of two parsers, which both yield the same key/value map. dialect(),
 * redacted() and open() then work from the stored flag, path and map without looking at the text
 * again. Malformed text ends in bad(), which throws EDatabaseError.
 */
#include "appserver/schema/DatabaseUrl.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace {

[[noreturn]] void bad(const QString& why)
{
    throw EDatabaseError(QStringLiteral("Dirección de base de datos inválida: %1").arg(why));
}

// libpq "key=value key='quoted value'" pairs.
QMap<QString, QString> parseConninfo(const QString& text)
{
    static const QRegularExpression keyRx(QStringLiteral("^[a-z_]+$"));
    QMap<QString, QString> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        // The key is whatever stands before the next '=', so "host = db" works after trimming,
        // while a stray word ("foo host=db") ends up inside the key and fails the pattern check.
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            bad(QStringLiteral("falta '=' después de \"%1\"").arg(text.mid(i, 20)));
        const QString key = text.mid(i, eq - i).trimmed();
        if (!keyRx.match(key).hasMatch())
            bad(QStringLiteral("clave \"%1\"").arg(key));
        i = eq + 1;
        // Spaces after '=' are skipped as well, so an empty value has to be written as ''; in
        // "password= port=5432" the password would become "port=5432".
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && text[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text[i++];
                // A backslash takes the next character literally, which is how a quote or a
                // backslash gets into a quoted value: 'it\'s' gives it's.
                if (c == u'\\' && i < n) {
                    value += text[i++];
                } else if (c == u'\'') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                bad(QStringLiteral("comilla sin cerrar"));
        } else {
            while (i < n && !text[i].isSpace()) {
                const QChar c = text[i++];
                if (c == u'\\' && i < n)
                    value += text[i++];
                else
                    value += c;
            }
        }
        // A repeated key replaces the earlier value.
        out.insert(key, value);
    }
    return out;
}

QMap<QString, QString> parseUri(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        bad(url.errorString());
    QMap<QString, QString> out;
    if (!url.host().isEmpty())
        out.insert(QStringLiteral("host"), url.host());
    if (url.port() > 0)
        out.insert(QStringLiteral("port"), QString::number(url.port()));
    if (!url.userName().isEmpty())
        out.insert(QStringLiteral("user"), url.userName());
    if (!url.password().isEmpty())
        out.insert(QStringLiteral("password"), url.password());
    // The path starts with the slash that separates it from the host: "/demo" gives the database
    // name "demo", and "/" alone leaves dbname unset.
    const QString db = url.path().mid(1);
    if (!db.isEmpty())
        out.insert(QStringLiteral("dbname"), db);
    // Query items go in last, so "?host=..." overrides the host of the authority part.
    for (const auto& [k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        out.insert(k, v);
    return out;
}

} // namespace

DatabaseUrl DatabaseUrl::parse(const QString& text)
{
    DatabaseUrl u;
    const QString t = text.trimmed();
    if (t.startsWith(u"sqlite:", Qt::CaseInsensitive)) {
        u.m_sqlite = true;
        u.m_path = t.mid(7);
        if (u.m_path.startsWith(u"//"))
            u.m_path = u.m_path.mid(2);
        if (u.m_path.isEmpty())
            bad(QStringLiteral("falta la ruta del archivo SQLite"));
        return u;
    }
    u.m_sqlite = false;
    if (t.startsWith(u"postgresql://", Qt::CaseInsensitive) || t.startsWith(u"postgres://", Qt::CaseInsensitive))
        u.m_params = parseUri(t);
    else
        u.m_params = parseConninfo(t);
    if (u.m_params.isEmpty())
        bad(QStringLiteral("vacía"));
    return u;
}

const SqlDialect& DatabaseUrl::dialect() const
{
    return m_sqlite ? SqlDialect::sqlite() : SqlDialect::postgres();
}

QString DatabaseUrl::redacted() const
{
    if (m_sqlite)
        return QStringLiteral("sqlite:") + m_path;
    QStringList parts;
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        parts << it.key() + u'=' + (it.key() == u"password" ? QStringLiteral("***") : it.value());
    return parts.join(u' ');
}

QSqlDatabase DatabaseUrl::open(const QString& connectionName) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driverName(), connectionName);
    if (m_sqlite) {
        const QFileInfo fi(m_path);
        QDir().mkpath(fi.absolutePath());
        db.setDatabaseName(m_path);
    } else {
        QStringList options;
        for (auto it = m_params.cbegin(); it != m_params.cend(); ++it) {
            const QString& k = it.key();
            const QString& v = it.value();
            // The map is walked in key order, so when both keys are given hostaddr comes after
            // host and wins.
            if (k == u"host" || k == u"hostaddr")
                db.setHostName(v);
            else if (k == u"port")
                db.setPort(v.toInt());
            else if (k == u"dbname")
                db.setDatabaseName(v);
            else if (k == u"user")
                db.setUserName(v);
            else if (k == u"password")
                db.setPassword(v);
            else if (v.contains(u';') || v.contains(u'\'') || v.contains(u' ') || v.isEmpty())
                bad(QStringLiteral("valor de \"%1\"").arg(k));
            else
                options << k + u'=' + v;
        }
        // Qt separates connect options with ';', which is why a value containing one is refused
        // above instead of being split into two options.
        db.setConnectOptions(options.join(u';'));
    }
    if (!db.open()) {
        // The error text is read first, then the handle is dropped, because removeDatabase()
        // expects no QSqlDatabase object still using the connection.
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw EDatabaseError(QStringLiteral("No se pudo abrir la base de datos %1: %2").arg(redacted(), error));
    }
    return db;
}

#include "appserver/core/Database.h"
#include "appserver/core/PgHandle.h"

#include "appserver/core/Logging.h"
#include "appserver/core/SqliteFunctions.h"
#include "appserver/schema/DemoSeeder.h"
#include "appserver/schema/SchemaBuilder.h"
#include "appserver/schema/SchemaDescription.h"
#include "appserver/schema/SqlDialect.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QThread>
#include <libpq-fe.h>
#include <sqlite3.h>

struct Database::Handles {
    struct Entry {
        sqlite3* sqlite = nullptr;
        PGcancel* cancel = nullptr;
    };
    QMutex mutex;
    QHash<QString, Entry> entries;

    void add(const QString& name, Entry e)
    {
        QMutexLocker lock(&mutex);
        remove(name, lock);
        entries.insert(name, e);
    }
    void remove(const QString& name)
    {
        QMutexLocker lock(&mutex);
        remove(name, lock);
    }
    ~Handles()
    {
        for (const Entry& e : std::as_const(entries))
            if (e.cancel)
                PQfreeCancel(e.cancel);
    }

private:
    void remove(const QString& name, QMutexLocker<QMutex>&)
    {
        const auto it = entries.find(name);
        if (it == entries.end())
            return;
        if (it->cancel)
            PQfreeCancel(it->cancel);
        entries.erase(it);
    }
};

namespace {
std::atomic<int> g_instances{0};

constexpr const char* kScopePolicy = "tarvel_company_scope";
// A PostgreSQL size setting ("1GB", "512 MB", "-1"): nothing else reaches the SET.
bool isSizeSetting(const QString& s)
{
    static const QRegularExpression size(QStringLiteral("^-?[0-9]{1,12}\\s*(kB|MB|GB|TB)?$"));
    return size.match(s).hasMatch();
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw EDatabaseError(QStringLiteral("%1 (%2)").arg(q.lastError().text(), sql));
}

// A plain identifier for role and schema names we build: letters, digits, underscores.
bool isPlainIdentifier(const QString& s)
{
    if (s.isEmpty() || s.size() > 63 || s[0].isDigit())
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return false;
    return true;
}
struct RoleState {
    bool exists = false;
    bool member = false; // this login may take it
};

RoleState roleState(QSqlDatabase& db, const QString& role)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT pg_has_role(current_user, oid, 'MEMBER') FROM pg_roles WHERE rolname = ?"));
    q.addBindValue(role);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    RoleState state;
    if (q.next()) {
        state.exists = true;
        state.member = q.value(0).toBool();
    }
    return state;
}
} // namespace

Database::Database(const ServerConfig& config)
    : m_config(config),
      m_url(DatabaseUrl::parse(config.databaseUrl.isEmpty() ? QStringLiteral("sqlite:") + ServerConfig::defaultSqlitePath()
                                                             : config.databaseUrl)),
      m_prefix(QStringLiteral("tarvel-core-%1-").arg(++g_instances)),
      m_handles(std::make_shared<Handles>())
{
    if (!m_config.tempFileLimit.isEmpty() && !isSizeSetting(m_config.tempFileLimit))
        throw EDatabaseError(QStringLiteral("Invalid temp_file_limit %1: a size such as 1GB").arg(m_config.tempFileLimit));
    if (!m_config.databaseSchema.isEmpty() && !isPlainIdentifier(m_config.databaseSchema))
        throw EDatabaseError(QStringLiteral("Invalid schema name %1").arg(m_config.databaseSchema));
    if (!m_config.clientRole.isEmpty() && !isPlainIdentifier(m_config.clientRole))
        throw EDatabaseError(QStringLiteral("Invalid role name %1").arg(m_config.clientRole));
}

Database::~Database()
{
    // A server kept in a static (tests, the module's shared local server) dies after main()
    // returned, when Qt SQL's connection registry may already be gone: the process is
    // ending and the connections go with it.
    if (!QCoreApplication::instance())
        return;
    QMutexLocker lock(&m_mutex);
    for (const QString& name : std::as_const(m_names)) {
        m_handles->remove(name);
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString Database::databaseName() const
{
    if (m_url.isSqlite())
        return QFileInfo(m_url.sqlitePath()).fileName();
    return m_url.parameters().value(QStringLiteral("dbname"));
}

QString Database::serverName() const
{
    if (m_url.isSqlite())
        return QStringLiteral("localhost");
    const QString host = m_url.parameters().value(QStringLiteral("host"));
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

QString Database::clientRole() const
{
    if (!m_config.clientRole.isEmpty())
        return m_config.clientRole;
    QString base = m_config.databaseSchema;
    if (base.isEmpty())
        base = m_url.parameters().value(QStringLiteral("dbname"), QStringLiteral("tarvel"));
    QString role = base.toLower() + QStringLiteral("_client");
    for (QChar& c : role)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            c = u'_';
    return role;
}

QSqlDatabase Database::connection()
{
    const QString name = m_prefix + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid()) {
        openConnection(db);
        db = QSqlDatabase::database(name, false);
    } else if (!db.isOpen()) {
        // Opened again: a new session on the server, set up as the first one was (schema,
        // bounds, the handle that cancels its statements).
        if (!db.open())
            throw EDatabaseError(db.lastError().text());
        setUpSession(db, name);
    }
    if (!m_ready.load(std::memory_order_acquire))
        ensureReady(db);
    return db;
}

void Database::openConnection(QSqlDatabase& out)
{
    const QString name = m_prefix + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    QSqlDatabase db = m_url.open(name);
    {
        QMutexLocker lock(&m_mutex);
        m_names << name;
    }
    // A worker thread that ends takes its connection with it.
    QThread* t = QThread::currentThread();
    if (QCoreApplication* app = QCoreApplication::instance(); t && (!app || t != app->thread()))
        QObject::connect(
            t, &QThread::finished, t,
            [name, handles = m_handles] {
                handles->remove(name);
                QSqlDatabase::removeDatabase(name);
            },
            Qt::DirectConnection);
    setUpSession(db, name);
    qCDebug(lcCore) << "opened" << m_url.redacted() << "as" << name;
    out = db;
}

void Database::setUpSession(QSqlDatabase& db, const QString& name)
{
    const QVariant handle = db.driver()->handle();
    if (m_url.isSqlite()) {
        exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(db, QStringLiteral("PRAGMA busy_timeout=%1").arg(m_config.sqliteBusyTimeoutMs));
        exec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
        // The company scope's views and triggers live in the temporary schema.
        exec(db, QStringLiteral("PRAGMA temp_store=MEMORY"));
        sqlitefunctions::installUnicodeCase(db);
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_handles->add(name, {*static_cast<sqlite3* const*>(handle.constData()), nullptr});
    } else {
        if (!m_config.databaseSchema.isEmpty())
            exec(db, QStringLiteral("SET search_path TO %1").arg(dialect().quoteIdentifier(m_config.databaseSchema)));
        // Bounds the temporary files a statement may write; client SQL cannot change it
        // (it needs a superuser or a grant of SET on it).
        if (!m_config.tempFileLimit.isEmpty()) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SET temp_file_limit = '%1'").arg(m_config.tempFileLimit))) {
                static std::atomic<bool> warned{false};
                if (!warned.exchange(true))
                    qCWarning(lcCore).noquote()
                        << "cannot set temp_file_limit (" << q.lastError().databaseText()
                        << "): let a superuser run GRANT SET ON PARAMETER temp_file_limit TO the server's role, or "
                           "ALTER ROLE it SET temp_file_limit";
            }
        }
        if (PGconn* conn = pgHandle(db))
            m_handles->add(name, {nullptr, PQgetCancel(conn)});
    }
}

void Database::ensureReady(QSqlDatabase& db)
{
    QMutexLocker lock(&m_mutex);
    if (m_ready.load())
        return;
    if (m_url.isSqlite()) {
        if (!SchemaBuilder::missingTables(db, dialect()).isEmpty() || !DemoSeeder::isSeeded(db)) {
            qCInfo(lcCore) << "creating the schema and demo data in" << m_url.sqlitePath();
            SchemaBuilder::create(db, dialect());
            DemoSeeder::seed(db, dialect());
        }
    } else {
        const QStringList missing = SchemaBuilder::missingTables(db, dialect());
        if (!missing.isEmpty())
            throw EDatabaseError(QStringLiteral("The database lacks the server's tables (%1...): initialise it with "
                                                "tarvel-appserver --init-db")
                                     .arg(missing.first()));
        // A database filled by other tools may lack the role client SQL runs with; without
        // it every client statement would fail, so a start that cannot make it fails.
        if (!roleState(db, clientRole()).member) {
            ensureClientRole(db);
            grantClientRole(db);
        }
        // A database granted before secret columns were kept from client SQL is granted again.
        QSqlQuery secret(db);
        secret.prepare(QStringLiteral("SELECT has_column_privilege(?, 'gn_usuar', 'pas_mbox', 'SELECT')"));
        secret.addBindValue(clientRole());
        if (secret.exec() && secret.next() && secret.value(0).toBool()) {
            secret.finish();
            grantClientRole(db);
        }
        // A database made before the company scope gets its policies.
        QSqlQuery policies(db);
        policies.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_policies WHERE schemaname = current_schema() AND policyname = ?"));
        policies.addBindValue(QLatin1String(kScopePolicy));
        if (policies.exec() && policies.next()
            && policies.value(0).toInt() < SchemaDescription::standard().companyTableNames().size()) {
            policies.finish();
            try {
                createScopePolicies(db);
            } catch (const EDatabaseError& e) {
                qCWarning(lcCore) << "cannot create the company scope's policies:" << e.message();
            }
        }
    }
    m_ready.store(true, std::memory_order_release);
}

void Database::initialize(bool seed)
{
    const QString name = m_prefix + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid())
        openConnection(db);
    QMutexLocker lock(&m_mutex);
    if (!m_url.isSqlite())
        ensureClientRole(db);
    SchemaBuilder::create(db, dialect());
    if (seed)
        DemoSeeder::seed(db, dialect());
    if (!m_url.isSqlite()) {
        grantClientRole(db);
        createScopePolicies(db);
    }
    m_ready.store(true, std::memory_order_release);
}

void Database::ensureClientRole(QSqlDatabase& db)
{
    // A role without login that client SQL takes with SET LOCAL ROLE: it reaches the suite's
    // tables and nothing of the server's own. A role an administrator created and granted
    // is used as it is, so the login then needs no CREATEROLE.
    const QString role = clientRole();
    const QString qrole = dialect().quoteIdentifier(role);
    const RoleState state = roleState(db, role);
    try {
        if (!state.exists)
            exec(db, QStringLiteral("DO $$ BEGIN CREATE ROLE %1 NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                         .arg(qrole));
        if (!state.member)
            exec(db, QStringLiteral("GRANT %1 TO CURRENT_USER").arg(qrole));
    } catch (const EDatabaseError& e) {
        const QString reason = e.message().section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("ERROR:")).trimmed();
        throw EDatabaseError(
            QStringLiteral("Cannot prepare the role \"%2\" that client SQL runs with: %1. The database login needs "
                           "CREATEROLE, or an administrator creates the role and grants it to the login "
                           "(CREATE ROLE %2 NOLOGIN; GRANT %2 TO <login>;), or client_role names one so granted.")
                .arg(reason, role));
    }
}

void Database::grantClientRole(QSqlDatabase& db)
{
    const QString qrole = dialect().quoteIdentifier(clientRole());
    QSqlQuery who(db);
    if (!who.exec(QStringLiteral("SELECT current_schema()")) || !who.next())
        throw EDatabaseError(who.lastError().text());
    const QString schema = who.value(0).toString();
    exec(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(dialect().quoteIdentifier(schema), qrole));
    const SchemaDescription& s = SchemaDescription::standard();
    for (const TableDesc& t : s.tables()) {
        const QStringList secret = SchemaDescription::secretColumns(t.name);
        if (s.isPrivateTable(t.name)) {
            exec(db, QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(t.name, qrole));
        } else if (!secret.isEmpty()) {
            // Secret columns are left out of the client role's reading rights.
            QStringList readable;
            for (const ColumnDesc& c : t.columns)
                if (!secret.contains(c.name, Qt::CaseInsensitive))
                    readable << c.name;
            exec(db, QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(t.name, qrole));
            exec(db, QStringLiteral("GRANT SELECT (%1) ON %2 TO %3").arg(readable.join(u','), t.name, qrole));
            exec(db, QStringLiteral("GRANT INSERT, UPDATE, DELETE ON %1 TO %2").arg(t.name, qrole));
        } else {
            exec(db, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(t.name, qrole));
        }
    }
    exec(db, QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(dialect().quoteIdentifier(schema), qrole));
    // Large objects live outside every table's rights: the functions that make, write or
    // read them are taken from PUBLIC (which the client role is part of). Only their owner,
    // a superuser, may do it; otherwise the database administrator is asked to.
    QSqlQuery owner(db);
    if (owner.exec(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")) && owner.next()
        && owner.value(0).toBool()) {
        exec(db, QStringLiteral("REVOKE EXECUTE ON FUNCTION lo_from_bytea(oid, bytea), lo_create(oid), lo_creat(integer), "
                                "lo_import(text), lo_import(text, oid), lo_export(oid, text), lo_put(oid, bigint, bytea), "
                                "lo_get(oid), lo_get(oid, bigint, integer), lo_unlink(oid), lo_open(oid, integer), "
                                "lowrite(integer, bytea), loread(integer, integer) FROM PUBLIC"));
    } else {
        qCWarning(lcCore) << "the server's role is no superuser: large-object functions stay executable by PUBLIC "
                             "(client SQL may not name them); a superuser may REVOKE EXECUTE on them FROM PUBLIC";
    }
}

int Database::interruptAll()
{
    QMutexLocker lock(&m_handles->mutex);
    int n = 0;
    for (const Handles::Entry& e : std::as_const(m_handles->entries)) {
        if (e.sqlite) {
            sqlite3_interrupt(e.sqlite);
            ++n;
        } else if (e.cancel) {
            char error[256];
            if (PQcancel(e.cancel, error, int(sizeof error)))
                ++n;
            else
                qCWarning(lcCore) << "cannot cancel a statement:" << error;
        }
    }
    return n;
}

void Database::createScopePolicies(QSqlDatabase& db)
{
    // The client role sees and writes the rows of the companies the server set for the
    // transaction (SET LOCAL tarvel.companies); without the setting, none. The server's own
    // statements run as the owner, which the policies do not restrict; a login that does not
    // own the tables gets a policy of its own that lets it through.
    const QString role = dialect().quoteIdentifier(clientRole());
    QSqlQuery who(db);
    if (!who.exec(QStringLiteral("SELECT current_user")) || !who.next())
        throw EDatabaseError(who.lastError().text());
    const QString self = dialect().quoteIdentifier(who.value(0).toString());
    who.finish();
    const QString setting = QStringLiteral("current_setting('%1', true)").arg(QLatin1String(kScopeSetting));
    // Sub-selects: the setting is read once per statement, not once per row.
    const QString inScope = QStringLiteral("((SELECT %1) = '*' OR %2 = ANY (CAST((SELECT string_to_array(%1, ',')) AS integer[])))")
                                .arg(setting, QLatin1String(SchemaDescription::kCompanyColumn));
    QStringList existing;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT tablename || '.' || policyname FROM pg_policies WHERE schemaname = current_schema()")))
        throw EDatabaseError(q.lastError().text());
    while (q.next())
        existing << q.value(0).toString().toUpper();
    q.finish();
    SqlTransactionGuard tx(db);
    const QString policy = QLatin1String(kScopePolicy);
    auto create = [&](const QString& table, const QString& name, const QString& rest) {
        if (existing.contains(table.toUpper() + u'.' + name.toUpper()))
            exec(db, QStringLiteral("DROP POLICY %1 ON %2").arg(name, table));
        exec(db, QStringLiteral("CREATE POLICY %1 ON %2 %3").arg(name, table, rest));
    };
    for (const QString& t : SchemaDescription::standard().companyTableNames()) {
        exec(db, QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(t));
        create(t, policy, QStringLiteral("TO %1 USING %2 WITH CHECK %2").arg(role, inScope));
        create(t, policy + QStringLiteral("_server"), QStringLiteral("TO %1 USING (true) WITH CHECK (true)").arg(self));
    }
    tx.commit();
}

QString Database::setting(const QString& key)
{
    QSqlDatabase db = connection();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT VAL_CONF FROM SV_CONFIG WHERE COD_CONF = ?"));
    q.addBindValue(key);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    return q.next() ? q.value(0).toString() : QString();
}

QString Database::settingOrInsert(const QString& key, const QString& value)
{
    QSqlDatabase db = connection();
    {
        QSqlQuery q(db);
        q.prepare(m_url.isSqlite() ? QStringLiteral("INSERT OR IGNORE INTO SV_CONFIG (COD_CONF, VAL_CONF) VALUES (?, ?)")
                                   : QStringLiteral("INSERT INTO SV_CONFIG (COD_CONF, VAL_CONF) VALUES (?, ?) ON CONFLICT DO NOTHING"));
        q.addBindValue(key);
        q.addBindValue(value);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
    }
    return setting(key);
}

QByteArray Database::tokenSecret()
{
    if (!m_config.tokenSecret.isEmpty())
        return m_config.tokenSecret;
    QByteArray fresh(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(fresh.data()),
                                         reinterpret_cast<quint32*>(fresh.data() + fresh.size()));
    // Every server over the same database ends up with the value stored first.
    const QString stored = settingOrInsert(QStringLiteral("session.secret"), QString::fromLatin1(fresh.toBase64()));
    const QByteArray secret = QByteArray::fromBase64(stored.toLatin1());
    if (secret.size() < 16)
        throw EDatabaseError(QStringLiteral("The session secret kept in SV_CONFIG is too short"));
    return secret;
}

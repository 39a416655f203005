/*
 * Locates the benchmark databases through environment variables and brings them up to the wanted
 * number of course records. Both prepare methods build a ServerConfig and pass it to fill, which
 * sets up the tables and generates only the missing records; PostgreSQL needs its schema created
 * before that. Failures leave the prepare methods as std::runtime_error, also when the platform
 * code threw its own Exception.
 */
#include "BenchData.h"

#include "appserver/core/Database.h"
#include "appserver/schema/LargeDataGenerator.h"
#include "platform/core/Exception.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace {

int courseRecordCount(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU")) || !q.next())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q.value(0).toInt();
}

// Tops the table up instead of rebuilding it: with 60,000 records present it generates 40,000, and
// with 100,000 or more none. The count has to follow initialize, because it reads a table that a
// new database does not have yet.
void fill(const ServerConfig& config)
{
    Database db(config);
    db.initialize(true);
    QSqlDatabase c = db.connection();
    const int have = courseRecordCount(c);
    if (have < BenchData::kCourseRecords)
        LargeDataGenerator::generate(c, db.dialect(), BenchData::kCourseRecords - have);
    // Fresh statistics let the query planner see the table at its filled size; both SQLite and
    // PostgreSQL accept this statement.
    QSqlQuery analyze(c);
    analyze.exec(QStringLiteral("ANALYZE BI_ZELCU"));
}

} // namespace

QString BenchData::folder()
{
    QString dir = qEnvironmentVariable("TARVEL_BENCH_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("tarvel-bench"));
    // Creates missing parent folders too and leaves an existing folder alone, so SQLite can create
    // its file there.
    QDir().mkpath(dir);
    return dir;
}

QString BenchData::sqliteUrl()
{
    return QStringLiteral("sqlite:") + QDir(folder()).filePath(QStringLiteral("course-records.db"));
}

QString BenchData::pgConnection()
{
    const QString pg = qEnvironmentVariable("TARVEL_BENCH_PG");
    return pg.isEmpty() ? qEnvironmentVariable("TARVEL_TEST_PG") : pg;
}

QString BenchData::pgSchema()
{
    const QString s = qEnvironmentVariable("TARVEL_BENCH_PG_SCHEMA");
    if (s.isEmpty())
        return QStringLiteral("tarvel_bench");
    // The name goes into statements: a plain lower-case identifier only.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    // At most 63 characters pass, the length PostgreSQL keeps of an identifier. For example,
    // bench_2 is accepted, while 2bench and Bench throw.
    if (!plain.match(s).hasMatch())
        throw std::runtime_error("TARVEL_BENCH_PG_SCHEMA must be a plain lower-case identifier");
    return s;
}

void BenchData::prepareSqlite()
{
    ServerConfig config;
    config.databaseUrl = sqliteUrl();
    try {
        fill(config);
    } catch (const Exception& e) {
        throw std::runtime_error(e.message().toStdString());
    }
}

void BenchData::preparePg()
{
    if (pgConnection().isEmpty())
        throw std::runtime_error("no PostgreSQL configured (TARVEL_BENCH_PG or TARVEL_TEST_PG)");
    try {
        {
            // The schema itself, before the server's tables go into it.
            const QString name = QStringLiteral("bench-schema");
            {
                // Scoped so that the query and the handle are gone before the connection name is
                // removed.
                QSqlDatabase db = DatabaseUrl::parse(pgConnection()).open(name);
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS \"%1\"").arg(pgSchema())))
                    throw std::runtime_error(q.lastError().text().toStdString());
            }
            QSqlDatabase::removeDatabase(name);
        }
        ServerConfig config;
        config.databaseUrl = pgConnection();
        config.databaseSchema = pgSchema();
        fill(config);
    } catch (const Exception& e) {
        throw std::runtime_error(e.message().toStdString());
    }
}

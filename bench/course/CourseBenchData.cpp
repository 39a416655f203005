/*
 * Locates the suite trees of the benchmarks and fills the large one. Each tree is a folder under a
 * common root, created with its data subfolder whenever its path is asked for. prepareLarge()
 * opens the large database, counts company 1's records and generates more until the target is met,
 * so a filled tree gets no new records on later runs.
 */
#include "CourseBenchData.h"

#include "appserver/core/Database.h"
#include "appserver/schema/LargeDataGenerator.h"
#include "platform/core/Exception.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace {

int companyRecords(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ?"));
    q.addBindValue(CourseBenchData::kCompany);
    if (!q.exec() || !q.next())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q.value(0).toInt();
}

QString home(const char* name)
{
    const QString path = QDir(CourseBenchData::folder()).filePath(QString::fromLatin1(name));
    QDir().mkpath(QDir(path).filePath(QStringLiteral("data")));
    return path;
}

} // namespace

QString CourseBenchData::folder()
{
    QString dir = qEnvironmentVariable("TARVEL_BENCH_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("tarvel-bench"));
    QDir().mkpath(dir);
    return dir;
}

QString CourseBenchData::demoHome()
{
    return home("course-demo");
}

QString CourseBenchData::largeHome()
{
    return home("course-large");
}

void CourseBenchData::prepareLarge()
{
    ServerConfig config;
    config.databaseUrl = QStringLiteral("sqlite:") + QDir(largeHome()).filePath(QStringLiteral("data/tarvel.db"));
    try {
        Database db(config);
        db.initialize(true);
        QSqlDatabase c = db.connection();
        // The generator spreads records over the companies by their employees; a few rounds
        // bring company 1 to its count (a fresh seed each round, so the rounds differ).
        for (quint64 round = 0; companyRecords(c) < kLargeRecords; ++round) {
            const int missing = kLargeRecords - companyRecords(c);
            // Asks for more than is missing, as other companies take a share: 1000 missing
            // requests 3000. The added 500 keeps the last rounds from shrinking to almost nothing:
            // 1 missing requests 502.
            LargeDataGenerator::generate(c, db.dialect(), missing * 5 / 2 + 500, false, 20240607 + round);
        }
        QSqlQuery analyze(c);
        analyze.exec(QStringLiteral("ANALYZE BI_ZELCU"));
    } catch (const Exception& e) {
        // Callers are promised std::runtime_error, so the platform's own exception is converted.
        throw std::runtime_error(e.message().toStdString());
    }
}

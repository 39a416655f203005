// The open goals as users pay them: whole processes that start with the time zone as shipped
// (TZ unset; the process pins it at start-up as every program does), log in, open every
// course record with all its columns and read every value. Beside each, in the same
// invocation, the anchors reading the same rows: the sqlite3 command-line shell, psql's
// \copy to /dev/null and a bare Qt SQL loop (a process of its own too). Figures are medians
// of five runs after one warm-up run. The client's memory is the peak resident size of the
// in-process open. The server's memory is its peak resident size while 16 client processes
// open the same records over HTTP at the same time, each on a server of its own start.
//
//     bench_goals                           the whole benchmark; prints the table and GOAL lines
//     bench_goals --open-local PATH         one in-process open of the SQLite file PATH
//     bench_goals --open-http URL           one open through a tarvel-appserver at URL
//     bench_goals --qt-loop DBURL [SCHEMA]  one bare Qt SQL read of the same rows
//     bench_goals --server-memory           the server's memory with simultaneous opens alone
// Environment: TARVEL_BENCH_DIR (data folder), TARVEL_BENCH_PG or TARVEL_TEST_PG.
#include "../appserver/BenchServerProcess.h"

#include "appserver/core/Database.h"
#include "appserver/schema/DatabaseUrl.h"
#include "appserver/schema/LargeDataGenerator.h"
#include "localserver/TInProcessServer.h"
#include "platform/core/Exception.h"
#include "platform/core/LocalTimeZone.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The generated records come on top of the demo data's.
constexpr int kGeneratedRecords = 100000;
constexpr int kRuns = 5;
const QString kProvider = QStringLiteral("DtsPBiZelcu");
const QString kSelectAll = QStringLiteral("SELECT * FROM BI_ZELCU");
const QString kSchema = QStringLiteral("tarvel_bench_goals");
constexpr double kMemoryBudgetMiB = 150;
constexpr int kSimultaneousOpens = 16;

QString dataFolder()
{
    QString dir = qEnvironmentVariable("TARVEL_BENCH_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("tarvel-bench"));
    QDir().mkpath(dir);
    return dir;
}

QString sqlitePath() { return QDir(dataFolder()).filePath(QStringLiteral("goals-course-records.db")); }

QString pgConnection()
{
    const QString pg = qEnvironmentVariable("TARVEL_BENCH_PG");
    return pg.isEmpty() ? qEnvironmentVariable("TARVEL_TEST_PG") : pg;
}

QString benchUser()
{
    const QString u = qEnvironmentVariable("TARVEL_BENCH_USER");
    return u.isEmpty() ? QStringLiteral("TARVEL") : u;
}

QString benchPassword()
{
    const QString p = qEnvironmentVariable("TARVEL_BENCH_PASSWORD");
    return p.isEmpty() ? QStringLiteral("tarvel") : p;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Rows of the database, made once: the demo data and the generated records.
int courseRecords(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU")) || !q.next())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q.value(0).toInt();
}

int prepare(const ServerConfig& config)
{
    try {
        Database db(config);
        db.initialize(true);
        QSqlDatabase c = db.connection();
        if (courseRecords(c) < kGeneratedRecords) {
            LargeDataGenerator::generate(c, db.dialect(), kGeneratedRecords);
            QSqlQuery(c).exec(QStringLiteral("ANALYZE BI_ZELCU"));
        }
        return courseRecords(c);
    } catch (const Exception& e) {
        throw std::runtime_error(e.message().toStdString());
    }
}

int prepareSqlite()
{
    ServerConfig config;
    config.databaseUrl = QStringLiteral("sqlite:") + sqlitePath();
    return prepare(config);
}

int preparePg()
{
    const QString name = QStringLiteral("goals-schema");
    {
        QSqlDatabase db = DatabaseUrl::parse(pgConnection()).open(name);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(kSchema)))
            throw std::runtime_error(q.lastError().text().toStdString());
    }
    QSqlDatabase::removeDatabase(name);
    ServerConfig config;
    config.databaseUrl = pgConnection();
    config.databaseSchema = kSchema;
    return prepare(config);
}

// --- the measured processes -----------------------------------------------------------

// Logs in as a user's program does and opens the course records; reads every value of
// every row (fetching further packets when the server sends them in packets) and prints
// what it read and its peak memory.
int openAndRead(const AppServerPtr& server, const QString& protocol)
{
    try {
        QElapsedTimer phase;
        phase.start();
        QVariantList input{QString(), benchUser(), benchPassword(), QString(), 1, QStringLiteral("KBiZelcu"),
                           QStringLiteral("127.0.0.1"), protocol};
        QVariantList args{QVariant(input), QVariantList(), QString()};
        if (server->call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
            return fail(QStringLiteral("login refused: ") + args.value(2).toString());
        const qint64 loginNs = phase.nsecsElapsed();
        TClientDataSet dataset;
        dataset.setRemoteServer(server);
        dataset.setProviderName(kProvider);
        dataset.setCommandText(kSelectAll);
        dataset.open();
        const qint64 openNs = phase.nsecsElapsed();
        const QVector<TField*>& fields = dataset.fields();
        qint64 rows = 0;
        qint64 values = 0;
        for (dataset.first(); !dataset.eof(); dataset.next()) {
            for (TField* field : fields) {
                const QVariant v = field->value();
                values += v.isNull() ? 0 : 1;
            }
            ++rows;
        }
        const qint64 readNs = phase.nsecsElapsed();
        std::printf("rows=%lld columns=%lld values=%lld peak_kib=%lld login_ms=%.0f open_ms=%.0f read_ms=%.0f\n", rows,
                    qlonglong(fields.size()), values, peakResidentKiB(), double(loginNs) / 1e6, double(openNs - loginNs) / 1e6,
                    double(readNs - openNs) / 1e6);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}

int openLocal(const QString& path)
{
    TInProcessServer::install();
    return openAndRead(TInProcessServer::create(path), QStringLiteral("LOCAL"));
}

int openHttp(const QString& url)
{
    auto transport = std::make_shared<HttpTransport>(QUrl(url));
    transport->setTimeout(600000);
    return openAndRead(std::make_shared<RemoteAppServer>(transport), QStringLiteral("HTTP"));
}

// The anchor in Qt: one forward-only query, every value read as a QVariant.
int qtLoop(const QString& url, const QString& schema)
{
    QSqlDatabase db = DatabaseUrl::parse(url).open(QStringLiteral("loop"));
    if (!db.isOpen())
        return fail(db.lastError().text());
    QSqlQuery q(db);
    if (!schema.isEmpty() && !q.exec(QStringLiteral("SET search_path TO %1").arg(kSchema)))
        return fail(q.lastError().text());
    q.setForwardOnly(true);
    if (!q.exec(kSelectAll))
        return fail(q.lastError().text());
    const int columns = q.record().count();
    qint64 rows = 0;
    qint64 values = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            values += q.value(c).isNull() ? 0 : 1;
        ++rows;
    }
    std::printf("rows=%lld columns=%d values=%lld peak_kib=%lld\n", rows, columns, values, peakResidentKiB());
    return 0;
}

// --- the driver ---------------------------------------------------------------------------

struct Run {
    double seconds = 0;
    QByteArray out;
};

// One whole process, TZ removed from its environment; nullopt (with the reason on stderr)
// when it fails.
std::optional<Run> runOnce(const QString& program, const QStringList& args, const QProcessEnvironment& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TZ"));
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // The anchors' own output (every row as text) is read by nobody, as with > /dev/null.
    if (program != QCoreApplication::applicationFilePath())
        p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    const bool finished = p.waitForFinished(600000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return std::nullopt;
    }
    return Run{seconds, p.readAllStandardOutput()};
}

// The server's peak resident size while `clients` processes open over HTTP at once, on a
// server started for it alone; -1 (with the reason on stderr) when one of them fails.
double simultaneousOpensServerPeakMiB(const QStringList& serverArgs, const QString& log, int clients)
{
    try {
        BenchServerProcess srv(serverArgs, log);
        const qint64 before = srv.peakResidentKiB();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TZ"));
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < clients; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->setStandardOutputFile(QProcess::nullDevice());
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-http"), srv.url()});
            running.push_back(std::move(p));
        }
        bool ok = true;
        for (auto& p : running) {
            if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                std::fprintf(stderr, "a simultaneous open failed: %s\n", p->readAllStandardError().constData());
                ok = false;
            }
        }
        const qint64 peak = srv.peakResidentKiB();
        std::printf("  server peak with %d simultaneous opens: %.0f MiB (%.0f MiB after its start)\n", clients,
                    double(peak) / 1024.0, double(before) / 1024.0);
        return ok && peak > 0 ? double(peak) / 1024.0 : -1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return -1;
    }
}

struct Measure {
    double seconds = -1; // median; -1 when a run failed
    QByteArray lastOut;
    std::vector<double> all;
};

Measure median(const QString& program, const QStringList& args, const QProcessEnvironment& extra = {})
{
    Measure m;
    if (!runOnce(program, args, extra)) // warm-up: the file cache, the server's connections
        return m;
    for (int i = 0; i < kRuns; ++i) {
        const auto r = runOnce(program, args, extra);
        if (!r)
            return m;
        m.all.push_back(r->seconds);
        m.lastOut = r->out;
    }
    std::vector<double> sorted = m.all;
    std::sort(sorted.begin(), sorted.end());
    m.seconds = sorted[sorted.size() / 2];
    return m;
}

QByteArray field(const QByteArray& out, const QByteArray& key)
{
    for (const QByteArray& word : out.simplified().split(' ')) {
        if (word.startsWith(key + '='))
            return word.mid(key.size() + 1);
    }
    return {};
}

void row(const char* label, const Measure& m)
{
    if (m.seconds < 0) {
        std::printf("  %-40s failed\n", label);
        return;
    }
    QByteArray runs;
    for (double s : m.all)
        runs += QByteArray::number(s, 'f', 3) + ' ';
    const QByteArray rows = field(m.lastOut, "rows");
    if (rows.isEmpty()) { // an anchor of its own making: its time only
        std::printf("  %-40s %8.3f s  (runs: %s)\n", label, m.seconds, runs.trimmed().constData());
        return;
    }
    std::printf("  %-40s %8.3f s  rows %s x %s columns, %s non-null values read, peak %.0f MiB  (runs: %s)\n", label, m.seconds,
                rows.constData(), field(m.lastOut, "columns").constData(), field(m.lastOut, "values").constData(),
                field(m.lastOut, "peak_kib").toDouble() / 1024.0, runs.trimmed().constData());
    // Where the last run of ours spent its time, as the process saw it.
    if (!field(m.lastOut, "open_ms").isEmpty())
        std::printf("  %-40s login %s ms, open %s ms, reading every value %s ms (last run)\n", "", field(m.lastOut, "login_ms").constData(),
                    field(m.lastOut, "open_ms").constData(), field(m.lastOut, "read_ms").constData());
}

// One GOAL line: lower is better; the goal is the largest ratio that passes.
void goal(const char* name, double ours, double anchor, double maxRatio, const char* unit)
{
    if (ours < 0 || anchor <= 0) {
        std::printf("GOAL %s SKIPPED (not measured)\n", name);
        return;
    }
    const double ratio = ours / anchor;
    std::printf("GOAL %s ours=%.3f%s anchor=%.3f%s ratio=%.2f goal=%.1f %s\n", name, ours, unit, anchor, unit, ratio,
                maxRatio, ratio <= maxRatio ? "PASS" : "FAIL");
}

// The server's memory with kSimultaneousOpens full opens over HTTP at once, per engine.
void serverMemory(bool withPostgres)
{
    std::printf("== the server's memory, %d clients opening every record over HTTP at once\n", kSimultaneousOpens);
    std::printf("SQLite:\n");
    simultaneousOpensServerPeakMiB({QStringLiteral("--db"), QStringLiteral("sqlite:") + sqlitePath(), QStringLiteral("--workers"),
                                    QStringLiteral("32")},
                                   QDir(dataFolder()).filePath(QStringLiteral("goals-server-sqlite-memory.log")), kSimultaneousOpens);
    if (withPostgres) {
        std::printf("PostgreSQL:\n");
        simultaneousOpensServerPeakMiB({QStringLiteral("--db"), pgConnection(), QStringLiteral("--schema"), kSchema,
                                        QStringLiteral("--workers"), QStringLiteral("32")},
                                       QDir(dataFolder()).filePath(QStringLiteral("goals-server-pg-memory.log")), kSimultaneousOpens);
    }
}

int runBenchmark()
{
    const QString self = QCoreApplication::applicationFilePath();
    int sqliteRows = 0;
    try {
        sqliteRows = prepareSqlite();
    } catch (const std::exception& e) {
        return fail(QStringLiteral("bench_goals: cannot prepare the SQLite data: ") + QString::fromUtf8(e.what()));
    }
    int pgRows = 0;
    QString pgMissing;
    if (pgConnection().isEmpty()) {
        pgMissing = QStringLiteral("no PostgreSQL");
    } else {
        try {
            pgRows = preparePg();
        } catch (const std::exception& e) {
            pgMissing = QStringLiteral("no PostgreSQL: ") + QString::fromUtf8(e.what());
        }
    }

    std::printf("== open and read every value, whole processes, TZ unset, median of %d (after one warm-up)\n", kRuns);
    std::printf("SQLite: %d course records; PostgreSQL: %s\n", sqliteRows,
                pgMissing.isEmpty() ? qPrintable(QString::number(pgRows) + QStringLiteral(" course records"))
                                    : qPrintable(pgMissing));

    const QString sqliteUrl = QStringLiteral("sqlite:") + sqlitePath();
    const Measure sqlite3 = median(QStringLiteral("sqlite3"), {sqlitePath(), kSelectAll + u';'});
    const Measure loopSqlite = median(self, {QStringLiteral("--qt-loop"), sqliteUrl});
    const Measure local = median(self, {QStringLiteral("--open-local"), sqlitePath()});
    Measure httpSqlite;
    try {
        BenchServerProcess srv({QStringLiteral("--db"), sqliteUrl, QStringLiteral("--workers"), QStringLiteral("32")},
                               QDir(dataFolder()).filePath(QStringLiteral("goals-server-sqlite.log")));
        httpSqlite = median(self, {QStringLiteral("--open-http"), srv.url()});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    Measure psql, loopPg, httpPg;
    if (pgMissing.isEmpty()) {
        QProcessEnvironment options;
        options.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=") + kSchema);
        psql = median(QStringLiteral("psql"), {pgConnection(), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-c"),
                                               QStringLiteral("\\copy (%1) to /dev/null").arg(kSelectAll)},
                      options);
        loopPg = median(self, {QStringLiteral("--qt-loop"), pgConnection(), kSchema});
        try {
            BenchServerProcess srv({QStringLiteral("--db"), pgConnection(), QStringLiteral("--schema"), kSchema,
                                    QStringLiteral("--workers"), QStringLiteral("32")},
                                   QDir(dataFolder()).filePath(QStringLiteral("goals-server-pg.log")));
            httpPg = median(self, {QStringLiteral("--open-http"), srv.url()});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }

    row("sqlite3 (SQLite)", sqlite3);
    row("bare Qt SQL loop (SQLite)", loopSqlite);
    row("ours, in-process server (SQLite)", local);
    row("ours, HTTP, server on SQLite", httpSqlite);
    if (pgMissing.isEmpty()) {
        row("psql \\copy (PostgreSQL)", psql);
        row("bare Qt SQL loop (PostgreSQL)", loopPg);
        row("ours, HTTP, server on PostgreSQL", httpPg);
    }
    auto ratioTo = [](const Measure& ours, const Measure& anchor) {
        return ours.seconds > 0 && anchor.seconds > 0 ? ours.seconds / anchor.seconds : 0.0;
    };
    std::printf("against the bare Qt SQL loop: in-process %.2fx, HTTP on SQLite %.2fx", ratioTo(local, loopSqlite),
                ratioTo(httpSqlite, loopSqlite));
    if (pgMissing.isEmpty())
        std::printf(", HTTP on PostgreSQL %.2fx", ratioTo(httpPg, loopPg));
    std::printf("\n");

    serverMemory(pgMissing.isEmpty());

    goal("open-inprocess-sqlite", local.seconds, sqlite3.seconds, 1.5, "s");
    goal("open-http-sqlite", httpSqlite.seconds, sqlite3.seconds, 2.0, "s");
    if (pgMissing.isEmpty())
        goal("open-http-postgresql", httpPg.seconds, psql.seconds, 2.5, "s");
    else
        std::printf("GOAL open-http-postgresql SKIPPED (no PostgreSQL)\n");
    const QByteArray peak = field(local.lastOut, "peak_kib");
    goal("client-memory-mib", local.seconds > 0 && !peak.isEmpty() ? peak.toDouble() / 1024.0 : -1, kMemoryBudgetMiB, 1.0, "");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // The measured processes fix their zone handling at start-up, as the programs do.
    if (mode.startsWith("--open") || mode == "--qt-loop")
        localtimezone::pin();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (mode == "--open-local")
        return openLocal(args.value(2));
    if (mode == "--open-http")
        return openHttp(args.value(2));
    if (mode == "--qt-loop")
        return qtLoop(args.value(2), args.value(3));
    if (mode == "--server-memory") {
        try {
            prepareSqlite();
            const bool pg = !pgConnection().isEmpty();
            if (pg)
                preparePg();
            serverMemory(pg);
        } catch (const std::exception& e) {
            return fail(QString::fromUtf8(e.what()));
        }
        return 0;
    }
    if (!mode.isEmpty())
        return fail(QStringLiteral("usage: bench_goals [--open-local PATH | --open-http URL | --qt-loop DBURL [SCHEMA] | "
                                   "--server-memory]"));
    return runBenchmark();
}

// Opening every course record over HTTP against raw reads of the same rows (sqlite3,
// psql \copy, a bare Qt SQL loop) and against the same open on a server without company
// scope (its cost), one-row applies per second with concurrent clients on PostgreSQL, and
// one apply of 1,000 / 10,000 / 100,000 inserted rows on both engines. Each HTTP benchmark
// reports the server's peak resident memory.
#include "BenchApply.h"
#include "BenchData.h"
#include "BenchServerProcess.h"
#include "BenchUsers.h"

#include "appserver/http/HttpServer.h"
#include "appserver/schema/DatabaseUrl.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

const QString kProvider = QStringLiteral("DtsPBiZelcu");
// Shared by the command-line tools, the Qt loop and the HTTP opens, so their times compare the
// same query.
const QString kSelectAll = QStringLiteral("SELECT * FROM BI_ZELCU");

enum class Engine { Sqlite, Pg };

// A variable that is set but empty counts as unset.
QString benchUser()
{
    const QString u = qEnvironmentVariable("TARVEL_BENCH_USER");
    return u.isEmpty() ? QStringLiteral("TARVEL") : u;
}

// loggedInClient sends this password for whichever user it is given, the apply clients included.
QString benchPassword()
{
    const QString p = qEnvironmentVariable("TARVEL_BENCH_PASSWORD");
    return p.isEmpty() ? QStringLiteral("tarvel") : p;
}

// The most apply clients at once, each its own user.
constexpr int kApplyClients = 32;

// Prepares an engine's data once; the error, if any, is kept for every benchmark of it.
std::string prepare(Engine engine)
{
    // The lock is held for the whole preparation, so benchmark threads that ask at the same time
    // wait for the first one and then read its result. An empty string means success. A failure is
    // kept as well and is not tried again.
    static std::mutex mutex;
    static std::map<Engine, std::string> done;
    std::lock_guard lock(mutex);
    if (auto it = done.find(engine); it != done.end())
        return it->second;
    std::string error;
    try {
        if (engine == Engine::Sqlite)
            BenchData::prepareSqlite();
        else {
            BenchData::preparePg();
            // The apply clients log in as users of their own: one user may have only so many
            // requests running at once.
            const QString name = QStringLiteral("bench-users");
            {
                // The inner braces end the lives of db and q before removeDatabase, since Qt warns
                // about a connection still in use and leaves its queries unusable.
                QSqlDatabase db = DatabaseUrl::parse(BenchData::pgConnection()).open(name);
                QSqlQuery q(db);
                // Set on this connection before the users are added, so that unqualified table
                // names resolve in the benchmark's own schema.
                if (!q.exec(QStringLiteral("SET search_path TO \"%1\"").arg(BenchData::pgSchema())))
                    throw std::runtime_error(q.lastError().text().toStdString());
                BenchUsers::add(db, true, kApplyClients);
            }
            QSqlDatabase::removeDatabase(name);
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    done[engine] = error;
    return error;
}

// Arguments that point a server process at the prepared data; only PostgreSQL needs a schema
// besides the connection.
QStringList dbArguments(Engine engine)
{
    if (engine == Engine::Sqlite)
        return {QStringLiteral("--db"), BenchData::sqliteUrl()};
    return {QStringLiteral("--db"), BenchData::pgConnection(), QStringLiteral("--schema"), BenchData::pgSchema()};
}

// Servers as users run them, and the same without company scope (to measure its cost).
enum class Scope { On, Off };

// One server process per engine and scope for the whole run, started by main() in the main
// thread (a QProcess stays with the thread that made it).
std::map<std::pair<Engine, Scope>, std::unique_ptr<BenchServerProcess>> g_servers;
// Why a server is missing, under the key it would have had in g_servers. server() hands the text
// to each benchmark that needed it.
std::map<std::pair<Engine, Scope>, std::string> g_serverErrors;

// Reports failure through g_serverErrors instead of throwing, so one engine that cannot start
// leaves the benchmarks of the other usable. The second scope of an engine finds its data already
// prepared.
void startServer(Engine engine, Scope scope = Scope::On)
{
    const auto key = std::make_pair(engine, scope);
    if (const std::string e = prepare(engine); !e.empty()) {
        g_serverErrors[key] = e;
        return;
    }
    const QDir folder(BenchData::folder());
    // Names both the settings and the log file, for example "server-pg-noscope", so the servers of
    // one run do not overwrite each other's files.
    const QString name = QStringLiteral("server-%1%2").arg(engine == Engine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("pg"),
                                                           scope == Scope::On ? QString() : QStringLiteral("-noscope"));
    // 32 workers, as many as the apply clients of the largest run.
    QStringList arguments = dbArguments(engine) + QStringList{QStringLiteral("--workers"), QStringLiteral("32")};
    {
        // Every client of the run logs in from this one machine: the per-source login rate
        // would turn away the apply clients, each logging in as its own user.
        QFile ini(folder.filePath(name + QStringLiteral(".ini")));
        const QByteArray settings = QByteArrayLiteral("[server]\nmax_logins_per_minute = 0\n")
                                    + (scope == Scope::Off ? QByteArrayLiteral("company_scope = off\n") : QByteArray());
        // The QFile closes at the end of this block, which flushes the settings to disk before the
        // server process starts and reads them.
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(settings) < 0) {
            g_serverErrors[key] = "cannot write " + ini.fileName().toStdString();
            return;
        }
        arguments << QStringLiteral("--config") << ini.fileName();
    }
    try {
        // The right side of the assignment is evaluated first, so a constructor that throws leaves
        // no empty entry in g_servers for server() to find.
        g_servers[key] = std::make_unique<BenchServerProcess>(arguments, folder.filePath(name + QStringLiteral(".log")));
    } catch (const std::exception& e) {
        g_serverErrors[key] = e.what();
    }
}

// The engine's server, or nullptr with the reason in error.
BenchServerProcess* server(Engine engine, std::string* error, Scope scope = Scope::On)
{
    const auto key = std::make_pair(engine, scope);
    // Only looks up: main() has filled the maps before any benchmark runs, and they keep ownership
    // of the process.
    auto it = g_servers.find(key);
    if (it == g_servers.end()) {
        *error = g_serverErrors[key];
        return nullptr;
    }
    return it->second.get();
}

// Logs in and returns a client that holds a session, or throws. Callers do this ahead of their
// timed loop, so the login stays out of the figures.
std::shared_ptr<RemoteAppServer> loggedInClient(const QString& url, const QString& user = benchUser())
{
    auto transport = std::make_shared<HttpTransport>(QUrl(url));
    transport->setTimeout(600000);
    auto client = std::make_shared<RemoteAppServer>(transport);
    // The arguments go by position, so their order and count must stay as they are.
    QVariantList input{QString(), user, benchPassword(), QString(), 0, QStringLiteral("KBiZelcu"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")};
    QVariantList args{QVariant(input), QVariantList(), QString()};
    const QVariant rc = client->call(QStringLiteral("ProgramLogin"), args);
    // A result of 1 or a missing session token counts as a refusal. The third argument is passed
    // in empty and read back after the call as the reason.
    if (rc.toInt() == 1 || client->sessionToken().isEmpty())
        throw std::runtime_error("login refused: " + args.value(2).toString().toStdString());
    return client;
}

// Times whole runs of a command-line tool, process start included. The first failure ends the
// benchmark with the tool's error output.
void runProcess(benchmark::State& state, const QString& program, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        // Output is discarded by the system, so neither a terminal nor a growing buffer in this
        // process adds to the time.
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, args);
        // Covers a program that cannot be started, one that runs longer than ten minutes, a crash
        // and a nonzero exit code.
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError((program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()))
                                    .toStdString()
                                    .c_str());
            return;
        }
    }
}

void BM_Sqlite3Cli(benchmark::State& state)
{
    if (const std::string e = prepare(Engine::Sqlite); !e.empty())
        return state.SkipWithError(e.c_str());
    // The tool wants a file path, so the first seven characters of the URL are cut off.
    runProcess(state, QStringLiteral("sqlite3"), {BenchData::sqliteUrl().mid(7), kSelectAll + u';'});
}

void BM_PsqlCopy(benchmark::State& state)
{
    if (const std::string e = prepare(Engine::Pg); !e.empty())
        return state.SkipWithError(e.c_str());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq applies PGOPTIONS while connecting, so the unqualified table name in the query already
    // resolves to the benchmark's schema.
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=") + BenchData::pgSchema());
    // \copy brings the rows over the connection to psql, which then drops them, so the transfer is
    // part of the time. -X keeps a personal psqlrc from changing the run.
    runProcess(state, QStringLiteral("psql"),
               {BenchData::pgConnection(), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-c"),
                QStringLiteral("\\copy (%1) to /dev/null").arg(kSelectAll)},
               env);
}

// The baseline for the HTTP opens: the same query through the bare Qt driver, with each value
// turned into a QVariant but no dataset built.
void BM_QtSqlLoop(benchmark::State& state, Engine engine)
{
    if (const std::string e = prepare(engine); !e.empty())
        return state.SkipWithError(e.c_str());
    const QString name = QStringLiteral("bench-loop");
    {
        // Opened once, outside the timed loop. The block makes sure that the handle is gone when
        // removeDatabase runs below.
        QSqlDatabase db = DatabaseUrl::parse(engine == Engine::Sqlite ? BenchData::sqliteUrl() : BenchData::pgConnection())
                              .open(name);
        if (engine == Engine::Pg)
            QSqlQuery(db).exec(QStringLiteral("SET search_path TO ") + BenchData::pgSchema());
        qint64 rows = 0;
        for (auto _ : state) {
            QSqlQuery q(db);
            // Forward-only lets the driver skip caching the rows already passed.
            q.setForwardOnly(true);
            if (!q.exec(kSelectAll)) {
                state.SkipWithError("query failed");
                break;
            }
            const int cols = q.record().count();
            // Reset on each pass, so the counter shows the rows of one read and not their sum.
            rows = 0;
            while (q.next()) {
                for (int c = 0; c < cols; ++c) {
                    QVariant v = q.value(c);
                    // Without this the compiler could drop the unused value and the loop would
                    // measure less than a real read.
                    benchmark::DoNotOptimize(v);
                }
                ++rows;
            }
        }
        state.counters["rows"] = double(rows);
    }
    QSqlDatabase::removeDatabase(name);
}

// Times a full open of the dataset: request, query, transfer and decoding. Called with either
// scope, so the two results differ by the cost of company filtering.
void BM_HttpOpen(benchmark::State& state, Engine engine, Scope scope = Scope::On)
{
    std::string error;
    BenchServerProcess* srv = server(engine, &error, scope);
    if (!srv)
        return state.SkipWithError(error.c_str());
    try {
        auto client = loggedInClient(srv->url());
        TClientDataSet dataset;
        dataset.setRemoteServer(client);
        dataset.setProviderName(kProvider);
        dataset.setCommandText(kSelectAll);
        qint64 rows = 0;
        qint64 bytes = 0;
        for (auto _ : state) {
            // Closing first makes each pass start from a closed dataset, so the rows are fetched
            // again.
            dataset.close();
            dataset.open();
            rows = dataset.recordCount();
        }
        // Measured after the loop, so building the packet does not count as opening time.
        bytes = dataset.toPacket().rows.memoryUsage();
        // Fails the run when the user sees only part of the data, for example because company
        // scope hides rows; a faster time would otherwise look like an improvement.
        if (rows < BenchData::kCourseRecords)
            return state.SkipWithError("fewer rows than generated");
        state.counters["rows"] = double(rows);
        state.counters["client_MiB"] = double(bytes) / (1024.0 * 1024.0);
        // KiB to MiB, read after the opens so that the peak includes them.
        state.counters["server_VmHWM_MiB"] = double(srv->peakResidentKiB()) / 1024.0;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// An HttpServer of this process in a thread of its own, answering with a fixed body.
class InProcessServer {
public:
    // The HttpServer is created inside m_thread because a QObject handles its events in the thread
    // that made it. The blocking call returns only after listen() has run, so url() has a port as
    // soon as the object exists.
    explicit InProcessServer(QByteArray answer) : m_answer(std::move(answer))
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_anchor, [this] {
            HttpServerConfig config;
            // Port 0 lets the system choose a free port, which url() reads back.
            config.port = 0;
            config.workers = 32;
            // The handler ignores the request and captures this, so the object must stay in place
            // for as long as the server runs.
            m_http = new HttpServer(config, [this](const QByteArray&, const HttpPeer&) { return m_answer; });
            m_http->listen();
        }, Qt::BlockingQueuedConnection);
    }
    ~InProcessServer()
    {
        // The server is deleted in its own thread while that thread's event loop still runs; after
        // quit() the blocking call would wait forever. wait() then lets the members be destroyed
        // with no thread left using them.
        QMetaObject::invokeMethod(&m_anchor, [this] { delete m_http; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/rpc").arg(m_http->serverPort())); }
    qsizetype answerSize() const { return m_answer.size(); }

private:
    QByteArray m_answer;
    QThread m_thread;
    // Does nothing but live in m_thread, so that invokeMethod has a receiver there.
    QObject m_anchor;
    HttpServer* m_http = nullptr;
};

// The transport alone with a large answer (the course records' packet is about 20 MiB).
void BM_HttpTransferOnly(benchmark::State& state)
{
    // The argument is in MiB: 20 gives a body of 20 * 1024 * 1024 = 20,971,520 bytes.
    InProcessServer srv(QByteArray(qsizetype(state.range(0)) * 1024 * 1024, '\x5a'));
    HttpTransport transport(srv.url());
    transport.setTimeout(600000);
    for (auto _ : state) {
        // The request's content does not matter, since the handler returns the same body for any
        // of them.
        if (transport.roundTrip(QByteArrayLiteral("\xa0")).size() != srv.answerSize()) {
            state.SkipWithError("short answer");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * srv.answerSize());
}

std::unique_ptr<InProcessServer> g_smallServer; // made by main()

// Small requests on kept-alive connections, one client per thread: what the transport
// adds to every call.
void BM_HttpSmallRoundTrip(benchmark::State& state)
{
    {
        // Made once per thread and before the loop, so connection setup is not repeated with each
        // request.
        HttpTransport transport(g_smallServer->url());
        for (auto _ : state) {
            // 200 is the size of the body that main() gives g_smallServer; change both together.
            if (transport.roundTrip(QByteArray(300, '\x02')).size() != 200) {
                state.SkipWithError("short answer");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The encoded answer of the course records' packet, the body the HTTP open carries.
void BM_EncodePacketAnswer(benchmark::State& state)
{
    // The packet is fetched once from the SQLite server, and the loop then times encodeResponse
    // alone, without network or database.
    std::string error;
    BenchServerProcess* srv = server(Engine::Sqlite, &error);
    if (!srv)
        return state.SkipWithError(error.c_str());
    WireResponse rs;
    rs.kind = WireKind::GetData;
    try {
        auto client = loggedInClient(srv->url());
        DataRequest rq;
        rq.provider = kProvider;
        rq.commandText = kSelectAll;
        rs.packet = client->getData(rq);
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray body = encodeResponse(rs);
        bytes = body.size();
        // Keeps the encoded bytes observable, so the compiler cannot discard the work.
        benchmark::DoNotOptimize(body.constData());
    }
    state.counters["answer_MiB"] = double(bytes) / (1024.0 * 1024.0);
}

// Per-thread state of the apply benchmark: a client of its own and the row it changes.
struct ApplyClient {
    std::shared_ptr<RemoteAppServer> client;
    // Built once and reused; between applies only the note and the old values change.
    ApplyRequest request;
    int noteColumn = -1;
};

// Runs in each benchmark thread with its own login and its own row, and sends one modified row per
// iteration. Setup happens before the timed loop.
void BM_ApplyOneRow(benchmark::State& state)
{
    std::string error;
    BenchServerProcess* srv = server(Engine::Pg, &error);
    if (!srv)
        return state.SkipWithError(error.c_str());
    ApplyClient ac;
    try {
        // The thread index selects the user, so the thread count must not exceed the kApplyClients
        // users that prepare() added.
        ac.client = loggedInClient(srv->url(), BenchUsers::code(state.thread_index()));
        // Each client changes a row of its own, so the figure measures the server, not
        // row locks.
        DataRequest rq;
        rq.provider = kProvider;
        // A fixed order gives each thread the same list, so picking the row at the thread's index
        // yields a different row for each: thread 0 takes the first, thread 31 the 32nd.
        rq.commandText = kSelectAll + QStringLiteral(" ORDER BY COD_EMPR, RMT_ZELC, COD_EMPL");
        // More than the 32 rows that the largest run needs, yet far from loading the whole table.
        rq.maxRows = 64;
        const DataPacket packet = ac.client->getData(rq);
        const int row = state.thread_index();
        if (row >= packet.rows.rowCount())
            return state.SkipWithError("not enough rows");
        ac.request.provider = kProvider;
        ac.request.commandText = kSelectAll;
        ac.request.maxErrors = 0;
        ac.request.delta.fields = packet.fields();
        ac.noteColumn = indexOfField(packet.fields(), u"OBS_ERVA");
        DeltaRow change;
        change.kind = UpdateKind::Modify;
        // The complete row as read, the starting point for the old values that go with each
        // change.
        change.oldValues = packet.rows.rowValues(row);
        // One invalid variant per field; the loop fills in only the note, at the same index as in
        // the field list.
        change.newValues = QVariantList(packet.fields().size());
        ac.request.delta.rows = {change};
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }

    qint64 n = 0;
    for (auto _ : state) {
        DeltaRow& change = ac.request.delta.rows[0];
        // The counter makes each text differ from the one before, as in "bench 3/17", so an apply
        // has a real change to write.
        const QString note = QStringLiteral("bench %1/%2").arg(state.thread_index()).arg(++n);
        change.newValues[ac.noteColumn] = note;
        try {
            const ApplyResult r = ac.client->applyUpdates(ac.request);
            // A call that returns normally can still have refused the row, so the result is
            // checked as well as the exception.
            if (r.errorCount != 0 || r.rows.isEmpty() || !r.rows[0].applied) {
                state.SkipWithError(("apply failed: " + (r.rows.isEmpty() ? QString() : r.rows[0].errorMessage)).toStdString().c_str());
                break;
            }
            // The next apply must describe the row as it is now stored, or its old values would no
            // longer match. If the server returns no stored values, the previous ones are kept and
            // only the note is brought up to date.
            change.oldValues = r.rows[0].storedValues.isEmpty() ? change.oldValues : r.rows[0].storedValues;
            change.oldValues[ac.noteColumn] = note;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// One apply of many inserted course records, SQLite beside PostgreSQL.
void BM_ApplyInserts(benchmark::State& state, Engine engine)
{
    std::string error;
    BenchServerProcess* srv = server(engine, &error);
    if (!srv)
        return state.SkipWithError(error.c_str());
    // The registrations below use manual time, so this helper has to report the duration of each
    // iteration itself.
    benchApplyInserts(state, srv->url(), engine == Engine::Pg);
    state.counters["server_VmHWM_MiB"] = double(srv->peakResidentKiB()) / 1024.0;
}

} // namespace

// Real time is used because most of the work happens in another process, which the CPU time of
// this one would not show. The fixed iteration count keeps these slow runs short.
BENCHMARK(BM_Sqlite3Cli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_QtSqlLoop, sqlite, Engine::Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_HttpOpen, sqlite, Engine::Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_HttpOpen, sqlite_noscope, Engine::Sqlite, Scope::Off)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PsqlCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_QtSqlLoop, pg, Engine::Pg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_HttpOpen, pg, Engine::Pg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_HttpOpen, pg_noscope, Engine::Pg, Scope::Off)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_HttpTransferOnly)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// The same round trip with 1, 8 and 32 threads shows how the transport behaves as clients are
// added.
BENCHMARK(BM_HttpSmallRoundTrip)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EncodePacketAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The highest thread count is tied to kApplyClients, because each thread needs a user of its own.
BENCHMARK(BM_ApplyOneRow)->Threads(1)->Threads(8)->Threads(kApplyClients)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_ApplyInserts, sqlite, Engine::Sqlite)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// A single iteration at the largest size, against three for the smaller ones, to limit the length
// of the run.
BENCHMARK_CAPTURE(BM_ApplyInserts, sqlite, Engine::Sqlite)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyInserts, pg, Engine::Pg)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyInserts, pg, Engine::Pg)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Has to exist before the processes, threads and database connections below, which rely on it.
    QCoreApplication app(argc, argv);
    // Takes the library's own options out of argv; whatever remains is unknown, and the program
    // stops before it starts any server.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_smallServer = std::make_unique<InProcessServer>(QByteArray(200, '\x01'));
    // Starts four servers, each engine with and without scope, even if a filter selects few
    // benchmarks. A failed start does not stop the run.
    for (Engine engine : {Engine::Sqlite, Engine::Pg})
        for (Scope scope : {Scope::On, Scope::Off})
            startServer(engine, scope);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ends the server processes while the application object still exists; left to the destruction
    // of globals, that would happen after main() has returned.
    g_servers.clear();
    // For the same reason the in-process server and its thread end here.
    g_smallServer.reset();
    return 0;
}

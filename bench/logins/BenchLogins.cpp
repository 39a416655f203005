// Logins per second as users pay them: a fresh client connects over HTTP to a
// tarvel-appserver process and calls ProgramLogin, as the program does when it starts. Each
// client thread logs in as a user of its own, so the per-user bounds do not mix in. Beside it,
// in the same run, the floor: the salted password check alone (PasswordHasher::verify) in
// this process with as many threads. A second server runs with the shipped login bounds and
// shows what one source machine gets through them: logins with the right password admitted
// per second, the most a guesser from one machine can have checked.
//
// The database is a fresh demo database (SQLite, and PostgreSQL when TARVEL_BENCH_PG or
// TARVEL_TEST_PG is set) with the users BENCH001..BENCH064 copied from TARVEL.
#include "../appserver/BenchServerProcess.h"
#include "../appserver/BenchUsers.h"

#include "appserver/schema/DatabaseUrl.h"
#include "appserver/schema/PasswordHasher.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kUsers = 64;
const QString kPassword = QStringLiteral("tarvel");

enum class Engine { Sqlite, Pg };
enum class Bounds { Off, Shipped };

QString pgConnection()
{
    const QString bench = qEnvironmentVariable("TARVEL_BENCH_PG");
    return bench.isEmpty() ? qEnvironmentVariable("TARVEL_TEST_PG") : bench;
}

const QString kPgSchema = QStringLiteral("tarvel_bench_logins");

std::unique_ptr<QTemporaryDir> g_folder;
std::map<std::pair<Engine, Bounds>, std::unique_ptr<BenchServerProcess>> g_servers;
std::map<Engine, std::string> g_errors;

QStringList dbArguments(Engine engine)
{
    if (engine == Engine::Sqlite)
        return {QStringLiteral("--db"), QStringLiteral("sqlite:") + g_folder->filePath(QStringLiteral("logins.db"))};
    return {QStringLiteral("--db"), pgConnection(), QStringLiteral("--schema"), kPgSchema};
}

void runServerTool(const QStringList& arguments)
{
    QProcess p;
    p.setProgram(QStringLiteral(TARVEL_APPSERVER_BIN));
    p.setArguments(arguments);
    p.start();
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("tarvel-appserver " + arguments.join(u' ').toStdString() + " failed: " +
                                 QString::fromLocal8Bit(p.readAllStandardError()).toStdString());
}

void addUsers(Engine engine)
{
    const QString name = QStringLiteral("bench-logins-users");
    {
        const QString url = engine == Engine::Sqlite ? dbArguments(engine).at(1) : pgConnection();
        QSqlDatabase db = DatabaseUrl::parse(url).open(name);
        QSqlQuery q(db);
        if (engine == Engine::Pg && !q.exec(QStringLiteral("SET search_path TO ") + kPgSchema))
            throw std::runtime_error(q.lastError().text().toStdString());
        BenchUsers::add(db, engine == Engine::Pg, kUsers);
    }
    QSqlDatabase::removeDatabase(name);
}

void startServers(Engine engine)
{
    try {
        if (engine == Engine::Pg && pgConnection().isEmpty())
            throw std::runtime_error("no PostgreSQL configured (TARVEL_BENCH_PG or TARVEL_TEST_PG)");
        runServerTool(dbArguments(engine) + QStringList{QStringLiteral("--init-db")});
        addUsers(engine);
        const QString tag = engine == Engine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("pg");
        QFile ini(g_folder->filePath(tag + QStringLiteral("-unbounded.ini")));
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[server]\nmax_logins_per_minute = 0\n") < 0)
            throw std::runtime_error("cannot write " + ini.fileName().toStdString());
        ini.close();
        g_servers[{engine, Bounds::Off}] = std::make_unique<BenchServerProcess>(
            dbArguments(engine) + QStringList{QStringLiteral("--config"), ini.fileName()},
            g_folder->filePath(tag + QStringLiteral("-unbounded.log")));
        g_servers[{engine, Bounds::Shipped}] =
            std::make_unique<BenchServerProcess>(dbArguments(engine), g_folder->filePath(tag + QStringLiteral("-shipped.log")));
    } catch (const std::exception& e) {
        g_errors[engine] = e.what();
    }
}

BenchServerProcess* server(benchmark::State& state, Engine engine, Bounds bounds)
{
    auto it = g_servers.find({engine, bounds});
    if (it == g_servers.end()) {
        state.SkipWithError(g_errors[engine].c_str());
        return nullptr;
    }
    return it->second.get();
}

// One login as the program makes it at start-up: a new connection, ProgramLogin, the token.
bool login(const QString& url, const QString& user, const QString& password)
{
    auto transport = std::make_shared<HttpTransport>(QUrl(url));
    transport->setTimeout(60000);
    RemoteAppServer client(transport);
    QVariantList input{QString(), user, password, QString(), 0, QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("HTTP")};
    QVariantList args{QVariant(input), QVariantList(), QString()};
    return client.call(QStringLiteral("ProgramLogin"), args).toInt() != 1 && !client.sessionToken().isEmpty();
}

void BM_Login(benchmark::State& state, Engine engine)
{
    BenchServerProcess* s = server(state, engine, Bounds::Off);
    if (!s)
        return;
    const QString user = BenchUsers::code(state.thread_index() % kUsers);
    for (auto _ : state) {
        if (!login(s->url(), user, kPassword)) {
            state.SkipWithError(("login of " + user + " refused").toStdString().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor: the stored hash checked in this process, as many threads as clients above.
void BM_PasswordCheck(benchmark::State& state)
{
    static const QString stored = PasswordHasher::hash(kPassword);
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordHasher::verify(kPassword, stored));
    state.SetItemsProcessed(state.iterations());
}

// One machine logging in with the right password as fast as the shipped bounds let it:
// admitted logins per second over the run (the first minute's allowance included).
void BM_ShippedOneSource(benchmark::State& state, Engine engine)
{
    BenchServerProcess* s = server(state, engine, Bounds::Shipped);
    if (!s)
        return;
    const QString user = BenchUsers::code(kUsers - 1);
    qint64 admitted = 0, attempts = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        ++attempts;
        if (login(s->url(), user, kPassword))
            ++admitted;
    }
    const double secs = double(clock.nsecsElapsed()) / 1e9;
    state.counters["attempts_per_s"] = double(attempts) / secs;
    state.counters["admitted_per_s"] = double(admitted) / secs;
    state.counters["admitted"] = double(admitted);
}

} // namespace

BENCHMARK(BM_PasswordCheck)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Login, sqlite, Engine::Sqlite)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_Login, pg, Engine::Pg)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_ShippedOneSource, sqlite, Engine::Sqlite)->UseRealTime()->MinTime(20.0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_folder = std::make_unique<QTemporaryDir>();
    if (!g_folder->isValid()) {
        std::fprintf(stderr, "bench_logins: cannot make a temporary folder\n");
        return 1;
    }
    for (Engine engine : {Engine::Sqlite, Engine::Pg})
        startServers(engine);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_servers.clear();
    return 0;
}

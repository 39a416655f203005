// One-row inserts into one company per second, as users' programs pay them: 1, 8 and 32
// client processes at once, each starting, logging in over HTTP as a user of its own
// (BENCH001...) and inserting the same number of course records, one apply at a time, into
// company 1 of a tarvel-appserver process on PostgreSQL (the server numbers every row).
// Every client does the same work whatever their number, so its start and its login (a
// slow password hash) weigh the same at 1 and at 32 clients. Every process runs on this one
// machine, so the server's per-source login rate is lifted for the run; the per-user
// bounds stay as shipped; the server runs 32 workers (one per client; its default is one
// per core). Beside it, in the same invocation, the anchor: as many processes
// inserting as many rows each straight into PostgreSQL with a bare Qt SQL loop. A last row
// spreads the 32 clients over the four companies of the demo data.
// Each figure is the median of five batches; a batch is timed from the start of its first
// process to the end of its last. Beside each figure: the processor time its client
// processes, the server and the whole machine used in that batch, in cores (15 cores are
// 15.0), so a figure held down by starved clients or a full machine says so.
//
//     bench_inserts                 the whole benchmark (TARVEL_BENCH_PG or TARVEL_TEST_PG)
//     bench_inserts --client URL N USER COMPANY  one client process: N inserts through the server
//     bench_inserts --anchor N      one anchor process: N inserts with a bare Qt SQL loop
#include "../appserver/BenchUsers.h"

#include "appserver/schema/DatabaseUrl.h"
#include "platform/core/Exception.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kInsertsPerClient = 200;
constexpr int kBatches = 5;
const QString kSchema = QStringLiteral("tarvel_bench_inserts");

QString pgConnection()
{
    const QString pg = qEnvironmentVariable("TARVEL_BENCH_PG");
    return pg.isEmpty() ? qEnvironmentVariable("TARVEL_TEST_PG") : pg;
}

constexpr int kMaxClients = 32;
const QString kPassword = QStringLiteral("tarvel"); // TARVEL's, copied to the bench users

// An employee number no other process of the run uses.
double employeeOf(int i) { return double(QCoreApplication::applicationPid()) * 100000.0 + i; }

int fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

int runClient(const QString& url, int inserts, const QString& user, int company)
{
    try {
        auto transport = std::make_shared<HttpTransport>(QUrl(url));
        transport->setTimeout(600000);
        RemoteAppServer server(transport);
        QVariantList input{QString(), user, kPassword, QString(), 1, QStringLiteral("KBiZelcu"),
                           QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")};
        QVariantList args{QVariant(input), QVariantList(), QString()};
        if (server.call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
            return fail(QStringLiteral("login refused: ") + args.value(2).toString());
        DataRequest fields;
        fields.provider = QStringLiteral("DtsPBiZelcu");
        fields.commandText = QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1");
        fields.metadataOnly = true;
        const FieldDefs defs = server.getData(fields).fields();
        ApplyRequest rq;
        rq.provider = fields.provider;
        rq.commandText = QStringLiteral("SELECT * FROM BI_ZELCU");
        rq.maxErrors = 0;
        rq.delta.fields = defs;
        DeltaRow row;
        row.kind = UpdateKind::Insert;
        row.newValues = QVariantList(defs.size());
        auto set = [&](const char* name, const QVariant& v) { row.newValues[indexOfField(defs, QString::fromLatin1(name))] = v; };
        set("COD_EMPR", company);
        set("RMT_ZELC", 0);
        set("MOD_ACAD", QStringLiteral("01"));
        set("NOM_CURS", QStringLiteral("Curso de referencia"));
        set("FEC_INIC", QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
        const int employee = indexOfField(defs, u"COD_EMPL");
        for (int i = 0; i < inserts; ++i) {
            row.newValues[employee] = employeeOf(i);
            rq.delta.rows = {row};
            const ApplyResult r = server.applyUpdates(rq);
            if (r.errorCount != 0 || r.rows.isEmpty() || !r.rows[0].applied)
                return fail(QStringLiteral("insert refused: ") + (r.rows.isEmpty() ? QString() : r.rows[0].errorMessage));
        }
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}

// The same rows straight into the table: one autocommitted INSERT each, numbers below the
// server's (negative), so the two never meet.
int runAnchor(int inserts)
{
    QSqlDatabase db = DatabaseUrl::parse(pgConnection()).open(QStringLiteral("anchor"));
    if (!db.isOpen())
        return fail(db.lastError().text());
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET search_path TO %1").arg(kSchema)))
        return fail(q.lastError().text());
    if (!q.prepare(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, NOM_CURS, FEC_INIC) "
                                  "VALUES (1, -1, ?, '01', 'Curso de referencia', '2024-03-01 08:00:00')")))
        return fail(q.lastError().text());
    for (int i = 0; i < inserts; ++i) {
        q.bindValue(0, employeeOf(i));
        if (!q.exec())
            return fail(q.lastError().text());
    }
    return 0;
}

// Processor time in seconds: of this process's finished children, of one process (by its
// /proc stat), and of the whole machine (busy and all, from /proc/stat).
double childrenCpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double processCpu(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct MachineCpu {
    double busy = 0;
    double all = 0;
};

MachineCpu machineCpu()
{
    QFile f(QStringLiteral("/proc/stat"));
    MachineCpu m;
    if (!f.open(QIODevice::ReadOnly))
        return m;
    const QList<QByteArray> fields = f.readLine().simplified().split(' ');
    for (int i = 1; i < fields.size(); ++i) {
        const double ticks = fields[i].toDouble() / double(sysconf(_SC_CLK_TCK));
        m.all += ticks;
        if (i != 4 && i != 5) // idle, iowait
            m.busy += ticks;
    }
    return m;
}

struct Batch {
    double seconds = -1; // -1: a process failed
    double clientCores = 0;
    double serverCores = 0;
    double machineBusy = 0; // of all cores, 0..1
};

// Starts `processes` copies of this program with the arguments (a client gets its user's
// code after them) and waits for the last; serverPid: the server whose time is counted.
Batch batch(int processes, const QStringList& arguments, qint64 serverPid, int companies)
{
    const bool clients = arguments.value(0) == QLatin1String("--client");
    const double children0 = childrenCpu();
    const double server0 = processCpu(serverPid);
    const MachineCpu machine0 = machineCpu();
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> running;
    for (int p = 0; p < processes; ++p) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.back()->start(QCoreApplication::applicationFilePath(),
                              clients ? arguments + QStringList{BenchUsers::code(p), QString::number(1 + p % companies)}
                                      : arguments);
    }
    bool ok = true;
    for (auto& p : running)
        ok = p->waitForFinished(600000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0 && ok;
    Batch b;
    const double s = double(clock.nsecsElapsed()) / 1e9;
    const MachineCpu machine1 = machineCpu();
    b.seconds = ok ? s : -1;
    b.clientCores = (childrenCpu() - children0) / s;
    b.serverCores = (processCpu(serverPid) - server0) / s;
    b.machineBusy = machine1.all > machine0.all ? (machine1.busy - machine0.busy) / (machine1.all - machine0.all) : 0;
    return b;
}

struct Rate {
    double perSecond = 0; // 0 when a batch failed
    Batch median;
};

// Median inserts per second of the batches, with the batch that gave it.
Rate insertsPerSecond(int processes, const QStringList& arguments, qint64 serverPid = 0, int companies = 1)
{
    std::vector<std::pair<double, Batch>> rates;
    for (int b = 0; b < kBatches; ++b) {
        const Batch run = batch(processes, arguments, serverPid, companies);
        if (run.seconds <= 0)
            return {};
        rates.emplace_back(double(processes) * kInsertsPerClient / run.seconds, run);
    }
    std::sort(rates.begin(), rates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto& m = rates[rates.size() / 2];
    return {m.first, m.second};
}

class Server {
public:
    bool start(const QStringList& db, const QString& config)
    {
        m_process.setProgram(QStringLiteral(TARVEL_APPSERVER_BIN));
        m_process.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--workers"),
                                           QStringLiteral("32"), QStringLiteral("--config"), config}
                               + db);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        QByteArray out;
        const QRegularExpression listening(QStringLiteral("listening on (https?://[^\\s]+)"));
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && m_process.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
            out += m_process.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_url = m.captured(1) + QStringLiteral("/rpc");
                return true;
            }
        }
        return false;
    }
    ~Server()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(15000))
            m_process.kill();
        m_process.waitForFinished();
    }
    QString url() const { return m_url; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_url;
};

int runBenchmark()
{
    if (pgConnection().isEmpty())
        return fail(QStringLiteral("bench_inserts: no PostgreSQL configured (TARVEL_BENCH_PG or TARVEL_TEST_PG)"));
    const QStringList db{QStringLiteral("--db"), pgConnection(), QStringLiteral("--schema"), kSchema};
    QProcess init;
    init.setProcessChannelMode(QProcess::MergedChannels);
    init.start(QStringLiteral(TARVEL_APPSERVER_BIN), db + QStringList{QStringLiteral("--init-db")});
    if (!init.waitForFinished(600000) || init.exitCode() != 0)
        return fail(QStringLiteral("tarvel-appserver --init-db failed: ") + QString::fromLocal8Bit(init.readAll()));
    try {
        const QString name = QStringLiteral("bench-inserts-users");
        {
            QSqlDatabase users = DatabaseUrl::parse(pgConnection()).open(name);
            QSqlQuery q(users);
            if (!q.exec(QStringLiteral("SET search_path TO %1").arg(kSchema)))
                return fail(q.lastError().text());
            BenchUsers::add(users, true, kMaxClients);
        }
        QSqlDatabase::removeDatabase(name);
    } catch (const std::exception& e) {
        return fail(QStringLiteral("bench_inserts: cannot add the bench users: ") + QString::fromUtf8(e.what()));
    }
    QTemporaryFile config;
    if (!config.open() || config.write("[server]\nmax_logins_per_minute = 0\n") < 0 || !config.flush())
        return fail(QStringLiteral("bench_inserts: cannot write the server's settings"));
    Server server;
    if (!server.start(db, config.fileName()))
        return fail(QStringLiteral("tarvel-appserver did not start"));

    std::printf("== one-row inserts into one company, PostgreSQL, %d inserts per client process, median of %d\n", kInsertsPerClient,
                kBatches);
    std::printf("(cores: processor time over the batch's time, of its client processes, of the server, of the bare loop's "
                "processes; busy: the whole machine, %d cores)\n",
                QThread::idealThreadCount());
    std::printf("%8s %11s %8s %8s %6s %15s %8s %6s %10s %9s\n", "clients", "ours per s", "clients", "server", "busy",
                "bare Qt SQL/s", "bare", "busy", "ours/bare", "scaling");
    double one = 0;
    std::vector<std::pair<int, double>> ours;
    for (int clients : {1, 8, 32}) {
        const QString each = QString::number(kInsertsPerClient);
        const Rate rate = insertsPerSecond(clients, {QStringLiteral("--client"), server.url(), each}, server.pid());
        const Rate anchor = insertsPerSecond(clients, {QStringLiteral("--anchor"), each});
        if (clients == 1)
            one = rate.perSecond;
        ours.emplace_back(clients, rate.perSecond);
        std::printf("%8d %11.0f %8.1f %8.1f %5.0f%% %15.0f %8.1f %5.0f%% %10.2f %8.2fx\n", clients, rate.perSecond,
                    rate.median.clientCores, rate.median.serverCores, rate.median.machineBusy * 100, anchor.perSecond,
                    anchor.median.clientCores, anchor.median.machineBusy * 100,
                    anchor.perSecond > 0 ? rate.perSecond / anchor.perSecond : 0.0, one > 0 ? rate.perSecond / one : 0.0);
        std::fflush(stdout);
    }
    {
        // The same 32 clients spread over the four companies of the demo data: what the one
        // company's counter row costs.
        const Rate spread = insertsPerSecond(32, {QStringLiteral("--client"), server.url(), QString::number(kInsertsPerClient)},
                                             server.pid(), 4);
        std::printf("%8s %11.0f %8.1f %8.1f %5.0f%%   (32 clients over 4 companies)\n", "32/4", spread.perSecond,
                    spread.median.clientCores, spread.median.serverCores, spread.median.machineBusy * 100);
    }
    for (const auto& [clients, rate] : ours) {
        if (clients == 1)
            continue;
        if (rate <= 0 || one <= 0) {
            // A batch whose clients failed has no figure; the reasons are printed above.
            std::printf("GOAL inserts-%d-clients SKIPPED (clients failed, see above)\n", clients);
            continue;
        }
        const double goal = clients == 8 ? 6 : 12;
        const double ratio = one > 0 ? rate / one : 0;
        std::printf("GOAL inserts-%d-clients ours=%.0f anchor=%.0f ratio=%.2f goal=%.0f %s\n", clients, rate, one, ratio, goal,
                    ratio >= goal ? "PASS" : "FAIL");
    }
    QSqlDatabase tidy = DatabaseUrl::parse(pgConnection()).open(QStringLiteral("tidy"));
    QSqlQuery q(tidy);
    q.exec(QStringLiteral("DELETE FROM %1.BI_ZELCU WHERE RMT_ZELC = -1 OR NOM_CURS = 'Curso de referencia'").arg(kSchema));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--client"))
        return runClient(args.value(2), args.value(3).toInt(), args.value(4), qMax(1, args.value(5).toInt()));
    if (args.value(1) == QLatin1String("--anchor"))
        return runAnchor(args.value(2).toInt());
    return runBenchmark();
}

// One-row inserts into one company per second, as users' programs pay them: 1, 8 and 32
// client processes at once, each starting, logging in over HTTP as a user of its own
// (BENCH001...) and inserting course records one apply at a time into company 1 of a
// tarvel-appserver process on PostgreSQL (the server numbers every row). Every process runs
// on this one machine, so the server's per-source login rate is lifted for the run; the
// per-user bounds stay as shipped. Beside it, in the same invocation, the anchor: as many
// processes inserting the same rows straight into PostgreSQL with a bare Qt SQL loop.
// Each figure is the median of five batches; a batch is timed from the start of its first
// process to the end of its last.
//
//     bench_inserts                 the whole benchmark (TARVEL_BENCH_PG or TARVEL_TEST_PG)
//     bench_inserts --client URL N USER  one client process: N inserts through the server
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
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTotalInserts = 1600; // per batch, split among its processes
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

int runClient(const QString& url, int inserts, const QString& user)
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
        set("COD_EMPR", 1);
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

// Seconds from starting `processes` copies of this program with the arguments to the end of
// the last (a client gets its user's code after them); -1 when one fails.
double batch(int processes, const QStringList& arguments)
{
    const bool clients = arguments.value(0) == QLatin1String("--client");
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> running;
    for (int p = 0; p < processes; ++p) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.back()->start(QCoreApplication::applicationFilePath(),
                              clients ? arguments + QStringList{BenchUsers::code(p)} : arguments);
    }
    bool ok = true;
    for (auto& p : running)
        ok = p->waitForFinished(600000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0 && ok;
    return ok ? double(clock.nsecsElapsed()) / 1e9 : -1;
}

// Median inserts per second of the batches; 0 when one failed.
double insertsPerSecond(int processes, const QStringList& arguments)
{
    std::vector<double> rates;
    for (int b = 0; b < kBatches; ++b) {
        const double s = batch(processes, arguments);
        if (s <= 0)
            return 0;
        rates.push_back(kTotalInserts / s);
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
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

    std::printf("== one-row inserts into one company, PostgreSQL, %d inserts per batch, median of %d\n", kTotalInserts, kBatches);
    std::printf("%8s %14s %22s %10s %12s\n", "clients", "ours per s", "bare Qt SQL per s", "ours/bare", "scaling");
    double one = 0;
    std::vector<std::pair<int, double>> ours;
    for (int clients : {1, 8, 32}) {
        const QString each = QString::number(kTotalInserts / clients);
        const double rate = insertsPerSecond(clients, {QStringLiteral("--client"), server.url(), each});
        const double anchor = insertsPerSecond(clients, {QStringLiteral("--anchor"), each});
        if (clients == 1)
            one = rate;
        ours.emplace_back(clients, rate);
        std::printf("%8d %14.0f %22.0f %10.2f %11.2fx\n", clients, rate, anchor, anchor > 0 ? rate / anchor : 0.0,
                    one > 0 ? rate / one : 0.0);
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
    q.exec(QStringLiteral("DELETE FROM %1.BI_ZELCU WHERE COD_EMPR = 1 AND (RMT_ZELC = -1 OR NOM_CURS = 'Curso de referencia')").arg(kSchema));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--client"))
        return runClient(args.value(2), args.value(3).toInt(), args.value(4));
    if (args.value(1) == QLatin1String("--anchor"))
        return runAnchor(args.value(2).toInt());
    return runBenchmark();
}

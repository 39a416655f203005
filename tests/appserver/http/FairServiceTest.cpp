// tarvel-appserver as a whole process against a hostile client speaking the wire protocol
// from a second machine (127.0.0.2) while another user is served from 127.0.0.1: the
// per-source connection cap, slow bodies, one user's runaway statements, the answer byte
// cap, login lockout without an oracle, sessions ended by a block or a new password, and
// SIGTERM within its grace period. On SQLite and, when configured, PostgreSQL.
#include "AppServerProcess.h"
#include "TestClient.h"
#include "support/TempDir.h"

#include "appserver/schema/DatabaseUrl.h"
#include "platform/core/Exception.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"
#include "platform/remote/WireMessages.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Parameter of the whole suite: it decides where Server puts its database and which SQL dialect a
// test writes its statements in.
enum class Engine { Sqlite, Postgres };

const QHostAddress kHostile(QStringLiteral("127.0.0.2"));
// Each test on a schema of its own: they block users, change passwords and lock sources out,
// which would end or refuse the sessions of a test running beside them.
QString testSchema()
{
    // There is no current test outside a running one, hence the fallback name. Within the suite
    // the name carries the engine as a suffix, such as "SomeTest/PostgreSQL".
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString::fromLatin1(t ? t->name() : "none").toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
    // The prefix has 12 characters and the cut leaves at most 36, so a schema name stays within
    // 48, below PostgreSQL's limit of 63 bytes. GuessesLockOutTheirSourceOnlyAndTellNothing
    // becomes tarvel_fair_guesseslockouttheirsourceonlyandtell. Two tests must therefore differ
    // within their first 36 characters, or they would share a schema and drop each other's data.
    return QStringLiteral("tarvel_fair_%1").arg(name.left(36));
}

// The database URL for the PostgreSQL runs; empty when the variable is unset, which SetUp() turns
// into a skip.
QString pg()
{
    return qEnvironmentVariable("TARVEL_TEST_PG");
}

// The input list of ProgramLogin is positional: user at index 1, password at index 2. The lockout
// test reads index 2 of the list that comes back, so a change of order here has to be followed
// there.
QVariantList loginInput(const QString& user, const QString& password)
{
    return {QString(), user, password, QString(), 0, QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")};
}

// A server process with its settings file; on PostgreSQL over one schema initialised once.
class Server {
public:
    // Writes the settings file and then creates the process on it; a test still has to call
    // start() before using url(), port() or client().
    Server(Engine engine, const QByteArray& serverKeys, const QByteArray& httpKeys = {})
    {
        // Port 0 lets the system pick a free port, so servers of tests running side by side do not
        // collide. The real port is known only from the process, through url().
        QByteArray ini = "[server]\nlisten = 127.0.0.1:0\n";
        if (engine == Engine::Sqlite) {
            m_database = QStringLiteral("sqlite:") + m_dir.file(QStringLiteral("t.db"));
            ini += "database = " + m_database.toUtf8() + "\n";
        } else {
            m_database = pg();
            ini += "database = " + m_database.toUtf8() + "\nschema = " + testSchema().toUtf8() + "\n";
            // The schema has to exist before the process below is created. A failed ASSERT in
            // there ends only that function, not this constructor, so the test notices it at the
            // latest through its own checks.
            initPostgresOnce();
        }
        // Order matters in an ini file: serverKeys must come before the [http] header to belong to
        // [server], and httpKeys after it.
        ini += serverKeys + "\n[http]\n" + httpKeys + "\n";
        m_ini = m_dir.file(QStringLiteral("appserver.ini"));
        QFile f(m_ini);
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
        // Closing flushes the settings to disk before the process that reads them is created.
        f.close();
        m_process = std::make_unique<AppServerProcess>(QStringList{QStringLiteral("--config"), m_ini});
    }

    bool start() { return m_process->waitListening(); }
    // A new process over the same database and settings.
    bool restart()
    {
        // The new process object is built before the assignment lets go of the old one, so the old
        // process should have exited already, as in the SIGTERM test. With port 0 the new process
        // may listen elsewhere: clients made before the restart keep the old URL and have to be
        // made again.
        m_process = std::make_unique<AppServerProcess>(QStringList{QStringLiteral("--config"), m_ini});
        return start();
    }
    AppServerProcess& process() { return *m_process; }
    QString url() const { return m_process->url(); }
    quint16 port() const { return quint16(QUrl(url()).port()); }

    // tarvel-appserver --config ... with further arguments and, when given, standard input.
    int admin(const QStringList& arguments, const QByteArray& input = {}, QByteArray* output = nullptr)
    {
        QProcess p;
        p.setProgram(QStringLiteral(TARVEL_APPSERVER_BIN));
        p.setArguments(QStringList{QStringLiteral("--config"), m_ini} + arguments);
        // Error output is merged in, so that a failed command's message reaches the caller's
        // assertion text.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start();
        p.write(input);
        // End of input, sent after what was written above, so a command that reads a password from
        // standard input does not wait for more.
        p.closeWriteChannel();
        // A command still running after a minute gives -1 and leaves output untouched.
        if (!p.waitForFinished(60000))
            return -1;
        if (output)
            *output = p.readAll();
        // A crash also gives -1, which no normal exit code of a Unix process (0 to 255) can be
        // mistaken for.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Each call makes a transport and a client of their own, so two clients never share a session
    // unless a test copies the token from one to the other.
    std::shared_ptr<RemoteAppServer> client() const
    {
        return std::make_shared<RemoteAppServer>(std::make_shared<HttpTransport>(QUrl(url())));
    }

private:
    static void initPostgresOnce()
    {
        static bool done = false;
        if (done)
            return;
        {
            // What an earlier run left there (lockouts, changed passwords) goes first.
            const DatabaseUrl url = DatabaseUrl::parse(pg());
            // The inner block exists for Qt's sake: every QSqlDatabase and QSqlQuery on the
            // connection must be gone before removeDatabase() is called, or Qt warns that the
            // connection is still in use and its queries stop working.
            QSqlDatabase admin = url.open(QStringLiteral("fair-admin"));
            QSqlQuery drop(admin);
            ASSERT_TRUE(drop.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(testSchema())))
                << drop.lastError().text().toStdString();
            drop.finish();
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fair-admin"));
        QByteArray output;
        // The schema is created by the server binary itself, so the tests start from the same
        // initial data as a real installation made with --init-db.
        const int rc = AppServerProcess::run({QStringLiteral("--db"), pg(), QStringLiteral("--schema"), testSchema(),
                                              QStringLiteral("--init-db")},
                                             &output);
        ASSERT_EQ(rc, 0) << output.constData();
        done = true;
    }

    // Declared first and so destroyed last: the process object is gone before the directory that
    // holds its settings and SQLite file.
    TempDir m_dir;
    QString m_database;
    QString m_ini;
    std::unique_ptr<AppServerProcess> m_process;
};

// Returns the result of ProgramLogin, where the tests take 0 as logged in and 1 as refused. After
// a success the client holds the session token, which later calls use. With args the caller gets
// the argument list as it stands after the call.
int login(RemoteAppServer& server, const QString& user, const QString& password, QVariantList* args = nullptr)
{
    // The login input is one argument, a list inside the argument list; the other two are places
    // for outputs.
    QVariantList a{QVariant(loginInput(user, password)), QVariantList(), QString()};
    const int rc = server.call(QStringLiteral("ProgramLogin"), a).toInt();
    if (args)
        *args = a;
    return rc;
}

// Errors from the server arrive as exceptions, and each test decides which ones it expects. One
// that is not caught fails the test.
DataPacket read(RemoteAppServer& server, const QString& sql)
{
    DataRequest rq;
    rq.provider = QStringLiteral("DtsPTemporal");
    rq.commandText = sql;
    return server.getData(rq);
}

// The suite's cheap sign of life: the initial data has rows in this table, so a result above 0
// means that the session is valid, a worker was free and the database answered. A refused request
// throws instead of returning 0.
int courseRecordCount(RemoteAppServer& server)
{
    return read(server, QStringLiteral("SELECT COUNT(*) AS N FROM BI_ZELCU")).rows.value(0, 0).toInt();
}

// A statement that runs until the server's statement timeout (or a cancel) ends it.
QString runaway(Engine e)
{
    // SQLite has no sleep function, so there the statement counts to four thousand million, which
    // keeps a processor busy without piling up rows. On PostgreSQL it just sleeps, for far longer
    // than the 15 s limit of the test on runaways.
    return e == Engine::Sqlite
        ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000000000) "
                         "SELECT COUNT(*) AS N FROM c")
        : QStringLiteral("SELECT pg_sleep(120) AS N");
}

// One call sent by a raw client from source; the decoded answer.
std::optional<WireResponse> rawCall(quint16 port, const QHostAddress& source, const QString& token, const QString& method,
                                    const QVariantList& args)
{
    // Unlike RemoteAppServer this client can choose its source address. It opens a connection for
    // each call and throws nothing on a refusal: no connection, no answer within 30 s or a status
    // other than 200 all give nullopt, while a refused login is a normal 200 answer with its code
    // inside.
    TestClient c(port, source);
    if (!c.send(TestClient::post(encodeRequest(WireRequest::makeCall(token, method, args)))))
        return std::nullopt;
    const auto r = c.read(30000);
    if (!r || r->status != 200)
        return std::nullopt;
    return decodeResponse(r->body);
}

class FairService : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, so no test needs its own check for a
        // missing PostgreSQL.
        if (GetParam() == Engine::Postgres && pg().isEmpty())
            GTEST_SKIP() << "TARVEL_TEST_PG is not set";
    }
    Engine engine() const { return GetParam(); }
};

TEST_P(FairService, OneSourceCannotTakeEveryConnectionNorHoldOneWithASlowBody)
{
    if (engine() == Engine::Postgres)
        GTEST_SKIP() << "the transport is the same on every engine";
    Server server(engine(), "", "max_connections_per_source = 3\nbody_timeout_ms = 1500\nmin_body_bytes_per_second = 1024\n");
    ASSERT_TRUE(server.start()) << server.process().log().constData();

    std::vector<std::unique_ptr<TestClient>> held;
    for (int i = 0; i < 3; ++i) {
        // The connections stay open because the vector owns them; idle as they are, they fill the
        // cap of 3.
        held.push_back(std::make_unique<TestClient>(server.port(), kHostile));
        ASSERT_TRUE(held.back()->isConnected());
    }
    TestClient fourth(server.port(), kHostile);
    // Nothing was sent on this connection, so the 503 must come from accepting it and not from
    // handling a request.
    const auto refused = fourth.read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_TRUE(refused->body.contains("from this address"));
    EXPECT_TRUE(fourth.waitClosed());

    // Another machine is served while the first holds its share.
    auto fair = server.client();
    ASSERT_EQ(login(*fair, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    EXPECT_GT(courseRecordCount(*fair), 0);

    // A body trickling in at a byte every 100 ms is dropped, whatever length it announced.
    held.clear();
    // The three held connections were closed just before, otherwise this one would meet the cap
    // and get 503 instead of testing the body limits.
    TestClient slow(server.port(), kHostile);
    ASSERT_TRUE(slow.send("POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/cbor\r\nContent-Length: 10000000\r\n\r\n"));
    QElapsedTimer clock;
    clock.start();
    std::optional<TestResponse> cut;
    // Each pass sends one byte and waits up to 100 ms for an answer, so about 10 bytes a second
    // arrive where 1024 are required. At that pace the announced 10,000,000 bytes would take some
    // 11 days.
    while (!cut && clock.elapsed() < 20000) {
        slow.send("x");
        cut = slow.read(100);
        // This window lies before the 1500 ms body timeout, so the other user is served while the
        // slow body is still being received. It is 200 ms wide because a pass takes about 100 ms
        // and could step over a narrower one.
        if (clock.elapsed() > 500 && clock.elapsed() < 700) {
            EXPECT_GT(courseRecordCount(*fair), 0);
        }
    }
    ASSERT_TRUE(cut) << "the slow body was never dropped";
    // 408 tells this case from the 503 of the connection cap.
    EXPECT_EQ(cut->status, 408);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GT(courseRecordCount(*fair), 0);
}

TEST_P(FairService, RunawayStatementsOfOneUserLeaveWorkersForOthers)
{
    // Four workers: one user may run two requests at once.
    Server server(engine(), "workers = 4\nstatement_timeout_ms = 15000\n");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto attacker = server.client();
    ASSERT_EQ(login(*attacker, QStringLiteral("AUDITOR"), QStringLiteral("auditor")), 0);

    // Two of the eight get a worker and six must be refused, which is the kRunaways - 2 used
    // below.
    constexpr int kRunaways = 8;
    std::atomic<int> refused{0}, finished{0};
    std::vector<std::thread> threads;
    QString refusal;
    QMutex refusalMutex;
    for (int i = 0; i < kRunaways; ++i) {
        // All threads use the token of one login, so their requests count against one user and one
        // session, while each has its own client and connection. The token is copied here, in the
        // main thread, when the lambda is made.
        threads.emplace_back([&, token = attacker->sessionToken()] {
            RemoteAppServer own(std::make_shared<HttpTransport>(QUrl(server.url())));
            own.setSessionToken(token);
            try {
                read(own, runaway(engine()));
            } catch (const ERemoteError& e) {
                // Only the refusal for too many requests in progress is counted. Whatever ends the
                // two statements that do run, normally the statement timeout, raises finished
                // alone.
                if (e.message().contains(QLatin1String("solicitudes en curso"))) {
                    ++refused;
                    QMutexLocker lock(&refusalMutex);
                    refusal = e.message();
                }
            } catch (const Exception&) {
            }
            ++finished;
        });
    }
    // The refused ones answer at once; two keep running.
    QDeadlineTimer deadline(10000);
    // The wait of 10 s is shorter than the statement timeout of 15 s, so the two accepted
    // statements are still running when it ends, whichever way it ends.
    while (refused < kRunaways - 2 && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(refused, kRunaways - 2) << refusal.toStdString();

    auto other = server.client();
    ASSERT_EQ(login(*other, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    EXPECT_GT(courseRecordCount(*other), 0);
    // Answered while the runaways still hold their workers.
    EXPECT_EQ(finished, kRunaways - 2);
    // This waits for the two running statements until their timeout ends them. A std::thread
    // destroyed without a join would terminate the whole test program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(refusal.contains(QLatin1String("AUDITOR"))) << refusal.toStdString();
}

TEST_P(FairService, AnswerOverTheByteCapIsRefusedWithAClearError)
{
    Server server(engine(), "max_answer_bytes = 1048576\n");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto client = server.client();
    ASSERT_EQ(login(*client, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    // Each row carries 100,000 characters, so 5 rows make about 500 KB, under the cap of 1,048,576
    // bytes, and 600 rows about 60 MB, far over it. In SQLite the precision of %c repeats the
    // character.
    auto rows = [&](int n) {
        return engine() == Engine::Sqlite
            ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                             "SELECT x, printf('%.*c', 100000, 'x') AS BIG FROM c")
                  .arg(n)
            : QStringLiteral("SELECT g AS x, repeat('x', 100000) AS BIG FROM generate_series(1, %1) g").arg(n);
    };
    EXPECT_EQ(read(*client, rows(5)).rows.rowCount(), 5);
    try {
        read(*client, rows(600));
        ADD_FAILURE() << "an answer of 60 MB passed a cap of 1 MiB";
    } catch (const EDatabaseError& e) {
        // The message has to name the setting and show the limit in readable units, so that an
        // administrator knows what to raise.
        EXPECT_TRUE(e.message().contains(QLatin1String("max_answer_bytes"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("1 MiB"))) << e.message().toStdString();
    }
    // The session goes on.
    EXPECT_GT(courseRecordCount(*client), 0);
}

// A large answer comes in parts, decoded as they arrive; every row and value comes whole.
TEST_P(FairService, LargeAnswerIsDecodedPartByPartAsItArrives)
{
    Server server(engine(), "");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto transport = std::make_shared<HttpTransport>(QUrl(server.url()));
    RemoteAppServer client(transport);
    ASSERT_EQ(login(client, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    // With about 160 characters of text a row this makes roughly 10 MB, enough for the answer to
    // need several parts.
    constexpr int kRows = 60000;
    const QString sql = engine() == Engine::Sqlite
        ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                         "SELECT x, 'año ' || x || printf('%.*c', 150, 'x') AS T, x * 0.25 AS F FROM c")
              .arg(kRows)
        : QStringLiteral("SELECT g AS x, 'año ' || g || repeat('x', 150) AS T, g * 0.25 AS F FROM generate_series(1, %1) g")
              .arg(kRows);
    const DataPacket p = read(client, sql);
    EXPECT_GT(transport->lastAnswerParts(), 4) << "the answer came in one piece";
    ASSERT_EQ(p.rows.rowCount(), kRows);
    EXPECT_FALSE(p.truncated);
    // The first two rows, one from the middle and the last. For r = 30000 the row must hold 30001,
    // "año 30001" followed by 150 x, and 7500.25. The ñ takes two bytes in UTF-8, and multiples of
    // 0.25 are exact in binary, so neither text nor number may differ at all.
    for (int r : {0, 1, kRows / 2, kRows - 1}) {
        EXPECT_EQ(p.rows.value(r, 0).toInt(), r + 1);
        EXPECT_EQ(p.rows.textAt(r, 1), QStringLiteral("año %1").arg(r + 1) + QString(150, QChar(u'x')));
        EXPECT_DOUBLE_EQ(p.rows.value(r, 2).toDouble(), (r + 1) * 0.25);
    }
    // Small answers and calls still come whole, on the same connection.
    EXPECT_GT(courseRecordCount(client), 0);
}

// Two users read large answers at the same time: the server sends the rows as it reads
// them, so its memory grows by a few parts per answer, not by the answers (each about
// 50 MB of values, which held whole with their encoding would pass the bound twice over).
TEST_P(FairService, LargeAnswersAtOnceKeepTheServersMemoryBounded)
{
    Server server(engine(), "");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    constexpr int kRows = 120000;
    constexpr int kText = 400;
    const QString sql = engine() == Engine::Sqlite
        ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                         "SELECT x, printf('%.*c', %2, 'x') || x AS T FROM c")
              .arg(kRows)
              .arg(kText)
        : QStringLiteral("SELECT g AS x, repeat('x', %2) || g AS T FROM generate_series(1, %1) g").arg(kRows).arg(kText);
    // What one thread brings back. Each thread writes only its own element and the main thread
    // reads them after the joins, so no lock is needed, provided the vector does not grow
    // meanwhile. rows stays -1 when the read never completed, which differs from an empty answer.
    struct Reader {
        Reader(const char* u, const char* p) : user(QString::fromLatin1(u)), password(QString::fromLatin1(p)) {}
        QString user;
        QString password;
        int rows = -1;
        int parts = 0;
        QString lastText;
        QString error;
    };
    std::vector<Reader> readers{{"TARVEL", "tarvel"}, {"AUDITOR", "auditor"}};
    std::vector<std::pair<std::shared_ptr<HttpTransport>, std::shared_ptr<RemoteAppServer>>> clients;
    for (Reader& r : readers) {
        auto transport = std::make_shared<HttpTransport>(QUrl(server.url()));
        auto client = std::make_shared<RemoteAppServer>(transport);
        ASSERT_EQ(login(*client, r.user, r.password), 0) << r.user.toStdString();
        // One query per session before the first measurement, so that what the server sets up for
        // a session and its first query is not counted as growth caused by the large answers.
        EXPECT_GT(courseRecordCount(*client), 0);
        clients.emplace_back(transport, client);
    }
    // Both readings are of a peak, so the second, taken after the answers are complete, still
    // shows the highest point reached while they were being sent. A value of 0 would make the
    // comparison below meaningless, hence the ASSERT.
    const qint64 before = server.process().peakResidentKiB();
    ASSERT_GT(before, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < readers.size(); ++i) {
        // i is captured by value, since the loop goes on changing it while the thread runs.
        threads.emplace_back([&, i] {
            Reader& r = readers[i];
            try {
                const DataPacket p = read(*clients[i].second, sql);
                r.rows = p.rows.rowCount();
                r.lastText = r.rows > 0 ? p.rows.textAt(r.rows - 1, 1) : QString();
                r.parts = clients[i].first->lastAnswerParts();
            } catch (const std::exception& e) {
                r.error = QString::fromUtf8(e.what());
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    const qint64 peak = server.process().peakResidentKiB();
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.user.toStdString());
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.rows, kRows);
        // The last row must be 400 x followed by 120000, which shows that the end of the answer
        // arrived as well as the right number of rows.
        EXPECT_EQ(r.lastText, QString(kText, QChar(u'x')) + QString::number(kRows));
        EXPECT_GT(r.parts, 20) << "the answer came in one piece";
    }
    EXPECT_LT(peak - before, 64 * 1024) << "the server grew from " << before / 1024 << " MiB to " << peak / 1024 << " MiB";
}

// A statement that fails after its first rows were sent ends its answer with the error:
// the client raises it, no shorter packet, and the session goes on.
TEST_P(FairService, StatementFailingAfterItsFirstPartsEndsTheAnswerWithItsError)
{
    Server server(engine(), "");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto transport = std::make_shared<HttpTransport>(QUrl(server.url()));
    RemoteAppServer client(transport);
    ASSERT_EQ(login(client, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    // Row 50000 of 60000 fails as it is read: an integer overflow, a division by zero.
    const QString sql = engine() == Engine::Sqlite
        ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 60000) "
                         "SELECT x, printf('%.*c', 200, 'x') AS T, "
                         "CASE WHEN x = 50000 THEN abs(-9223372036854775807 - 1) ELSE x END AS N FROM c")
        : QStringLiteral("SELECT g AS x, repeat('x', 200) AS T, CASE WHEN g = 50000 THEN 1 / (g - 50000) ELSE g END AS N "
                         "FROM generate_series(1, 60000) g");
    // The smallest 64-bit integer has no positive counterpart, so abs() of it overflows in SQLite;
    // it is written as a subtraction because 9223372036854775808 does not fit an integer literal.
    // On PostgreSQL the divisor depends on g, so it is not computed in advance and fails only at
    // row 50000, after some 10 MB of text.
    const char* expected = engine() == Engine::Sqlite ? "integer overflow" : "division by zero";
    try {
        const DataPacket p = read(client, sql);
        // Reaching this line means that the client took a cut-off answer for a complete one.
        ADD_FAILURE() << "the answer came with " << p.rows.rowCount() << " rows";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String(expected))) << e.message().toStdString();
    }
    // Once parts have gone out the HTTP status has been sent too, so the error can only travel in
    // the body. The count proves that this was the case tested, and not an error found before the
    // first row.
    EXPECT_GT(transport->lastAnswerParts(), 3) << "the error came before any rows were sent";
    EXPECT_GT(courseRecordCount(client), 0);
}

// Values of every kind a client binds select, through the server, what the same values
// written out in the statement select.
TEST_P(FairService, BoundValuesSelectWhatTheSameValuesWrittenOutSelect)
{
    Server server(engine(), "");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto client = server.client();
    ASSERT_EQ(login(*client, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    // One condition in two forms: with the parameter P, of the given type and value, and with the
    // value as an SQL literal. Both must count the same rows.
    struct Case {
        const char* bound;
        FieldType type;
        QVariant value;
        const char* written;
    };
    const QDateTime march(QDate(2021, 3, 4), QTime(5, 6, 7));
    // The Unknown cases leave the type to be found from the value itself, and the Smallint case
    // gives a number as text. The O'Brien value holds a quote, a semicolon and a comment start,
    // which must all remain data. With the Boolean cases true selects every row and false none, so
    // a flag lost on the way would show.
    const std::vector<Case> cases{
        {"COD_EMPR = :P", FieldType::Unknown, 1, "COD_EMPR = 1"},
        {"COD_EMPR = :P", FieldType::Smallint, QStringLiteral("1"), "COD_EMPR = 1"},
        {"COD_EMPL > :P", FieldType::Unknown, 100.25, "COD_EMPL > 100.25"},
        {"NOM_CURS <> :P", FieldType::String, QStringLiteral("O'Brien; --"), "NOM_CURS <> 'O''Brien; --'"},
        {"NOM_CURS >= :P", FieldType::String, QStringLiteral("año"), "NOM_CURS >= 'año'"},
        {"FEC_INIC >= :P", FieldType::DateTime, march, "FEC_INIC >= '2021-03-04 05:06:07.000'"},
        {"FEC_INIC >= :P", FieldType::Unknown, march, "FEC_INIC >= '2021-03-04 05:06:07.000'"},
        {"FEC_INIC >= :P", FieldType::Date, QDate(2021, 3, 4), "FEC_INIC >= '2021-03-04'"},
        {"(CASE WHEN :P THEN 1 ELSE 0 END) = 1", FieldType::Boolean, true, "1 = 1"},
        {"(CASE WHEN :P THEN 1 ELSE 0 END) = 1", FieldType::Boolean, false, "1 = 0"},
    };
    auto count = [&](const QString& condition, const ParamValues& params) {
        DataRequest rq;
        rq.provider = QStringLiteral("DtsPTemporal");
        rq.commandText = QStringLiteral("SELECT COUNT(*) AS N FROM BI_ZELCU WHERE ") + condition;
        rq.params = params;
        return client->getData(rq).rows.value(0, 0).toInt();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // Caught for each case, so that one failing value does not hide the results of those after
        // it.
        try {
            EXPECT_EQ(count(QString::fromUtf8(c.bound), {{QStringLiteral("P"), c.type, c.value}}),
                      count(QString::fromUtf8(c.written), {}));
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// A client that leaves in the middle of a large answer frees the worker sending it: the
// server's only worker answers the next request at once.
TEST_P(FairService, ClientLeavingMidAnswerFreesItsWorker)
{
    Server server(engine(), "workers = 1\n");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto client = server.client();
    ASSERT_EQ(login(*client, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    const QString sql = engine() == Engine::Sqlite
        ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                         "SELECT x, printf('%.*c', 300, 'x') AS T FROM c")
        : QStringLiteral("SELECT g AS x, repeat('x', 300) AS T FROM generate_series(1, 100000) g");
    DataRequest rq;
    rq.provider = QStringLiteral("DtsPTemporal");
    rq.commandText = sql;
    // The second round runs on the worker that the first one abandoned, so a worker that recovers
    // only once would be noticed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TestClient leaving(server.port());
        // The raw client borrows the session token of the logged-in client. The Accept header
        // names CBOR sequences, a form in which an answer is a run of separate items.
        ASSERT_TRUE(leaving.send(TestClient::post(encodeRequest(WireRequest::makeGetData(client->sessionToken(), rq)),
                                                  "Accept: application/cbor-seq, application/cbor\r\n")));
        // The answer is about 30 MB, far more than socket buffers usually take, so with nobody
        // reading the server is stuck in the middle of sending when the connection closes.
        QThread::msleep(1000); // the answer is being sent; nothing of it is read
        leaving.close();
        QElapsedTimer clock;
        clock.start();
        // With workers = 1 this can be answered only once the abandoned answer has released its
        // worker.
        EXPECT_GT(courseRecordCount(*client), 0);
        EXPECT_LT(clock.elapsed(), 10000) << "the next request waited for the abandoned answer";
    }
}

TEST_P(FairService, ClientSqlOnPostgresIsBoundedInTimeAndTemporaryFilesAndHasNoLargeObjects)
{
    if (engine() == Engine::Sqlite)
        GTEST_SKIP() << "PostgreSQL settings";
    Server server(engine(), "temp_file_limit = 1MB\nstatement_timeout_ms = 1500\n");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto client = server.client();
    ASSERT_EQ(login(*client, QStringLiteral("AUDITOR"), QStringLiteral("auditor")), 0);
    // Gives the error message of a statement, or an empty string when it succeeded, so a non-empty
    // result below means refused.
    auto refusal = [&](const QString& sql) -> QString {
        try {
            read(*client, sql);
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    };
    EXPECT_TRUE(refusal(QStringLiteral("SELECT lo_from_bytea(0, 'x'::bytea) AS N")).contains(QLatin1String("lo_from_bytea")));
    // U&"..." is PostgreSQL's escaped form of an identifier and \0061 is the letter a, so this
    // calls lo_from_bytea again without its name appearing in the text. A check that only searched
    // the statement for the name would let it through.
    EXPECT_FALSE(refusal(QStringLiteral("SELECT U&\"lo_from_byte\\0061\"(0, 'x'::bytea) AS N")).isEmpty());
    // query_to_xml runs SQL passed to it as a string, which a check of the outer statement cannot
    // see into.
    EXPECT_FALSE(refusal(QStringLiteral("SELECT query_to_xml('SELECT 1', true, true, '') AS N")).isEmpty());
    // Three million md5 texts of 32 characters are 96 MB to sort, so the sort spills to disk and
    // passes the 1 MB limit. It has to do so within the 1500 ms statement timeout, because the
    // message must name the file limit.
    EXPECT_TRUE(refusal(QStringLiteral("SELECT COUNT(*) AS N FROM (SELECT g FROM generate_series(1, 3000000) g "
                                       "ORDER BY md5(g::text)) s"))
                    .contains(QLatin1String("temp_file_limit")));
    EXPECT_FALSE(refusal(QStringLiteral("SELECT pg_sleep(10) AS N")).isEmpty());
    EXPECT_GT(courseRecordCount(*client), 0);
}

// Rows read in batches are bounded by the statement time as a whole, not batch by batch:
// each batch of this statement ends well within the bound, all of them do not.
TEST_P(FairService, ClientSqlOnPostgresReadInBatchesIsBoundedInTimeAsAWhole)
{
    if (engine() == Engine::Sqlite)
        GTEST_SKIP() << "PostgreSQL batches";
    Server server(engine(), "statement_timeout_ms = 3000\n");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto client = server.client();
    ASSERT_EQ(login(*client, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    QElapsedTimer clock;
    clock.start();
    try {
        // At least 0.4 ms a row makes 24 s for 60000 rows, against a bound of 3 s. The 15 s
        // checked below lie between the two, so a statement that was allowed to finish would fail
        // that check as well.
        const DataPacket p = read(*client, QStringLiteral("SELECT g AS x, pg_sleep(0.0004)::text AS S FROM generate_series(1, 60000) g"));
        ADD_FAILURE() << "the statement ran to its end: " << p.rows.rowCount() << " rows";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("statement timeout"))) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 15000) << "the statement outlived its bound";
    EXPECT_GT(courseRecordCount(*client), 0);
}

TEST_P(FairService, GuessesLockOutTheirSourceOnlyAndTellNothing)
{
    Server server(engine(), "max_failed_logins = 5\nlogin_delay = 600\nmax_logins_per_minute = 30\n");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    const quint16 port = server.port();
    // Every attempt comes from the second address with no session token. A missing answer is
    // recorded as a failure and replaced by an empty response, so the test goes on.
    auto attempt = [&](const QString& user, const QString& password) {
        const auto r = rawCall(port, kHostile, {}, QStringLiteral("ProgramLogin"),
                               {QVariant(loginInput(user, password)), QVariantList(), QString()});
        EXPECT_TRUE(r);
        return r.value_or(WireResponse());
    };
    // The first failure is the model: later refusals are compared with it to show that the guesser
    // learns nothing from them.
    const WireResponse wrong = attempt(QStringLiteral("TARVEL"), QStringLiteral("guess"));
    ASSERT_TRUE(wrong.ok);
    EXPECT_EQ(wrong.result.toInt(), 1);
    // The answer does not carry the password back.
    EXPECT_FALSE(QVariant(wrong.outArgs).toString().contains(QLatin1String("guess")));
    EXPECT_EQ(wrong.outArgs.value(0).toList().value(2).toString(), QString());
    // Four more failures make five, which reaches max_failed_logins.
    for (int i = 0; i < 4; ++i)
        attempt(QStringLiteral("TARVEL"), QStringLiteral("guess%1").arg(i));

    // Token, result code and the last two outputs must equal those of the plain wrong password.
    // The first output is left out because it holds the login input, where the user name differs
    // from case to case.
    auto same = [&](const WireResponse& r, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(r.newSessionToken.isEmpty());
        EXPECT_EQ(r.result, wrong.result);
        EXPECT_EQ(r.outArgs.value(1), wrong.outArgs.value(1));
        EXPECT_EQ(r.outArgs.value(2), wrong.outArgs.value(2));
    };
    // The guesser's machine now waits: the right password looks like a wrong one there,
    // and a blocked user's right password looks the same.
    same(attempt(QStringLiteral("TARVEL"), QStringLiteral("tarvel")), "right password in the wait");
    same(attempt(QStringLiteral("BLOQUEAD"), QStringLiteral("bloqueado")), "blocked user");
    same(attempt(QStringLiteral("NADIE"), QStringLiteral("x")), "unknown user");

    // The administrator logs in from his own machine at the same time.
    auto owner = server.client();
    ASSERT_EQ(login(*owner, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    EXPECT_GT(courseRecordCount(*owner), 0);

    // An administrator lifts the wait.
    QByteArray output;
    // The command runs as a process of its own, so the running server has to take up the change
    // without a restart.
    ASSERT_EQ(server.admin({QStringLiteral("--unblock"), QStringLiteral("TARVEL")}, {}, &output), 0) << output.constData();
    const WireResponse after = attempt(QStringLiteral("TARVEL"), QStringLiteral("tarvel"));
    EXPECT_EQ(after.result.toInt(), 0);
    EXPECT_FALSE(after.newSessionToken.isEmpty());

    // The rate limit of the source: 30 a minute (one back every 2 s), 10 used so far.
    int limited = 0;
    // limited becomes the number, counted from 1, of the first try that meets the rate limit, and
    // stays 0 if none of the 40 does, which fails the lower bound. Staying under 30 shows that the
    // attempts made earlier in the test were counted too. Unlike the lockout, this refusal says
    // what it is.
    for (int i = 0; i < 40 && !limited; ++i) {
        const WireResponse r = attempt(QStringLiteral("NADIE"), QStringLiteral("x"));
        if (r.outArgs.value(2).toString().contains(QLatin1String("Demasiados intentos")))
            limited = i + 1;
    }
    EXPECT_GT(limited, 15);
    EXPECT_LT(limited, 30);
    // Logins from elsewhere go on.
    EXPECT_EQ(login(*server.client(), QStringLiteral("CONSULTA"), QStringLiteral("consulta")), 0);
}

TEST_P(FairService, BlockingAUserOrGivingANewPasswordEndsTheirSessions)
{
    // With a check every second, the 5 s that endsSoon() allows and the pause of 1200 ms further
    // down both leave room for at least one check.
    Server server(engine(), "user_check_secs = 1\n");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto consulta = server.client();
    auto auditor = server.client();
    auto other = server.client();
    ASSERT_EQ(login(*consulta, QStringLiteral("CONSULTA"), QStringLiteral("consulta")), 0);
    ASSERT_EQ(login(*auditor, QStringLiteral("AUDITOR"), QStringLiteral("auditor")), 0);
    ASSERT_EQ(login(*other, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    // The sessions must work first, otherwise their refusal later would prove nothing.
    ASSERT_GT(courseRecordCount(*consulta), 0);
    ASSERT_GT(courseRecordCount(*auditor), 0);

    // Asks every 100 ms until the session is refused, for up to 5 s. Only a refusal that says the
    // session ended counts: another EAccessDenied gives false at once, and any other exception
    // leaves the helper.
    auto endsSoon = [&](RemoteAppServer& session) {
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            try {
                courseRecordCount(session);
            } catch (const EAccessDenied& e) {
                // The text has a ó, so it is read as UTF-8; QLatin1String would turn its two bytes
                // into two characters and never match.
                return e.message().contains(QString::fromUtf8("La sesión terminó"));
            }
            QThread::msleep(100);
        }
        return false;
    };
    QByteArray output;
    ASSERT_EQ(server.admin({QStringLiteral("--block"), QStringLiteral("CONSULTA")}, {}, &output), 0) << output.constData();
    EXPECT_TRUE(endsSoon(*consulta));
    // Unblocked, the old session stays ended; a new login works.
    ASSERT_EQ(server.admin({QStringLiteral("--unblock"), QStringLiteral("CONSULTA")}, {}, &output), 0) << output.constData();
    // Longer than the check interval, so the server has seen the user unblocked before the old
    // token is tried again. A session that was only suspended would come back to life here.
    QThread::msleep(1200);
    EXPECT_THROW(courseRecordCount(*consulta), EAccessDenied);
    ASSERT_EQ(login(*consulta, QStringLiteral("CONSULTA"), QStringLiteral("consulta")), 0);
    EXPECT_GT(courseRecordCount(*consulta), 0);

    // The new password goes in through standard input, ended by a newline, and not as an argument.
    ASSERT_EQ(server.admin({QStringLiteral("--set-password"), QStringLiteral("AUDITOR")}, "otra-clave\n", &output), 0)
        << output.constData();
    EXPECT_TRUE(endsSoon(*auditor));
    EXPECT_EQ(login(*auditor, QStringLiteral("AUDITOR"), QStringLiteral("auditor")), 1);
    EXPECT_EQ(login(*auditor, QStringLiteral("AUDITOR"), QStringLiteral("otra-clave")), 0);
    EXPECT_GT(courseRecordCount(*auditor), 0);
    // Gives the user back the password that the logins in this suite expect.
    ASSERT_EQ(server.admin({QStringLiteral("--set-password"), QStringLiteral("AUDITOR")}, "auditor\n", &output), 0);

    // The other user was served throughout.
    EXPECT_GT(courseRecordCount(*other), 0);
}

TEST_P(FairService, SigtermCancelsRunningStatementsWithinTheGracePeriod)
{
    // The statement timeout of 120 s lies far beyond the test, so only the shutdown can end the
    // two statements.
    Server server(engine(), "shutdown_grace_ms = 4000\nstatement_timeout_ms = 120000\n");
    ASSERT_TRUE(server.start()) << server.process().log().constData();
    auto reader = server.client();
    auto writer = server.client();
    ASSERT_EQ(login(*reader, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    ASSERT_EQ(login(*writer, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    // Used in the WHERE clause of the update to keep it running. If it ever finished it would be
    // true and the row would be changed, so the final check does depend on the cancellation.
    const QString slowCondition = engine() == Engine::Sqlite
        ? QStringLiteral("(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000000000) "
                         "SELECT COUNT(*) FROM c) > 0")
        : QStringLiteral("pg_sleep(120) IS NOT NULL");
    // The time makes the text unique, so a row found with it after the restart could only come
    // from this update.
    const QString note = QStringLiteral("sigterm %1").arg(QDateTime::currentMSecsSinceEpoch());

    QString readError, writeResult;
    std::thread readThread([&, token = reader->sessionToken()] {
        RemoteAppServer own(std::make_shared<HttpTransport>(QUrl(server.url())));
        own.setSessionToken(token);
        try {
            read(own, runaway(engine()));
        } catch (const Exception& e) {
            // The class name is kept with the message, so that a lost connection can be told from
            // an error the server sent.
            readError = QLatin1String(e.className()) + u' ' + e.message();
        }
    });
    std::thread writeThread([&, token = writer->sessionToken()] {
        RemoteAppServer own(std::make_shared<HttpTransport>(QUrl(server.url())));
        own.setSessionToken(token);
        // The first argument is again a list: the statement, followed by the value for :P_NOTE.
        QVariantList args{QVariantList{QStringLiteral("UPDATE BI_ZELCU SET OBS_ERVA = :P_NOTE WHERE COD_EMPR = 1 AND ")
                                           + slowCondition,
                                       note},
                          QVariantList(), QString()};
        try {
            const int rc = own.call(QStringLiteral("EjecutarSQL"), args).toInt();
            writeResult = QString::number(rc) + u' ' + args.value(2).toString();
        } catch (const Exception& e) {
            writeResult = QLatin1String(e.className()) + u' ' + e.message();
        }
    });
    // Gives both requests time to reach the server and start their statements before the signal.
    QThread::msleep(1500);
    QElapsedTimer clock;
    clock.start();
    server.process().signal(SIGTERM);
    const int rc = server.process().waitExit(15000);
    const qint64 took = clock.elapsed();
    // Both joins come before readError and writeResult are read, so the strings need no lock.
    readThread.join();
    writeThread.join();
    EXPECT_EQ(rc, 0) << server.process().log().constData();
    // The grace period of 4000 ms with 500 ms to spare for the exit itself.
    EXPECT_LT(took, 4500) << server.process().log().constData();
    // Both clients were told, not left with a dropped connection.
    EXPECT_FALSE(readError.isEmpty());
    EXPECT_FALSE(readError.contains(QLatin1String("EConnectionLost"))) << readError.toStdString();
    // The update reports its failure through result code 1 with the text in the third argument. An
    // exception would have put a class name at the start instead.
    EXPECT_TRUE(writeResult.startsWith(QLatin1String("1 "))) << writeResult.toStdString();

    // Nothing of the cancelled update was stored.
    ASSERT_TRUE(server.restart()) << server.process().log().constData();
    // A client made after the restart, since the new process has a port of its own.
    auto check = server.client();
    ASSERT_EQ(login(*check, QStringLiteral("TARVEL"), QStringLiteral("tarvel")), 0);
    DataRequest rq;
    rq.provider = QStringLiteral("DtsPTemporal");
    rq.commandText = QStringLiteral("SELECT COUNT(*) AS N FROM BI_ZELCU WHERE OBS_ERVA = :NOTE");
    rq.params = {ParamValue{QStringLiteral("NOTE"), FieldType::String, note}};
    EXPECT_EQ(check->getData(rq).rows.value(0, 0).toInt(), 0);
}

// Runs every test once per engine. The generated names become part of the test names, where
// googletest allows only letters, digits and underscores, and through testSchema() of the schema
// names where the cut leaves room.
INSTANTIATE_TEST_SUITE_P(Engines, FairService, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
                         });

} // namespace

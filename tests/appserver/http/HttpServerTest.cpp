// The HTTP server against fake handlers: round trips, keep-alive, concurrency on the
// workers, the bounds on size and time, refusals, TLS, health check and shutdown.
#include "ServerThread.h"
#include "TestClient.h"
#include "platform/remote/HttpTransport.h"
#include "support/TempDir.h"

#include <QMutex>
#include <QProcess>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QUrl>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <optional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Tests take this copy and change the fields they care about. The address is left at its default,
// so every server in these tests listens on loopback.
HttpServerConfig testConfig()
{
    HttpServerConfig c;
    // Port 0 lets the system pick a free port, which keeps tests from colliding. The real number
    // has to be read from server.port() once the server listens.
    c.port = 0;
    c.workers = 4;
    return c;
}

// The prefix proves that an answer went through the handler and is not just the request's bytes
// coming back.
QByteArray echo(const QByteArray& body, const HttpPeer&)
{
    return "echo:" + body;
}

TEST(HttpServerTest, PostedBodyReachesTheHandlerOnAWorkerAndItsAnswerComesBack)
{
    // Declared before the server because the handler writes to them by reference from another
    // thread. They are read after the answer has arrived, and so after the handler has returned.
    QByteArray seenBody;
    HttpPeer seenPeer;
    Qt::HANDLE handlerThread = nullptr;
    ServerThread server(testConfig(), [&](const QByteArray& body, const HttpPeer& peer) {
        seenBody = body;
        seenPeer = peer;
        handlerThread = QThread::currentThreadId();
        // The explicit length is needed because the second byte is zero: built from the bare
        // literal, the array would end after one byte.
        return QByteArray("\xa1\x00\x01", 3);
    });
    ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();

    TestClient client(server.port());
    const QByteArray body("\x82\x00\xff\r\n\r\n", 7); // binary, with what looks like a head's end
    ASSERT_TRUE(client.send(TestClient::post(body)));
    const auto r = client.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type"), "application/cbor");
    EXPECT_EQ(r->header("Connection"), "keep-alive");
    EXPECT_EQ(r->body, QByteArray("\xa1\x00\x01", 3));
    EXPECT_EQ(seenBody, body);
    EXPECT_EQ(seenPeer.address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_NE(seenPeer.port, 0);
    EXPECT_FALSE(seenPeer.encrypted);
    EXPECT_NE(handlerThread, QThread::currentThreadId());
}

TEST(HttpServerTest, ListensOnLoopbackByDefault)
{
    // Looks only at a default-constructed configuration and starts no server, so it does not need
    // port 8211 to be free.
    EXPECT_EQ(HttpServerConfig().address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(HttpServerConfig().port, 8211);
}

TEST(HttpServerTest, ConnectionStaysOpenForSeveralRequestsAndPipelinedOnesAnswerInOrder)
{
    ServerThread server(testConfig(), echo);
    ASSERT_TRUE(server.isListening());
    TestClient client(server.port());

    // Each answer is read before the next request goes out, so this loop covers reuse of the
    // connection and leaves pipelining to the part below.
    for (int i = 0; i < 5; ++i) {
        const QByteArray body = "request " + QByteArray::number(i);
        ASSERT_TRUE(client.send(TestClient::post(body)));
        const auto r = client.read();
        ASSERT_TRUE(r) << "request " << i;
        EXPECT_EQ(r->body, "echo:" + body);
    }
    EXPECT_EQ(server.connectionCount(), 1);

    // Three requests in one write, with a health check between them.
    ASSERT_TRUE(client.send(TestClient::post("a") + "GET /health HTTP/1.1\r\nHost: x\r\n\r\n" + TestClient::post("b")));
    // The health check does not call the handler, so its answer could be ready before that of the
    // request ahead of it. The reads insist on the order of sending.
    const auto a = client.read();
    const auto h = client.read();
    const auto b = client.read();
    // All three are checked before any is dereferenced, since a read that got no answer returns an
    // empty optional.
    ASSERT_TRUE(a && h && b);
    EXPECT_EQ(a->body, "echo:a");
    EXPECT_EQ(h->body, "ok\n");
    EXPECT_EQ(b->body, "echo:b");

    // A client asking to close gets its answer, then the close.
    ASSERT_TRUE(client.send(TestClient::post("last", "Connection: close\r\n")));
    const auto last = client.read();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->body, "echo:last");
    EXPECT_EQ(last->header("Connection"), "close");
    EXPECT_TRUE(client.waitClosed());
}

TEST(HttpServerTest, ConcurrentClientsAreServedInParallelByTheWorkers)
{
    // Each call waits until all four are in progress: served one at a time, they would
    // never meet and every call would report a timeout.
    constexpr int kClients = 4;
    // Guards both the counter and the set of thread ids, which four workers change at the same
    // time.
    QMutex mutex;
    QWaitCondition allIn;
    int inside = 0;
    QSet<Qt::HANDLE> threads;
    auto config = testConfig();
    config.workers = kClients;
    ServerThread server(config, [&](const QByteArray& body, const HttpPeer&) {
        QMutexLocker lock(&mutex);
        threads.insert(QThread::currentThreadId());
        ++inside;
        // The fourth caller finds the count complete, does not wait itself, and wakes the three
        // that do.
        allIn.wakeAll();
        // One deadline covers all waits of a call, so wakeups do not extend it. Its 10 s are below
        // the 15 s the clients read for, which lets a "timeout" answer still reach them and show
        // in the comparison.
        QDeadlineTimer deadline(10000);
        // Rechecked after each wakeup, because the second and third arrivals also wake the waiters
        // while the count is short of four. Waiting gives up the mutex, without which no other
        // call could get in.
        while (inside < kClients) {
            if (!allIn.wait(&mutex, deadline))
                return QByteArray("timeout");
        }
        return "met:" + body;
    });
    ASSERT_TRUE(server.isListening());

    std::vector<std::thread> clients;
    // Sized before the threads start, so each writes to its own element and none moves. The
    // elements are read after every thread has been joined.
    std::vector<QByteArray> answers(kClients);
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            TestClient client(server.port());
            // A client that fails just leaves its answer empty, and the comparison after the joins
            // reports it.
            if (!client.send(TestClient::post(QByteArray::number(i))))
                return;
            if (auto r = client.read(15000))
                answers[i] = r->body;
        });
    }
    for (auto& t : clients)
        t.join();
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(answers[i], "met:" + QByteArray::number(i));
    // All four calls were held inside at once, so they must have run on four different threads.
    EXPECT_EQ(threads.size(), kClients);
}

TEST(HttpServerTest, LargeAnswerArrivesWhole)
{
    QByteArray big(24 * 1024 * 1024, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, a prime that does not divide the usual power-of-two
    // buffer sizes, so a lost, doubled or swapped block changes the content.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 131 % 251);
    ServerThread server(testConfig(), [&](const QByteArray&, const HttpPeer&) { return big; });
    ASSERT_TRUE(server.isListening());
    TestClient client(server.port());
    // The second round uses the same connection: bytes left over from the first answer would spoil
    // the reading of the next one.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(client.send(TestClient::post("x")));
        const auto r = client.read(30000);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body.size(), big.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not put the contents of a 24 MiB
        // array into the failure message.
        EXPECT_TRUE(r->body == big);
    }
}

TEST(HttpServerTest, OversizedBodyIsRefusedBeforeItIsSent)
{
    std::atomic<int> calls{0};
    auto config = testConfig();
    config.maxBodyBytes = 1024 * 1024;
    ServerThread server(config, [&](const QByteArray&, const HttpPeer&) {
        ++calls;
        return QByteArray();
    });
    ASSERT_TRUE(server.isListening());

    // Stops before the blank line so that each case can add its own ending. The announced length
    // is 1024 times the bound set above.
    const QByteArray headOf1GiB = "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/cbor\r\n"
                                  "Content-Length: 1073741824\r\n";
    // The client sends a first part of the body and waits: the answer comes without the rest.
    {
        TestClient client(server.port());
        // The 256 KiB sent are well below the 1 MiB bound, so the 413 has to come from the
        // announced length and not from counting the bytes received.
        ASSERT_TRUE(client.send(headOf1GiB + "\r\n" + QByteArray(256 * 1024, 'x')));
        const auto r = client.read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 413);
        EXPECT_EQ(r->header("Connection"), "close");
        EXPECT_TRUE(client.waitClosed());
    }
    // A client that waits for "100 Continue" is refused instead and never sends its body.
    {
        TestClient client(server.port());
        ASSERT_TRUE(client.send(headOf1GiB + "Expect: 100-continue\r\n\r\n"));
        const auto r = client.read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 413);
        EXPECT_TRUE(client.waitClosed());
    }
    // Just at the bound is accepted, and 100 Continue comes first when asked for.
    {
        TestClient client(server.port());
        ASSERT_TRUE(client.send("POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/cbor\r\n"
                                "Expect: 100-continue\r\nContent-Length: "
                                + QByteArray::number(config.maxBodyBytes) + "\r\n\r\n"));
        // The interim 100 arrives as a response of its own, so a second read is needed for the
        // final status. The body is held back until the first has come.
        const auto cont = client.read();
        ASSERT_TRUE(cont);
        EXPECT_EQ(cont->status, 100);
        // Exactly maxBodyBytes long: the bound itself is allowed, and only a longer body is
        // refused.
        ASSERT_TRUE(client.send(QByteArray(config.maxBodyBytes, 'y')));
        const auto r = client.read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    // Only the request at the bound reached the handler; both refusals were answered without it.
    EXPECT_EQ(calls, 1);
}

// One request and the answer it must get. As with the parser's cases, the name ends up in the test
// name and has to stay distinct there.
struct RefusalCase {
    const char* name;
    QByteArray request;
    int status;
    // True for the cases whose head is well formed and which bring no body bytes. After a
    // malformed head, or with an unread body behind it, the server cannot tell where the next
    // request starts.
    bool keepsConnection;
    QByteArray allow; // the Allow header a 405 must carry
};

class HttpRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HttpRefusalTest, AnswersTheStatusAndClosesUnlessTheStreamIsIntact)
{
    const RefusalCase& c = GetParam();
    // Atomic because the handler runs on a worker while the test reads the count from its own
    // thread.
    std::atomic<int> calls{0};
    ServerThread server(testConfig(), [&](const QByteArray& body, const HttpPeer& peer) {
        ++calls;
        return echo(body, peer);
    });
    ASSERT_TRUE(server.isListening());
    TestClient client(server.port());
    ASSERT_TRUE(client.send(c.request));
    const auto r = client.read();
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name << ": " << r->body.constData();
    // Checked for every case: an empty expectation also demands that answers other than 405 carry
    // no Allow value.
    EXPECT_EQ(r->header("Allow"), c.allow);
    if (c.keepsConnection) {
        // A second request shows that the stream is still in step, since leftover bytes of the
        // refused one would be taken for its start. The single handler call counted below is this
        // follow-up.
        ASSERT_TRUE(client.send(TestClient::post("after")));
        const auto next = client.read();
        ASSERT_TRUE(next) << c.name;
        EXPECT_EQ(next->body, "echo:after");
        EXPECT_EQ(calls, 1);
    } else {
        EXPECT_EQ(r->header("Connection"), "close");
        // The server must really close, not just announce it in the header, and the refused
        // request must not have reached the handler.
        EXPECT_TRUE(client.waitClosed()) << c.name;
        EXPECT_EQ(calls, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HttpRefusalTest,
    ::testing::Values(
        RefusalCase{"garbage", "HELLO THERE\r\n\r\n", 400, false, {}},
        RefusalCase{"tls hello on a plain port", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n", 13), 400,
                    false, {}},
        RefusalCase{"bare LF", "POST /rpc HTTP/1.1\nHost: x\n\n", 400, false, {}},
        RefusalCase{"folded header", "GET /health HTTP/1.1\r\nHost: x\r\nX: a\r\n b\r\n\r\n", 400, false, {}},
        RefusalCase{"no Host", "GET /health HTTP/1.1\r\n\r\n", 400, false, {}},
        RefusalCase{"smuggling pair",
                    "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/cbor\r\nContent-Length: 3\r\n"
                    "Content-Length: 30\r\n\r\nabc",
                    400, false, {}},
        RefusalCase{"chunked body",
                    "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/cbor\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "3\r\nabc\r\n0\r\n\r\n",
                    501, false, {}},
        RefusalCase{"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400, false, {}},
        RefusalCase{"version 3", "GET /health HTTP/3.0\r\nHost: x\r\n\r\n", 505, false, {}},
        RefusalCase{"huge head", "GET /health HTTP/1.1\r\nHost: x\r\nX: " + QByteArray(64 * 1024, 'a') + "\r\n\r\n", 431,
                    false, {}},
        RefusalCase{"body on an unknown path",
                    "POST /other HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd", 404, false, {}},
        RefusalCase{"wrong media type with body",
                    "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
                    415, false, {}},
        RefusalCase{"unknown path", "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", 404, true, {}},
        RefusalCase{"GET of the rpc path", "GET /rpc HTTP/1.1\r\nHost: x\r\n\r\n", 405, true, "POST"},
        RefusalCase{"DELETE of health", "DELETE /health HTTP/1.1\r\nHost: x\r\n\r\n", 405, true, "GET, HEAD"},
        RefusalCase{"POST without length", "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: application/cbor\r\n\r\n", 411,
                    true, {}},
        RefusalCase{"empty body of the wrong type",
                    "POST /rpc HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n", 415, true,
                    {}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        // Same rule as for the parser's cases: "HTTP/2 preface" becomes "HTTP_2_preface".
        std::string n = info.param.name;
        for (char& ch : n)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

TEST(HttpServerTest, SlowOrTruncatedRequestsAreCutOff)
{
    std::atomic<int> calls{0};
    auto config = testConfig();
    // All three limits are short so that the test runs quickly. Each of the blocks below that
    // waits for the server runs into a different one of them.
    config.headerTimeoutMs = 300;
    config.bodyTimeoutMs = 300;
    config.idleTimeoutMs = 300;
    ServerThread server(config, [&](const QByteArray&, const HttpPeer&) {
        ++calls;
        return QByteArray();
    });
    ASSERT_TRUE(server.isListening());

    // Half a head, then nothing.
    {
        TestClient client(server.port());
        // The blank line that ends the head is missing, so the header limit applies and is
        // answered with 408.
        ASSERT_TRUE(client.send("POST /rpc HTTP/1.1\r\nHost: x\r\n"));
        const auto r = client.read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 408);
        EXPECT_TRUE(client.waitClosed());
    }
    // A body shorter than announced, then nothing.
    {
        TestClient client(server.port());
        // Chopping 90 bytes leaves the complete head and 10 of the 100 announced body bytes, so
        // here the body limit runs out.
        ASSERT_TRUE(client.send(TestClient::post(QByteArray(100, 'z')).chopped(90)));
        const auto r = client.read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 408);
        EXPECT_TRUE(client.waitClosed());
    }
    // A body cut by the client closing: nothing to answer, nothing left behind.
    {
        TestClient client(server.port());
        ASSERT_TRUE(client.send(TestClient::post(QByteArray(100, 'z')).chopped(50)));
        // Leaves with 50 body bytes outstanding. Nobody is there to read an answer, so this case
        // is judged by the connection count falling to zero at the end.
        client.close();
    }
    // An idle kept-alive connection is closed without a word.
    {
        TestClient client(server.port());
        ASSERT_TRUE(client.send(TestClient::post("x")));
        ASSERT_TRUE(client.read());
        // Waiting for the close first means that whatever the server sent has arrived by then. The
        // read after it must find nothing, in particular no 408.
        EXPECT_TRUE(client.waitClosed());
        EXPECT_FALSE(client.read(100));
    }
    // The server notices closed connections on its own time, so the count is polled for up to 5 s
    // instead of being checked once.
    QDeadlineTimer deadline(5000);
    while (server.connectionCount() > 0 && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(server.connectionCount(), 0);
    // The one call is the complete request of the idle case; the incomplete ones never got as far
    // as the handler.
    EXPECT_EQ(calls, 1);
}

TEST(HttpServerTest, HealthCheckAnswersGetAndHead)
{
    ServerThread server(testConfig(), echo);
    ASSERT_TRUE(server.isListening());
    TestClient client(server.port());
    ASSERT_TRUE(client.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    const auto get = client.read();
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, "ok\n");
    ASSERT_TRUE(client.send("HEAD /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    // A HEAD answer states the length that GET would have, 3 for "ok\n", but sends no such bytes.
    // A reader going by the length would wait for a body that does not come.
    const auto head = client.read(5000, true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->header("Content-Length"), "3");
    // The HEAD answer carried no body: the next answer starts right after its head.
    ASSERT_TRUE(client.send("GET /health HTTP/1.0\r\n\r\n"));
    const auto old = client.read();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->body, "ok\n");
    // The last request is HTTP/1.0, which needs no Host and, without a keep-alive header, ends the
    // connection after its answer.
    EXPECT_TRUE(client.waitClosed());
}

TEST(HttpServerTest, HandlerFailureIsAnswered500WithoutItsText)
{
    // The exception is thrown on a worker thread and has to be caught there, because one that
    // leaves a thread's function ends the whole process.
    ServerThread server(testConfig(), [](const QByteArray& body, const HttpPeer&) -> QByteArray {
        if (body == "throw")
            throw std::runtime_error("password=secret in a failed statement");
        return "fine";
    });
    ASSERT_TRUE(server.isListening());
    TestClient client(server.port());
    ASSERT_TRUE(client.send(TestClient::post("throw")));
    const auto r = client.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    // The word is part of the exception's message, so finding it in the body would mean that
    // internal text had reached the client.
    EXPECT_FALSE(r->body.contains("secret"));
    // The body was read whole, so the connection can go on.
    ASSERT_TRUE(client.send(TestClient::post("ok")));
    const auto next = client.read();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "fine");
}

TEST(HttpServerTest, ConnectionsOverTheLimitAreRefused503)
{
    auto config = testConfig();
    config.maxConnections = 2;
    ServerThread server(config, echo);
    ASSERT_TRUE(server.isListening());
    // Both clients complete a round trip before the third connects. A connection alone would not
    // do, as the system can complete it before the server has accepted and counted it.
    TestClient a(server.port());
    TestClient b(server.port());
    ASSERT_TRUE(a.send(TestClient::post("a")));
    ASSERT_TRUE(a.read());
    ASSERT_TRUE(b.send(TestClient::post("b")));
    ASSERT_TRUE(b.read());

    TestClient c(server.port());
    // Nothing was sent on this connection: the 503 answers the connection itself and does not wait
    // for a request.
    const auto refused = c.read();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_TRUE(c.waitClosed());

    a.close();
    // The place becomes free once the server has noticed the close. A client connecting before
    // that could still be refused, so the count is polled first.
    QDeadlineTimer deadline(5000);
    while (server.connectionCount() > 1 && !deadline.hasExpired())
        QThread::msleep(20);
    TestClient d(server.port());
    ASSERT_TRUE(d.send(TestClient::post("d")));
    const auto r = d.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "echo:d");
}

TEST(HttpServerTest, ShutdownLetsTheRequestInProgressFinish)
{
    // The first semaphore tells the test that the handler is running, the second keeps it there.
    // Both are declared before the server so that they outlive its workers.
    QSemaphore entered;
    QSemaphore release;
    ServerThread server(testConfig(), [&](const QByteArray& body, const HttpPeer&) {
        entered.release();
        release.acquire();
        return "done:" + body;
    });
    ASSERT_TRUE(server.isListening());
    TestClient idle(server.port());
    TestClient busy(server.port());
    ASSERT_TRUE(idle.isConnected());
    ASSERT_TRUE(busy.send(TestClient::post("work")));
    // Without this wait the shutdown could begin before the request was read, and the connection
    // would count as idle rather than busy.
    ASSERT_TRUE(entered.tryAcquire(1, 5000));

    // The handler finishes once the shutdown has begun (the server no longer takes
    // connections), so its answer is the one that closes the connection.
    const quint16 port = server.port();
    // shutdown() blocks this thread, so another one has to let the handler go. It takes a refused
    // connection as the sign that the shutdown has begun.
    std::thread stopper([&release, port] {
        QDeadlineTimer deadline(5000);
        // If connections are still accepted after 5 s the handler is released all the same, within
        // the 10 s given to shutdown(), so the test fails instead of hanging.
        while (!deadline.hasExpired() && TestClient(port).isConnected())
            QThread::msleep(10);
        release.release();
    });
    const bool stopped = server.shutdown(10000, 10000);
    // Joined before the ASSERT below: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the process.
    stopper.join();
    EXPECT_TRUE(stopped);
    // The answer is read after the server has stopped. It was sent before the close, so it is
    // still waiting in the client's socket.
    const auto r = busy.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "done:work");
    EXPECT_EQ(r->header("Connection"), "close");
    EXPECT_TRUE(idle.waitClosed());
    EXPECT_TRUE(busy.waitClosed());

    TestClient late(server.port());
    EXPECT_FALSE(late.isConnected());
}

// A self-signed certificate for 127.0.0.1 made by the openssl program.
struct TlsFiles {
    // Must stay the first member: members are initialised in the order of declaration, and the two
    // paths below are built from it.
    TempDir dir;
    QString cert = dir.file(QStringLiteral("cert.pem"));
    QString key = dir.file(QStringLiteral("key.pem"));
    QString error;

    // Returns false with the reason in error. If the program could not be started there is no
    // output from it, and the process's own error string tells why.
    bool make()
    {
        QProcess openssl;
        // -nodes leaves the key without a passphrase, so the server can load it unattended. The
        // address is also given as subjectAltName, the field in which clients look for the host
        // they connect to.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), cert});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            error = QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
            return false;
        }
        return true;
    }
};

TEST(HttpServerTest, ServesOverTlsWithTheGivenCertificate)
{
    TlsFiles tls;
    ASSERT_TRUE(tls.make()) << tls.error.toStdString();
    auto config = testConfig();
    config.tlsCertificateFile = tls.cert;
    config.tlsKeyFile = tls.key;
    bool sawEncrypted = false;
    ServerThread server(config, [&](const QByteArray& body, const HttpPeer& peer) {
        sawEncrypted = peer.encrypted;
        return echo(body, peer);
    });
    ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();

    // The certificate is self-signed and so is its own issuer, which lets the client verify the
    // server against this same file. value(0) gives a null certificate if none could be read.
    const QSslCertificate ca = QSslCertificate::fromPath(tls.cert).value(0);
    TestClient client(server.port(), ca);
    ASSERT_TRUE(client.isConnected()) << client.errorString().toStdString();
    // A TLS record holds at most 16 KiB, so the 3 MiB body takes at least 192 of them in each
    // direction, while the first body fits into one.
    for (const QByteArray& body : {QByteArray("one"), QByteArray(3 * 1024 * 1024, 'q')}) {
        ASSERT_TRUE(client.send(TestClient::post(body)));
        const auto r = client.read(20000);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_TRUE(r->body == "echo:" + body);
    }
    EXPECT_TRUE(sawEncrypted);

    // Plain HTTP to the TLS port gets no answer, only a closed connection.
    TestClient plain(server.port());
    ASSERT_TRUE(plain.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    // The server waits for a TLS handshake here, so the request line is not understood as HTTP and
    // not even a 400 can be expected in return.
    EXPECT_FALSE(plain.read(3000));
    EXPECT_TRUE(plain.waitClosed());
}

TEST(HttpServerTest, UnusableTlsFilesStopTheServerFromListening)
{
    TlsFiles tls;
    ASSERT_TRUE(tls.make()) << tls.error.toStdString();
    const QString missing = tls.dir.file(QStringLiteral("missing.pem"));
    // Each row names a fragment of the message that tells its fault from the others: a certificate
    // without a key gives "both", an absent key file "key file", and a file that holds no key
    // "private key".
    struct Case {
        QString cert;
        QString key;
        const char* expected;
    } cases[] = {
        {tls.cert, QString(), "both"},
        {missing, tls.key, "certificate"},
        {tls.cert, missing, "key file"},
        {tls.key, tls.key, "certificate"},
        {tls.cert, tls.cert, "private key"},
    };
    for (const Case& c : cases) {
        auto config = testConfig();
        config.tlsCertificateFile = c.cert;
        config.tlsKeyFile = c.key;
        // Bad files do not make the constructor throw. The server is simply not listening, and the
        // reason has to be asked from errorString().
        ServerThread server(config, echo);
        EXPECT_FALSE(server.isListening());
        EXPECT_TRUE(server.errorString().contains(QLatin1String(c.expected))) << server.errorString().toStdString();
    }
}

TEST(HttpServerTest, AddressInUseIsReported)
{
    ServerThread first(testConfig(), echo);
    ASSERT_TRUE(first.isListening());
    auto config = testConfig();
    // Taking the port of a running server makes sure that it is in use, provided the first server
    // lives until the end of the test.
    config.port = first.port();
    ServerThread second(config, echo);
    EXPECT_FALSE(second.isListening());
    // The message has to name the port, so that whoever reads it knows which one is taken.
    EXPECT_TRUE(second.errorString().contains(QString::number(first.port())));
}

} // namespace

namespace {

// A part of the streamed test answers: its index, then filler that depends on it.
QByteArray streamPart(int index, qsizetype size)
{
    QByteArray part(size, Qt::Uninitialized);
    // Byte i of part n is (7i + 13n) mod 251: part 0 starts 0, 7, 14 and part 1 starts 13, 20, 27.
    // Lost or swapped parts therefore show, and the pattern returns only at index 251, far beyond
    // the parts compared here.
    for (qsizetype i = 0; i < size; ++i)
        part[i] = char((i * 7 + index * 13) % 251);
    return part;
}

} // namespace

// An answer written while it is sent arrives whole, in order, over plain TCP and TLS, and
// the connection serves the next request after it.
TEST(HttpServerTest, StreamedAnswerArrivesWholeAndTheConnectionGoesOn)
{
    constexpr int kParts = 40;
    // The odd three bytes keep parts from lining up with buffer sizes. Forty parts make 28,672,120
    // bytes, about 27 MiB.
    constexpr qsizetype kPartBytes = 700 * 1024 + 3;
    QByteArray expected;
    for (int i = 0; i < kParts; ++i)
        expected += streamPart(i, kPartBytes);
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        TlsFiles files;
        auto config = testConfig();
        if (tls) {
            ASSERT_TRUE(files.make()) << files.error.toStdString();
            config.tlsCertificateFile = files.cert;
            config.tlsKeyFile = files.key;
        }
        // This kind of handler also gets the request's head and returns a whole HttpResponse,
        // either with a finished body or with a stream function that writes the body in parts.
        ServerThread server(config, HttpServer::RequestHandler([](const HttpRequestHead&, const QByteArray& body, const HttpPeer&) {
            HttpResponse r;
            r.contentType = QByteArrayLiteral("application/cbor-seq");
            if (body == "small") {
                r.body << QByteArrayLiteral("done");
                return r;
            }
            // Runs after the handler has returned, so it must not refer to the handler's locals.
            // It stops at the first refused write, since later parts would have nowhere to go.
            r.stream = [](HttpBodyWriter& out) {
                for (int i = 0; i < kParts; ++i)
                    if (!out.write(streamPart(i, kPartBytes)))
                        return;
            };
            return r;
        }));
        ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();
        HttpTransport client(QUrl(QStringLiteral("%1://127.0.0.1:%2/rpc").arg(tls ? "https" : "http").arg(server.port())));
        if (tls)
            client.setCaCertificateFile(files.cert);
        // One HttpTransport makes both calls. The second would fail or return stray bytes if the
        // end of the streamed answer had not been recognised exactly.
        const QByteArray answer = client.roundTrip("big");
        EXPECT_EQ(answer.size(), expected.size());
        EXPECT_TRUE(answer == expected);
        EXPECT_EQ(client.roundTrip("small"), "done");
        EXPECT_EQ(server.connectionCount(), 1) << "the same connection served both";
    }
}

// A stream learns only while it runs whether it has parts to send: before its first part it
// may answer whole instead (with its own content type and length), and one that sends
// nothing ends with an empty body; the connection goes on after each.
TEST(HttpServerTest, StreamAnswersWholeOrEmptyWhenItSendsNoPart)
{
    ServerThread server(testConfig(), HttpServer::RequestHandler([](const HttpRequestHead&, const QByteArray& body, const HttpPeer&) {
        HttpResponse r;
        r.contentType = QByteArrayLiteral("application/cbor-seq");
        // The body is captured by value because the stream runs after the handler has returned,
        // when the handler's reference may no longer be valid.
        r.stream = [body](HttpBodyWriter& out) {
            if (body == "whole") {
                HttpResponse one;
                one.contentType = QByteArrayLiteral("application/cbor");
                one.body << QByteArrayLiteral("the answer, whole");
                // The replacement brings its own content type, so the cbor-seq set above is not
                // sent. This works only while no part has gone out, because the head is then still
                // unsent.
                out.whole(std::move(one));
                // Parts after a whole answer go nowhere.
                EXPECT_FALSE(out.write(QByteArrayLiteral("late")));
            } else if (body == "parts") {
                out.write(QByteArrayLiteral("one "));
                out.write(QByteArrayLiteral("two"));
            }
        };
        return r;
    }));
    ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();
    TestClient client(server.port());
    struct Case {
        QByteArray body;
        QByteArray contentType;
        QByteArray answer;
        bool chunked;
    };
    // "empty" matches neither branch of the stream, so nothing is written. "whole" comes again at
    // the end to show that the connection is still in step after chunked answers.
    const std::vector<Case> cases{{"whole", "application/cbor", "the answer, whole", false},
                                  {"empty", "application/cbor-seq", "", true},
                                  {"parts", "application/cbor-seq", "one two", true},
                                  {"whole", "application/cbor", "the answer, whole", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.constData());
        ASSERT_TRUE(client.send(TestClient::post(c.body)));
        const auto r = client.read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type"), c.contentType);
        EXPECT_EQ(r->body, c.answer);
        // Together with the next check this demands exactly one way of marking the body's end:
        // chunked without a length, or a length without chunks.
        EXPECT_EQ(r->header("Transfer-Encoding") == "chunked", c.chunked);
        EXPECT_EQ(r->header("Content-Length").isEmpty(), c.chunked);
    }
    EXPECT_EQ(server.connectionCount(), 1) << "one connection served every answer";
}

// The worker writing an answer waits while the client does not read, so the server holds a
// few parts of it, not the whole; a client that leaves releases the worker at once.
TEST(HttpServerTest, StreamWaitsForAClientThatDoesNotReadAndStopsWhenItLeaves)
{
    constexpr qsizetype kPartBytes = 256 * 1024;
    constexpr int kParts = 2000; // 500 MiB if nothing held the worker back
    // Written by the worker and read by the test while the stream is still running, hence atomic.
    std::atomic<int> written{0};
    std::atomic<bool> refused{false};
    QSemaphore over;
    auto config = testConfig();
    // With a single worker the request at the end can be answered only if the abandoned stream has
    // really let go of it.
    config.workers = 1;
    ServerThread server(config, HttpServer::RequestHandler([&](const HttpRequestHead&, const QByteArray& body, const HttpPeer&) {
        HttpResponse r;
        r.contentType = QByteArrayLiteral("application/cbor-seq");
        if (body == "small") {
            r.body << QByteArrayLiteral("done");
            return r;
        }
        r.stream = [&](HttpBodyWriter& out) {
            for (int i = 0; i < kParts; ++i) {
                if (!out.write(streamPart(i, kPartBytes))) {
                    refused = true;
                    break;
                }
                ++written;
            }
            // Reached whether a write was refused or all parts went out, so the test wakes in both
            // cases and the checks after it tell which one happened.
            over.release();
        };
        return r;
    }));
    ASSERT_TRUE(server.isListening());
    {
        TestClient client(server.port());
        ASSERT_TRUE(client.send(TestClient::post("big")));
        // Gives the worker time to fill what buffers there are and come to a halt. The client
        // reads nothing meanwhile.
        QThread::msleep(1500);
        // The window and the sockets' buffers, far from the whole answer.
        EXPECT_LT(written.load(), 200) << "parts written while the client read nothing";
        // Rules out that the count is low merely because the stream did not start. The upper bound
        // of 200 parts is 50 MiB, a tenth of the answer.
        EXPECT_GT(written.load(), 0);
        client.close();
    }
    // Taking the semaphore also orders the threads: the flag and the count were set before it was
    // released, so their values below are final.
    ASSERT_TRUE(over.tryAcquire(1, 10000)) << "the worker was not released";
    EXPECT_TRUE(refused.load());
    EXPECT_LT(written.load(), kParts);
    // The only worker serves the next client.
    TestClient next(server.port());
    ASSERT_TRUE(next.send(TestClient::post("small")));
    const auto r = next.read(5000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "done");
}

// Closing the server while a worker waits to write its answer does not wait for that client.
TEST(HttpServerTest, ClosingReleasesAWorkerWaitingToWriteItsAnswer)
{
    QSemaphore started;
    // Held by a pointer so that the test can destroy the server at a chosen moment, inside the
    // timed part and while the client is still connected.
    auto server = std::make_unique<ServerThread>(testConfig(), HttpServer::RequestHandler([&](const HttpRequestHead&, const QByteArray&, const HttpPeer&) {
        HttpResponse r;
        r.contentType = QByteArrayLiteral("application/cbor-seq");
        r.stream = [&](HttpBodyWriter& out) {
            started.release();
            // Has no end of its own. The client neither reads nor leaves, so only the closing
            // server can make write() return false.
            while (out.write(streamPart(0, 256 * 1024))) {
            }
        };
        return r;
    }));
    ASSERT_TRUE(server->isListening());
    TestClient client(server->port());
    ASSERT_TRUE(client.send(TestClient::post("big")));
    ASSERT_TRUE(started.tryAcquire(1, 5000));
    // Lets the worker fill the buffers and get stuck in write(), which is the state that closing
    // has to resolve.
    QThread::msleep(300);
    QElapsedTimer clock;
    clock.start();
    // Destroys the server with the worker still in its stream. If it waited for the client to
    // read, the time measured below would run past the limit.
    server.reset();
    EXPECT_LT(clock.elapsed(), 5000);
}

// A shutdown lets answers being streamed run to their end, then closes those connections
// (their heads promised keep-alive) and idle ones, and stops without waiting for the end
// of the grace period.
TEST(HttpServerTest, ShutdownFinishesStreamsThenClosesWithoutWaitingOutTheGrace)
{
    constexpr int kStreams = 4;
    constexpr int kParts = 30;
    constexpr qsizetype kPartBytes = 256 * 1024;
    QByteArray expected;
    for (int i = 0; i < kParts; ++i)
        expected += streamPart(i, kPartBytes);
    QSemaphore begun;
    QSemaphore go;
    auto config = testConfig();
    // One worker for each stream: with fewer, a stream would stay queued, and the wait for all
    // four to begin would time out.
    config.workers = kStreams;
    ServerThread server(config, HttpServer::RequestHandler([&](const HttpRequestHead&, const QByteArray&, const HttpPeer&) {
        HttpResponse r;
        r.contentType = QByteArrayLiteral("application/cbor-seq");
        r.stream = [&](HttpBodyWriter& out) {
            // The first part goes out before the shutdown, and the head with it. That is why these
            // answers still say keep-alive, unlike one whose head is written after the shutdown
            // began.
            out.write(streamPart(0, kPartBytes));
            begun.release();
            // Holds the stream after its first part, so that the remaining 29 are written while
            // the server is already shutting down.
            go.acquire();
            for (int i = 1; i < kParts; ++i)
                if (!out.write(streamPart(i, kPartBytes)))
                    return;
        };
        return r;
    }));
    ASSERT_TRUE(server.isListening());
    // Each client is used by the thread that made it.
    struct Seen {
        std::optional<TestResponse> answer;
        bool closed = false;
    };
    // Full size from the start, so that each reader fills its own element without a lock. The
    // elements are read after the readers have been joined.
    std::vector<Seen> seen(kStreams);
    std::vector<std::thread> readers;
    for (int i = 0; i < kStreams; ++i) {
        readers.emplace_back([&, i] {
            TestClient client(server.port());
            if (!client.send(TestClient::post("big")))
                return;
            seen[size_t(i)].answer = client.read(20000);
            seen[size_t(i)].closed = client.waitClosed();
        });
    }
    // Passes once all four streams have sent a part and are held, so the shutdown is sure to meet
    // four unfinished answers.
    ASSERT_TRUE(begun.tryAcquire(kStreams, 10000));
    TestClient idle(server.port());
    ASSERT_TRUE(idle.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Every worker is held in a stream at this point, so the health check has to be answered
    // without one. The round trip also makes sure that the connection was accepted before it falls
    // idle.
    ASSERT_TRUE(idle.read());

    // The shutdown below blocks this thread, so the streams are released from another one, after a
    // pause in which the shutdown can begin.
    std::thread releaser([&] {
        QThread::msleep(200);
        go.release(kStreams);
    });
    // A grace far longer than the test may take: stopping must not wait for its end.
    const bool stopped = server.shutdown(600000, 20000);
    releaser.join();
    // After this every reader has stored what it saw, and the main thread can look at the results
    // without a lock.
    for (auto& t : readers)
        t.join();
    EXPECT_TRUE(stopped);
    for (int i = 0; i < kStreams; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(seen[size_t(i)].answer);
        EXPECT_EQ(seen[size_t(i)].answer->header("Connection"), "keep-alive");
        EXPECT_TRUE(seen[size_t(i)].answer->body == expected);
        // The server closed the connection itself after the last part, although the head had
        // promised to keep it open.
        EXPECT_TRUE(seen[size_t(i)].closed);
    }
    EXPECT_TRUE(idle.waitClosed());
    EXPECT_EQ(server.connectionCount(), 0);
}

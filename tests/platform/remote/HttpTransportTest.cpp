// The HTTP transport against a tiny HTTP server running in a thread of the test
// (the transport blocks the calling thread, as it does on the user-interface thread).
#include "support/TempDir.h"

#include "platform/core/Exception.h"
#include "platform/remote/EConnectionLost.h"
#include "platform/remote/HttpTransport.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

enum class Reply {
    Echo,            // 200, the request body back, connection kept
    EchoThenClose,   // as Echo, then the server drops the connection without saying so
    EchoChunked,     // 200 with a chunked body
    Error500,        // 500 with a text body
    Silent,          // reads the request and never answers
    HugeLength,      // announces a body far over the limit
    NotHttp,         // answers something that is not HTTP
};

// Accepts connections one at a time and answers every request on them as told.
class TinyHttpServer {
public:
    // When a test passes this, run() turns each accepted connection into a TLS server session with
    // this certificate and key before any HTTP is read. Without it the connection stays plain TCP.
    struct Tls {
        QSslCertificate certificate;
        QSslKey key;
    };

    // Blocks until the thread has tried to bind its listener, so port() can be used as soon as the
    // constructor returns. The thread starts in the body and not in the initialiser list because
    // m_stop, m_port and m_mutex are declared after m_thread and must exist before run() uses
    // them.
    explicit TinyHttpServer(Reply reply, std::optional<Tls> tls = std::nullopt) : m_reply(reply), m_tls(std::move(tls))
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        m_thread = std::thread([this, p = std::move(port)]() mutable { run(p); });
        m_port = ready.get();
    }
    // The flag has to be set before the join, or the accept loop would not end. The polling loops
    // wait in steps of 20 ms and notice it soon; a TLS handshake or a write under way can hold the
    // join longer.
    ~TinyHttpServer()
    {
        m_stop = true;
        m_thread.join();
    }

    quint16 port() const { return m_port; }
    // Counted at accept, before any TLS handshake. A count of 1 after two round trips therefore
    // shows that the transport reused its connection.
    int connections() const { return m_connections; }
    QByteArray lastHead() const
    {
        // The server thread replaces the head with each request, so the copy is taken under the
        // lock. The text stops before the blank line, and its last header has no line break after
        // it.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastHead;
    }

private:
    // Keeps the raw descriptor instead of letting QTcpServer build a QTcpSocket, so that run() can
    // choose between a plain and a TLS socket.
    class Server : public QTcpServer {
    public:
        qintptr pending = -1;

    protected:
        void incomingConnection(qintptr fd) override { pending = fd; }
    };

    void run(std::promise<quint16>& port)
    {
        Server server;
        // Port 0 makes the system pick a free port. The promise is fulfilled only after listen(),
        // so a client that connects at once finds a listening socket even before the loop below
        // accepts.
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!m_stop) {
            if (!server.waitForNewConnection(20) || server.pending < 0)
                continue;
            // Takes the descriptor and resets the slot to -1 in one step, so a later pass cannot
            // serve the same descriptor again. Ownership goes to the socket created below.
            const qintptr fd = std::exchange(server.pending, -1);
            ++m_connections;
            std::unique_ptr<QTcpSocket> socket;
            if (m_tls) {
                auto ssl = std::make_unique<QSslSocket>();
                ssl->setSocketDescriptor(fd);
                // Certificate and key must be in place before startServerEncryption() begins the
                // server's side of the handshake.
                ssl->setLocalCertificate(m_tls->certificate);
                ssl->setPrivateKey(m_tls->key);
                ssl->startServerEncryption();
                // A client that rejects the certificate may abandon the handshake. The socket is
                // then destroyed and the loop goes on, so a second client can still be served by
                // the same server.
                if (!ssl->waitForEncrypted(2000))
                    continue;
                socket = std::move(ssl);
            } else {
                socket = std::make_unique<QTcpSocket>();
                socket->setSocketDescriptor(fd);
            }
            serve(*socket);
        }
    }

    // Reads until the request is whole; false when the client went away or we stop.
    bool readRequest(QTcpSocket& s, QByteArray& head, QByteArray& body)
    {
        // The buffer starts empty for each request and leftover bytes are not carried over, so a
        // client has to wait for its answer before it sends the next request.
        QByteArray buf;
        qsizetype end = -1;
        qint64 length = 0;
        for (;;) {
            if (end < 0) {
                end = buf.indexOf("\r\n\r\n");
                if (end >= 0) {
                    head = buf.left(end);
                    // Splitting at the line feed leaves a carriage return at the end, which
                    // trimmed() removes: "Content-Length: 13\r" gives " 13\r" after the 15
                    // characters of the name and colon, then 13. Without this header the length
                    // stays 0 and the body is empty.
                    for (const QByteArray& line : head.split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                }
            }
            // The 4 is the blank line's "\r\n\r\n". With the head ending at offset 100 and a
            // length of 13, the request is whole at 117 bytes.
            if (end >= 0 && buf.size() >= end + 4 + length) {
                body = buf.mid(end + 4, length);
                return true;
            }
            if (m_stop || s.state() != QAbstractSocket::ConnectedState)
                return false;
            // Data may already wait in the socket (it came with the end of the TLS handshake).
            if (s.bytesAvailable() > 0 || s.waitForReadyRead(20))
                buf += s.readAll();
        }
    }

    void send(QTcpSocket& s, const QByteArray& data)
    {
        // write() only queues the data. No event loop runs in this thread, so the waits below do
        // the actual sending; the loop also ends when a wait fails, for example because the client
        // has gone.
        s.write(data);
        while (s.bytesToWrite() > 0 && s.waitForBytesWritten(1000)) {
        }
    }

    void serve(QTcpSocket& s)
    {
        QByteArray head, body;
        while (readRequest(s, head, body)) {
            {
                // Stored before the answer goes out, so a test that has received its answer reads
                // the head of that same request.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lastHead = head;
            }
            switch (m_reply) {
            case Reply::Echo:
            case Reply::EchoThenClose:
                send(s, "HTTP/1.1 200 OK\r\nContent-Type: application/cbor\r\nContent-Length: " + QByteArray::number(body.size())
                            + "\r\n\r\n" + body);
                if (m_reply == Reply::EchoThenClose) {
                    s.disconnectFromHost();
                    if (s.state() != QAbstractSocket::UnconnectedState)
                        s.waitForDisconnected(1000);
                    return;
                }
                break;
            case Reply::EchoChunked: {
                QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/cbor\r\nTransfer-Encoding: chunked\r\n\r\n";
                // Cuts the body into pieces of three bytes: the 31-byte text of the chunked test
                // becomes ten full chunks and one of a single byte.
                for (qsizetype at = 0; at < body.size(); at += 3) {
                    const QByteArray part = body.mid(at, 3);
                    // The size line is hexadecimal and carries an extension after the semicolon,
                    // which a reader has to skip to get at the data. The zero-size chunk below
                    // ends the body.
                    out += QByteArray::number(part.size(), 16) + ";ext=1\r\n" + part + "\r\n";
                }
                out += "0\r\n\r\n";
                send(s, out);
                break;
            }
            case Reply::Error500:
                send(s, "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\nContent-Length: 14\r\n\r\n"
                        "database down\n");
                break;
            case Reply::Silent:
                // Holds the connection open without a word, so the client can only end the wait
                // through its own timeout. A close here would test a different failure.
                while (!m_stop && s.state() == QAbstractSocket::ConnectedState)
                    s.waitForReadyRead(20);
                return;
            case Reply::HugeLength:
                // Only three bytes follow the head, so the expected complaint about the limit has
                // to come from the announced length, not from the amount received.
                send(s, "HTTP/1.1 200 OK\r\nContent-Type: application/cbor\r\nContent-Length: 999999999999\r\n\r\nabc");
                break;
            case Reply::NotHttp:
                // The blank line gives a client that first looks for the end of a head something
                // to find, so it then has to judge the status line itself.
                send(s, "SSH-2.0-OpenSSH\r\n\r\n");
                return;
            }
        }
    }

    Reply m_reply;
    std::optional<Tls> m_tls;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QByteArray m_lastHead;
};

QUrl localUrl(quint16 port, const char* scheme = "http", const char* host = "127.0.0.1")
{
    return QUrl(QStringLiteral("%1://%2:%3/rpc").arg(QLatin1String(scheme), QLatin1String(host)).arg(port));
}

// Returns "no error" when f finishes normally, so the text search that follows in a test fails
// with a readable message. Exceptions outside the ERemoteError family pass through to the test
// framework.
std::string remoteErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ERemoteError& e) {
        return e.message().toStdString();
    }
    return "no error";
}

TEST(HttpTransport, PostsCborAndReturnsTheBody)
{
    TinyHttpServer server(Reply::Echo);
    HttpTransport t(localUrl(server.port()));
    // The length is given because the data holds zero bytes, at which a plain C string would stop:
    // 3 bytes, 8 for " binary ", then 2 more make 13.
    const QByteArray body("\xa1\x00\x01 binary \x00\xff", 13);
    EXPECT_EQ(t.roundTrip(body), body);
    const QByteArray head = server.lastHead();
    EXPECT_TRUE(head.startsWith("POST /rpc HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("Content-Type: application/cbor")) << head.toStdString();
    EXPECT_TRUE(head.contains("Host: 127.0.0.1:" + QByteArray::number(server.port()))) << head.toStdString();
    // The connection is kept for the next call.
    EXPECT_EQ(t.roundTrip("second"), QByteArray("second"));
    EXPECT_EQ(server.connections(), 1);
}

TEST(HttpTransport, ReconnectsWhenTheServerDroppedTheKeptConnection)
{
    TinyHttpServer server(Reply::EchoThenClose);
    HttpTransport t(localUrl(server.port()));
    EXPECT_EQ(t.roundTrip("one"), QByteArray("one"));
    // Give the close time to arrive, as an idle timeout would.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(t.roundTrip("two"), QByteArray("two"));
    EXPECT_EQ(server.connections(), 2);
}

TEST(HttpTransport, ReadsChunkedBodies)
{
    TinyHttpServer server(Reply::EchoChunked);
    HttpTransport t(localUrl(server.port()));
    const QByteArray body("a chunked answer of some length");
    EXPECT_EQ(t.roundTrip(body), body);
    // A second call on the same transport would show chunk bytes left unread from the first
    // answer, as they would be taken for the start of this one.
    EXPECT_EQ(t.roundTrip("x"), QByteArray("x"));
}

TEST(HttpTransport, FailuresAreRemoteErrorsWithClearTexts)
{
    // connectionLost: the server may have served the request (a timeout), so the caller
    // may repeat what it can repeat safely.
    struct Case {
        const char* name;
        Reply reply;
        const char* messagePart;
        bool connectionLost;
    };
    const Case cases[] = {
        {"http 500", Reply::Error500, "answered HTTP 500 Internal Server Error: database down", false},
        {"timeout", Reply::Silent, "did not answer within 0.3 seconds", true},
        {"oversized answer", Reply::HugeLength, "exceeds the limit", false},
        {"not http", Reply::NotHttp, "did not answer in HTTP", false},
    };
    for (const Case& c : cases) {
        TinyHttpServer server(c.reply);
        HttpTransport t(localUrl(server.port()));
        // 300 ms keeps the silent case short and is the source of the "0.3 seconds" expected in
        // its message.
        t.setTimeout(300);
        bool lost = false;
        const std::string message = remoteErrorOf([&] {
            try {
                t.roundTrip("request");
            } catch (const EConnectionLost&) {
                // Notes the more specific class and rethrows, so that remoteErrorOf can still
                // collect the text.
                lost = true;
                throw;
            }
        });
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(lost, c.connectionLost) << c.name;
    }
}

TEST(HttpTransport, RefusedConnection)
{
    quint16 port = 0;
    {
        // The probe obtains a port from the system and closes its listener at the end of this
        // scope, which leaves a port number with nobody listening on it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    HttpTransport t(localUrl(port));
    const std::string message = remoteErrorOf([&] { t.roundTrip("x"); });
    EXPECT_NE(message.find("connection was refused"), std::string::npos) << message;
}

TEST(HttpTransport, RefusesAddressesThatAreNotHttp)
{
    for (const char* url : {"ftp://host/x", "file:///tmp/x", "http://", "not a url"})
        EXPECT_THROW(HttpTransport(QUrl(QString::fromLatin1(url))), ERemoteError) << url;
}

// A self-signed certificate for 127.0.0.1, made with the openssl tool.
std::optional<TinyHttpServer::Tls> makeCertificate(const TempDir& dir)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return std::nullopt;
    QProcess p;
    // The key is written without a passphrase so that QSslKey can read it directly, and the
    // address is also given as a subjectAltName because host checks look there for an IP address.
    p.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                      QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir.file(QStringLiteral("key.pem")),
                      QStringLiteral("-out"), dir.file(QStringLiteral("cert.pem")), QStringLiteral("-days"), QStringLiteral("2"),
                      QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                      QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished() is also false when the program could not be started. Each failure gives
    // nullopt, which makes the test skip instead of fail.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return std::nullopt;
    QFile keyFile(dir.file(QStringLiteral("key.pem")));
    if (!keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    TinyHttpServer::Tls tls;
    tls.key = QSslKey(keyFile.readAll(), QSsl::Rsa);
    const auto certs = QSslCertificate::fromPath(dir.file(QStringLiteral("cert.pem")));
    if (certs.isEmpty() || tls.key.isNull())
        return std::nullopt;
    tls.certificate = certs.first();
    return tls;
}

TEST(HttpTransport, TlsVerifiesThePeerAndTrustsAGivenCa)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    TempDir dir;
    const auto tls = makeCertificate(dir);
    if (!tls)
        GTEST_SKIP() << "openssl could not make a test certificate";
    TinyHttpServer server(Reply::Echo, tls);

    HttpTransport untrusted(localUrl(server.port(), "https"));
    untrusted.setTimeout(5000);
    const std::string message = remoteErrorOf([&] { untrusted.roundTrip("x"); });
    EXPECT_NE(message.find("TLS handshake"), std::string::npos) << message;

    HttpTransport trusted(localUrl(server.port(), "https"));
    // The server handles one connection at a time and may spend 2 seconds on the handshake
    // abandoned above, so this client needs a longer timeout than that.
    trusted.setTimeout(5000);
    // A self-signed certificate is its own issuer, so the same file serves as the certificate
    // authority.
    trusted.setCaCertificateFile(dir.file(QStringLiteral("cert.pem")));
    EXPECT_EQ(trusted.roundTrip("over tls"), QByteArray("over tls"));

    EXPECT_THROW(trusted.setCaCertificateFile(dir.file(QStringLiteral("missing.pem"))), ERemoteError);
}

} // namespace

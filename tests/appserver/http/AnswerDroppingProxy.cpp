/*
 * Relays HTTP messages between a client and the server behind it in a background thread, and cuts
 * the connection in place of the answer to a set number of applies. The constructor starts the
 * thread and returns once the listening port is known. The thread then takes a client, opens an
 * upstream connection for it and passes request and answer in turn, through readMessage and
 * writeAll, until one side fails. The counters are atomic because the test reads them while the
 * thread runs; the destructor raises the stop flag and joins.
 */
#include "AnswerDroppingProxy.h"

#include "platform/remote/WireMessages.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <optional>

namespace {

constexpr int kIoTimeoutMs = 60000;

struct Message {
    QByteArray head; // up to and including the blank line
    QByteArray body;
};

// Reads one HTTP message framed by Content-Length; nullopt when the peer closed first.
std::optional<Message> readMessage(QTcpSocket& s, QByteArray& buffer, const std::atomic<bool>& stop)
{
    qsizetype end = -1;
    while ((end = buffer.indexOf("\r\n\r\n")) < 0) {
        if (stop || s.state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        // The short wait lets the loop look at the stop flag about ten times a second while a
        // connection is idle. bytesAvailable covers data that had already arrived when the wait
        // returned false.
        if (s.waitForReadyRead(100) || s.bytesAvailable() > 0)
            buffer += s.readAll();
    }
    Message m;
    m.head = buffer.left(end + 4);
    // Only the head is taken out. Bytes after it stay in the caller's buffer, as the start of this
    // body or of the next message.
    buffer.remove(0, end + 4);
    qint64 length = 0;
    bool chunked = false;
    for (const QByteArray& line : m.head.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("content-length:"))
            length = l.mid(15).trimmed().toLongLong();
        if (l.toLower().startsWith("transfer-encoding:") && l.toLower().contains("chunked"))
            chunked = true;
    }
    auto need = [&](qsizetype n) {
        while (buffer.size() < n) {
            if (stop || (!s.waitForReadyRead(kIoTimeoutMs) && s.bytesAvailable() == 0))
                return false;
            buffer += s.readAll();
        }
        return true;
    };
    if (chunked) {
        // Kept as sent, chunk framing included: the body is passed on as it came.
        for (;;) {
            qsizetype eol = -1;
            while ((eol = buffer.indexOf("\r\n")) < 0)
                if (!need(buffer.size() + 1))
                    return std::nullopt;
            const qint64 size = buffer.left(eol).trimmed().toLongLong(nullptr, 16);
            // The size line, its line end, the data and the closing line end. For "5\r\nhello\r\n"
            // eol is 1, so whole is 1 + 2 + 5 + 2 = 10.
            const qsizetype whole = eol + 2 + qsizetype(size) + 2;
            if (!need(whole))
                return std::nullopt;
            m.body += buffer.left(whole);
            buffer.remove(0, whole);
            if (size == 0)
                return m;
        }
    }
    while (buffer.size() < length) {
        if (stop || (!s.waitForReadyRead(kIoTimeoutMs) && s.bytesAvailable() == 0))
            return std::nullopt;
        buffer += s.readAll();
    }
    m.body = buffer.left(length);
    buffer.remove(0, length);
    return m;
}

bool writeAll(QTcpSocket& s, const QByteArray& bytes)
{
    if (s.write(bytes) != bytes.size())
        return false;
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(kIoTimeoutMs))
            return false;
    return true;
}

// A body that cannot be decoded counts as no apply, so its answer is passed on like any other.
bool isApply(const QByteArray& body)
{
    try {
        return decodeRequest(body).kind == WireKind::Apply;
    } catch (...) {
        return false;
    }
}

} // namespace

AnswerDroppingProxy::AnswerDroppingProxy(quint16 upstreamPort, int drops) : m_upstream(upstreamPort), m_drops(drops)
{
    // The thread holds a reference to this local, so the constructor must not return before the
    // flag is set; the thread does not touch it afterwards.
    std::atomic<bool> ready{false};
    m_thread = std::thread([this, &ready] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        ready = true;
        while (!m_stop) {
            if (!server.waitForNewConnection(100))
                continue;
            std::unique_ptr<QTcpSocket> client(server.nextPendingConnection());
            QTcpSocket upstream;
            upstream.connectToHost(QHostAddress::LocalHost, m_upstream);
            if (!upstream.waitForConnected(kIoTimeoutMs))
                continue;
            QByteArray fromClient, fromServer;
            while (!m_stop) {
                const std::optional<Message> rq = readMessage(*client, fromClient, m_stop);
                if (!rq || !writeAll(upstream, rq->head + rq->body))
                    break;
                const std::optional<Message> rs = readMessage(upstream, fromServer, m_stop);
                if (!rs)
                    break;
                if (isApply(rq->body)) {
                    ++m_applies;
                    // With one drop, the first apply is counted and cut off, and its repeat is
                    // counted and answered: two seen, one dropped.
                    if (m_drops.load() > 0) {
                        --m_drops;
                        ++m_dropped;
                        client->abort();
                        break;
                    }
                }
                if (!writeAll(*client, rs->head + rs->body))
                    break;
            }
        }
    });
    while (!ready)
        QThread::msleep(5);
}

AnswerDroppingProxy::~AnswerDroppingProxy()
{
    m_stop = true;
    m_thread.join();
}

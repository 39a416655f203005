#include "TestClient.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>

QByteArray TestResponse::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

TestClient::TestClient(quint16 port) : TestClient(port, QHostAddress()) {}

TestClient::TestClient(quint16 port, const QHostAddress& source) : m_socket(std::make_unique<QTcpSocket>())
{
    if (!source.isNull())
        m_socket->bind(source);
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    m_socket->waitForConnected(5000);
}

TestClient::TestClient(quint16 port, const QSslCertificate& ca)
{
    auto ssl = std::make_unique<QSslSocket>();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates({ca});
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl->setSslConfiguration(conf);
    ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    ssl->waitForEncrypted(5000);
    m_socket = std::move(ssl);
}

bool TestClient::isConnected() const
{
    if (auto* ssl = qobject_cast<QSslSocket*>(m_socket.get()))
        return ssl->isEncrypted();
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TestClient::send(const QByteArray& bytes)
{
    if (m_socket->write(bytes) != bytes.size())
        return false;
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(5000))
            return false;
    }
    return true;
}

bool TestClient::fill(int timeoutMs)
{
    if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(timeoutMs))
        return false;
    m_buffer += m_socket->readAll();
    return true;
}

std::optional<TestResponse> TestClient::read(int timeoutMs, bool headRequest)
{
    QDeadlineTimer deadline(timeoutMs);
    qsizetype end;
    while ((end = m_buffer.indexOf("\r\n\r\n")) < 0) {
        if (deadline.hasExpired() || !fill(int(qMax<qint64>(deadline.remainingTime(), 1))))
            return std::nullopt;
    }
    TestResponse r;
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/1."))
        return std::nullopt;
    r.status = statusLine[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    m_buffer.remove(0, end + 4);
    auto need = [&](qsizetype bytes) {
        while (m_buffer.size() < bytes) {
            if (deadline.hasExpired() || !fill(int(qMax<qint64>(deadline.remainingTime(), 1))))
                return false;
        }
        return true;
    };
    if (!headRequest && r.header("Transfer-Encoding").compare("chunked", Qt::CaseInsensitive) == 0) {
        // Chunks up to the last one, which has no bytes and no trailers after it here.
        for (;;) {
            qsizetype eol;
            while ((eol = m_buffer.indexOf("\r\n")) < 0) {
                if (deadline.hasExpired() || !fill(int(qMax<qint64>(deadline.remainingTime(), 1))))
                    return std::nullopt;
            }
            bool ok = false;
            const qsizetype size = m_buffer.left(eol).trimmed().toLongLong(&ok, 16);
            if (!ok || !need(eol + 2 + size + 2))
                return std::nullopt;
            r.body += m_buffer.mid(eol + 2, size);
            m_buffer.remove(0, eol + 2 + size + 2);
            if (size == 0)
                return r;
        }
    }
    const qint64 length = headRequest || r.status == 100 ? 0 : r.header("Content-Length").toLongLong();
    while (m_buffer.size() < length) {
        if (deadline.hasExpired() || !fill(int(qMax<qint64>(deadline.remainingTime(), 1))))
            return std::nullopt;
    }
    r.body = m_buffer.left(length);
    m_buffer.remove(0, length);
    return r;
}

bool TestClient::waitClosed(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_socket->state() != QAbstractSocket::UnconnectedState) {
        if (deadline.hasExpired())
            return false;
        if (m_socket->waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))))
            m_buffer += m_socket->readAll();
        else if (m_socket->state() != QAbstractSocket::UnconnectedState && deadline.hasExpired())
            return false;
    }
    return true;
}

void TestClient::close()
{
    m_socket->abort();
}

QByteArray TestClient::post(const QByteArray& body, const QByteArray& extraHeaders)
{
    return "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/cbor\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

/*
 * Accepts loopback connections, gathers what arrives in one buffer and, once the head and the
 * announced body are in, records the request and, in Answer mode, replies and closes. The buffer
 * serves all connections and is emptied at each accept, so exchanges have to come one after
 * another. Everything runs from socket signals, so nothing moves unless the thread's event loop
 * runs.
 */
#include "docservice/ScriptedPeer.h"

#include <QTcpSocket>

ScriptedPeer::ScriptedPeer(Mode mode, QByteArray reply, qint64 dropAfterBytes)
    : m_mode(mode), m_reply(std::move(reply)), m_dropAfter(dropAfterBytes)
{
    // Port 0 lets the system pick a free port, which url() then reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedPeer::onConnection);
}

QString ScriptedPeer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/documentos").arg(m_server.serverPort());
}

QByteArray ScriptedPeer::httpReply(int status, const QByteArray& contentType, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void ScriptedPeer::onConnection()
{
    while (QTcpSocket* s = m_server.nextPendingConnection()) {
        s->setParent(this);
        m_buffer.clear();
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
    }
}

void ScriptedPeer::onData(QTcpSocket* s)
{
    const QByteArray chunk = s->readAll();
    m_received += chunk.size();
    m_buffer += chunk;
    if (m_mode == Mode::DropAfter) {
        // The count runs over the peer's whole life, not per connection.
        if (m_received >= m_dropAfter)
            s->abort();
        return;
    }
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    qint64 length = 0;
    // Splitting at "\n" leaves a "\r" that trimmed() drops; without the header the length stays 0.
    for (const QByteArray& line : m_buffer.left(headEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    if (m_buffer.size() < headEnd + 4 + length)
        return;
    m_requests << m_buffer;
    m_buffer.clear();
    if (m_mode == Mode::Answer) {
        s->write(m_reply);
        // Closes only after the pending reply is written, unlike abort().
        s->disconnectFromHost();
    }
}

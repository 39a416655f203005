#pragma once
// A loopback HTTP peer that plays a document service badly or records what it is sent:
// it answers a canned reply once the whole request is in, answers garbage, stays silent,
// or drops the connection after reading part of the request. It runs in the test's
// thread: the client's local event loop serves it.
#include <QByteArray>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

class ScriptedPeer : public QObject {
public:
    enum class Mode { Answer, Silent, DropAfter };

    explicit ScriptedPeer(Mode mode, QByteArray reply = {}, qint64 dropAfterBytes = 0);

    QString url() const;
    // Requests received whole (head and body), in order.
    const QList<QByteArray>& requests() const { return m_requests; }
    qint64 bytesReceived() const { return m_received; }

    // An HTTP/1.1 answer with that status, content type and body.
    static QByteArray httpReply(int status, const QByteArray& contentType, const QByteArray& body);

private:
    void onConnection();
    void onData(QTcpSocket* socket);

    Mode m_mode;
    QByteArray m_reply;
    qint64 m_dropAfter;
    QTcpServer m_server;
    QByteArray m_buffer;
    QList<QByteArray> m_requests;
    qint64 m_received = 0;
};

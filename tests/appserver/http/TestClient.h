#pragma once
// A blocking HTTP/1.1 client over a plain or TLS socket that sends exactly the bytes a
// test gives it and reads answers as they come.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QTcpSocket>
#include <memory>
#include <optional>

struct TestResponse {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
};

class TestClient {
public:
    // A plain connection to 127.0.0.1:port.
    explicit TestClient(quint16 port);
    // The same from a source address of the loopback network (127.0.0.2, ...), as a
    // second machine would connect.
    TestClient(quint16 port, const QHostAddress& source);
    // A TLS connection that trusts only ca.
    TestClient(quint16 port, const QSslCertificate& ca);

    bool isConnected() const;
    QString errorString() const { return m_socket->errorString(); }
    bool send(const QByteArray& bytes);
    // Reads one answer, a chunked one too; HEAD answers carry no body whatever their length
    // says.
    std::optional<TestResponse> read(int timeoutMs = 5000, bool headRequest = false);
    // True when the server closes the connection within timeoutMs.
    bool waitClosed(int timeoutMs = 5000);
    void close();

    // A CBOR POST to /rpc.
    static QByteArray post(const QByteArray& body, const QByteArray& extraHeaders = {});

private:
    bool fill(int timeoutMs);

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

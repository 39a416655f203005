#pragma once
// The settings of an HttpServer. Every bound defends the server against a client that
// sends too much or too slowly; the defaults suit a LAN with large data packets.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

struct HttpServerConfig {
    // Loopback unless told otherwise; port 0 picks a free port (see HttpServer::serverPort).
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8211;
    // The one path that accepts POSTed requests.
    QString rpcPath = QStringLiteral("/rpc");
    // Media types (lower case, without parameters) a request body may have; any other is
    // refused with 415 before the body is read.
    QList<QByteArray> acceptedMediaTypes = {QByteArrayLiteral("application/cbor")};
    // Threads that run the handler; 0 uses the number of processor cores.
    int workers = 0;
    // Open connections beyond this are answered 503 and closed.
    int maxConnections = 1024;

    // A request body over this is refused with 413 before it is read.
    qint64 maxBodyBytes = qint64(64) * 1024 * 1024;
    // The request line and headers together; over it: 431.
    int maxHeaderBytes = 16 * 1024;
    int maxHeaderCount = 64;

    // A kept-alive connection with no request in sight is closed after this.
    int idleTimeoutMs = 30000;
    // From the first byte of a request to the end of its headers.
    int headerTimeoutMs = 10000;
    // The body must arrive within this, plus one second per minBodyBytesPerSecond bytes.
    int bodyTimeoutMs = 30000;
    qint64 minBodyBytesPerSecond = 256 * 1024;
    // A client that stops reading its response is dropped after this without progress.
    int writeTimeoutMs = 60000;

    // PEM files; both set turns the listener into HTTPS.
    QString tlsCertificateFile;
    QString tlsKeyFile;

    bool tlsEnabled() const { return !tlsCertificateFile.isEmpty() || !tlsKeyFile.isEmpty(); }
};

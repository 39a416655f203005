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
    // Open connections from one source (an IPv4 address, an IPv6 /64) beyond this are
    // answered 503 and closed, so one machine cannot take every slot; 0: no bound per
    // source (behind a proxy that is the only source).
    int maxConnectionsPerSource = 64;

    // A request body over this is refused with 413 before it is read.
    qint64 maxBodyBytes = qint64(64) * 1024 * 1024;
    // The request line and headers together; over it: 431.
    int maxHeaderBytes = 16 * 1024;
    int maxHeaderCount = 64;

    // A kept-alive connection with no request in sight is closed after this.
    int idleTimeoutMs = 30000;
    // From the first byte of a request to the end of its headers.
    int headerTimeoutMs = 10000;
    // A body must keep up with minBodyBytesPerSecond: by any moment it may lag behind that
    // rate by at most bodyTimeoutMs, counted from the end of the headers. A slower sender is
    // answered 408 and dropped, whatever length it announced.
    int bodyTimeoutMs = 10000;
    qint64 minBodyBytesPerSecond = 64 * 1024;
    // A client that stops reading its response is dropped after this without progress.
    int writeTimeoutMs = 60000;

    // PEM files; both set turns the listener into HTTPS.
    QString tlsCertificateFile;
    QString tlsKeyFile;

    bool tlsEnabled() const { return !tlsCertificateFile.isEmpty() || !tlsKeyFile.isEmpty(); }

    // The address and port of a command line or settings file: "host:port", "[v6]:port",
    // "*:port" (every address) or "localhost:port". False, with both left as they were,
    // for anything else.
    static bool parseListen(const QString& text, QHostAddress* address, quint16* port);
};

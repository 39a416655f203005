#pragma once
// An HTTP/1.1 server, over TCP or TLS, for the application server's requests: CBOR bodies
// POSTed to one path, answered by a handler that runs on a pool of worker threads (each
// call on a worker, so a database connection opened by the handler stays with its
// thread), plus GET /health. Connections are kept alive between requests; sizes and the
// time a client may take are bounded by HttpServerConfig.
//
//     HttpServer server(config, [&](const QByteArray& body, const HttpPeer& peer) {
//         return dispatcher.handle(body, peerInfoOf(peer));
//     });
//     if (!server.listen())
//         qFatal("%s", qPrintable(server.errorString()));
//
// The server and its connections live in the thread that created the server; that
// thread must run an event loop. The handler must be safe to call from several workers
// at once; an exception it throws is answered 500 without its text.
//
// A service that speaks another body format (SOAP) sets the accepted media types in the
// config and gives a RequestHandler, which sees the request head and answers a status,
// content type and body of its own:
//
//     HttpServer server(config, HttpServer::RequestHandler([&](const HttpRequestHead& head,
//                           const QByteArray& body, const HttpPeer& peer) { return soap.handle(head, body); }));
#include "appserver/http/HttpListener.h"
#include "appserver/http/HttpPeer.h"
#include "appserver/http/HttpRequestHead.h"
#include "appserver/http/HttpResponse.h"
#include "appserver/http/HttpServerConfig.h"

#include <QByteArray>
#include <QObject>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

class HttpConnection;
struct HttpStreamState;

class HttpServer : public QObject {
    Q_OBJECT
public:
    // Answers 200 with a CBOR body.
    using Handler = std::function<QByteArray(const QByteArray& body, const HttpPeer& peer)>;
    // Answers whatever it returns; an empty content type with a status other than 200 is
    // sent as a short plain-text error.
    using RequestHandler = std::function<HttpResponse(const HttpRequestHead& head, const QByteArray& body, const HttpPeer& peer)>;

    HttpServer(HttpServerConfig config, Handler handler, QObject* parent = nullptr);
    HttpServer(HttpServerConfig config, RequestHandler handler, QObject* parent = nullptr);
    // Closes every connection after the workers have finished.
    ~HttpServer() override;

    // Reads the TLS files when configured and starts listening. False with errorString()
    // when a file is unreadable or the address cannot be bound.
    bool listen();
    QString errorString() const { return m_error; }

    bool isListening() const { return m_listener.isListening(); }
    bool isTls() const { return m_listener.isTls(); }
    QHostAddress serverAddress() const { return m_listener.serverAddress(); }
    quint16 serverPort() const { return m_listener.serverPort(); }
    // "http://host:port" or "https://…" of the listening socket (an IPv6 host in brackets),
    // as the programs print it when they are ready.
    QString baseUrl() const;
    const HttpServerConfig& config() const { return m_config; }
    int connectionCount() const { return int(m_connections.size()); }
    int workerCount() const { return m_pool.maxThreadCount(); }

    // Stops accepting and lets each connection finish the request it is on; emits
    // stopped() when the last one is gone, or after graceMs with the rest cut off (a
    // request still running on a worker is not waited for: see close()).
    void shutdown(int graceMs);
    // Stops at once: no new connections, workers finished, every connection closed. With
    // waitMs >= 0 it waits that long for the workers; false (nothing closed) when some are
    // still running then.
    bool close(int waitMs = -1);

signals:
    void stopped();

private:
    bool loadTls(QSslConfiguration* out);
    void accept(QTcpSocket* socket);
    void dispatch(HttpConnection* connection, QByteArray body);
    // On a worker: sends the answer's head, then runs its stream.
    void stream(HttpConnection* connection, std::shared_ptr<HttpStreamState> state, HttpResponse answer);
    void onConnectionClosed(HttpConnection* connection);
    void forget(HttpConnection* connection);
    // The key connections are counted under per source.
    static QByteArray sourceOf(const QHostAddress& address);

    HttpServerConfig m_config;
    RequestHandler m_handler;
    HttpListener m_listener;
    QThreadPool m_pool;
    QSet<HttpConnection*> m_connections;
    // The connections being served (not refused), with their source, and the count per source.
    QHash<HttpConnection*, QByteArray> m_served;
    QHash<QByteArray, int> m_perSource;
    QTimer m_graceTimer;
    QString m_error;
    bool m_stopping = false;
};

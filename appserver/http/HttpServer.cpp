/*
 * Accepts connections in the server's thread and runs request handlers on a thread pool. accept()
 * wraps a socket in an HttpConnection and counts it against the limits; dispatch() gives the
 * worker its own copies of the request data. Workers reach the connection through queued calls: a
 * finished answer goes to deliver(), a streamed one passes through StreamWriter and the
 * HttpStreamState it shares with the connection. shutdown() gives running requests a grace period
 * and reports through stopped(), while close() waits for the workers and deletes the connections
 * only once none is running.
 */
#include "appserver/http/HttpServer.h"

#include "appserver/http/HttpConnection.h"
#include "appserver/http/HttpLogging.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>

// Adapts a body-only handler to the full form: its result becomes the single segment of a 200
// answer. An exception from it passes through the lambda and is handled in dispatch().
HttpServer::HttpServer(HttpServerConfig config, Handler handler, QObject* parent)
    : HttpServer(std::move(config),
                 RequestHandler([handler = std::move(handler)](const HttpRequestHead&, const QByteArray& body, const HttpPeer& peer) {
                     HttpResponse r;
                     r.contentType = QByteArrayLiteral("application/cbor");
                     r.body << handler(body, peer);
                     return r;
                 }),
                 parent)
{
}

HttpServer::HttpServer(HttpServerConfig config, RequestHandler handler, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_handler(std::move(handler)),
      m_listener([this](QTcpSocket* s) { accept(s); })
{
    // Workers never expire: a handler's per-thread database connection is opened once.
    m_pool.setExpiryTimeout(-1);
    m_pool.setMaxThreadCount(m_config.workers > 0 ? m_config.workers : qMax(1, QThread::idealThreadCount()));
    m_graceTimer.setSingleShot(true);
    connect(&m_graceTimer, &QTimer::timeout, this, [this] {
        qCInfo(lcHttp) << "grace period over; closing" << m_connections.size() << "connections";
        // With no wait, this succeeds only if the workers are already done. stopped() is emitted
        // either way, so after a failed close the connections still exist for the workers holding
        // them.
        if (!close(0))
            qCWarning(lcHttp) << "requests still running at the end of the grace period";
        emit stopped();
    });
}

HttpServer::~HttpServer()
{
    close();
}

// On failure m_error says why and *out is left untouched.
bool HttpServer::loadTls(QSslConfiguration* out)
{
    if (m_config.tlsCertificateFile.isEmpty() || m_config.tlsKeyFile.isEmpty()) {
        m_error = QStringLiteral("TLS needs both a certificate and a key file");
        return false;
    }
    if (!QSslSocket::supportsSsl()) {
        m_error = QStringLiteral("TLS is not available (no TLS backend)");
        return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(m_config.tlsCertificateFile, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        m_error = QStringLiteral("cannot read a PEM certificate from %1").arg(m_config.tlsCertificateFile);
        return false;
    }
    QFile keyFile(m_config.tlsKeyFile);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read the key file %1: %2").arg(m_config.tlsKeyFile, keyFile.errorString());
        return false;
    }
    const QByteArray pem = keyFile.readAll();
    QSslKey key;
    // QSslKey has to be told the algorithm and gives a null key when it does not match, so each is
    // tried in turn. No passphrase is passed, so an encrypted key ends up null as well.
    for (QSsl::KeyAlgorithm alg : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(pem, alg, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        m_error = QStringLiteral("cannot read an unencrypted PEM private key from %1").arg(m_config.tlsKeyFile);
        return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(chain.first());
    // With intermediate certificates in the file the whole chain is presented, so that clients can
    // link the server's certificate to a root they know.
    if (chain.size() > 1)
        tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are not asked for a certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    *out = tls;
    return true;
}

bool HttpServer::listen()
{
    m_error.clear();
    if (m_config.tlsEnabled()) {
        QSslConfiguration tls;
        if (!loadTls(&tls))
            return false;
        // Loaded and set before the port is opened, so a bad certificate or key leaves nothing
        // listening and no connection starts without TLS.
        m_listener.setTlsConfiguration(tls);
    }
    if (!m_listener.listen(m_config.address, m_config.port)) {
        m_error = QStringLiteral("cannot listen on %1:%2: %3")
                      .arg(m_config.address.toString())
                      .arg(m_config.port)
                      .arg(m_listener.errorString());
        return false;
    }
    // Lets accept() take connections again after an earlier shutdown() or close(). Setting it
    // after listen() is early enough, since connections are delivered from the event loop.
    m_stopping = false;
    const QHostAddress a = serverAddress();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + a.toString() + u']' : a.toString();
    qCInfo(lcHttp).noquote() << QStringLiteral("listening on %1://%2:%3 with %4 workers")
                                    .arg(isTls() ? QStringLiteral("https") : QStringLiteral("http"), host)
                                    .arg(serverPort())
                                    .arg(workerCount());
    return true;
}

QByteArray HttpServer::sourceOf(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        return QByteArray::number(ip4);
    // One IPv6 site gets a /64 to pick addresses from: that is the source.
    const Q_IPV6ADDR ip6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(ip6.c), 8);
}

void HttpServer::accept(QTcpSocket* socket)
{
    if (m_stopping) {
        socket->abort();
        delete socket;
        return;
    }
    auto* c = new HttpConnection(
        socket, m_config, [this](HttpConnection* conn, QByteArray body) { dispatch(conn, std::move(body)); }, this);
    // Connected and registered before start(), so that a connection that ends early already finds
    // its slot and its entry.
    connect(c, &HttpConnection::closed, this, &HttpServer::onConnectionClosed);
    m_connections.insert(c);
    // Refused connections close at once and count against no bound, so a flood of them
    // never shuts out anyone else.
    const QByteArray source = sourceOf(c->peer().address);
    QByteArray refusal;
    if (m_served.size() >= m_config.maxConnections) {
        refusal = "too many connections";
        qCWarning(lcHttp) << "connection limit reached; refusing" << c->peer().address;
    } else if (m_config.maxConnectionsPerSource > 0 && m_perSource.value(source) >= m_config.maxConnectionsPerSource) {
        refusal = "too many connections from this address";
        if (m_perSource.value(source) == m_config.maxConnectionsPerSource)
            qCWarning(lcHttp) << "connection limit per source reached; refusing" << c->peer().address;
    } else {
        // The key is stored with the connection, so forget() lowers the same counter that is
        // raised here.
        m_served.insert(c, source);
        ++m_perSource[source];
    }
    c->start(refusal);
}

void HttpServer::dispatch(HttpConnection* connection, QByteArray body)
{
    // Copied in the server's thread, because the worker must not read the connection's own members
    // while that thread may use them.
    const HttpPeer peer = connection->peer();
    HttpRequestHead head = connection->head();
    std::shared_ptr<HttpStreamState> streamState = connection->prepareStream();
    m_pool.start([this, connection, body = std::move(body), head = std::move(head), peer, streamState]() mutable {
        HttpResponse answer;
        try {
            answer = m_handler(head, body, peer);
        } catch (const std::exception& e) {
            qCWarning(lcHttp) << "request handler failed:" << e.what();
            // An exception must not leave a pool job. Its text goes to the log, and the client
            // sees just the short text; the empty content type marks this as an error for
            // deliver().
            answer = HttpResponse{500, {}, {}, {QByteArrayLiteral("internal error")}, {}};
        } catch (...) {
            qCWarning(lcHttp) << "request handler failed";
            answer = HttpResponse{500, {}, {}, {QByteArrayLiteral("internal error")}, {}};
        }
        // Frees the request body before a stream that may run for long. A stream function that
        // needs it must hold its own copy, because the reference the handler received is empty
        // from here on.
        body = QByteArray();
        if (answer.stream) {
            stream(connection, std::move(streamState), std::move(answer));
            return;
        }
        // The connection outlives its request (see HttpConnection), so it is there to answer.
        QMetaObject::invokeMethod(
            connection, [connection, answer = std::move(answer)]() mutable { connection->deliver(std::move(answer)); },
            Qt::QueuedConnection);
    });
}

namespace {

// The worker's side of a streamed answer. m_begun and m_answered have no lock, so one thread has
// to do the writing; what the connection shares is guarded by m_state->lock. Queued calls to one
// object run in the order they were posted, so the head arrives before the parts.
class StreamWriter : public HttpBodyWriter {
public:
    // head: what goes out before the first part. The connection waits for this request's
    // answer (see HttpConnection), so it is there to take the head or the whole answer.
    StreamWriter(HttpConnection* connection, std::shared_ptr<HttpStreamState> state, HttpResponse head)
        : m_connection(connection), m_state(std::move(state)), m_head(std::move(head))
    {
    }

    bool write(QByteArray part) override
    {
        if (m_answered)
            return false;
        beginOnce();
        std::unique_lock<std::mutex> hold(m_state->lock);
        // The new part is not counted in the test, so one larger than the window still gets
        // through instead of waiting forever. With unsent at exactly kWindow, a part of 1000 bytes
        // goes in and leaves kWindow + 1000; the next write waits.
        m_state->room.wait(hold, [this] { return m_state->cancelled || m_state->unsent <= HttpStreamState::kWindow; });
        if (m_state->cancelled)
            return false;
        // Counted before the move below, which may leave part empty.
        m_state->unsent += part.size();
        m_state->parts.append(std::move(part));
        // One call takes every part written before it runs.
        if (m_state->parts.size() == 1)
            QMetaObject::invokeMethod(m_state->connection, &HttpConnection::takeStreamParts, Qt::QueuedConnection);
        return true;
    }

    void whole(HttpResponse answer) override
    {
        // Once the head is on its way this answer is dropped silently. After an accepted one,
        // write() returns false and end() does nothing.
        if (m_begun || m_answered)
            return;
        m_answered = true;
        QMetaObject::invokeMethod(
            m_connection, [connection = m_connection, answer = std::move(answer)]() mutable { connection->deliver(std::move(answer)); },
            Qt::QueuedConnection);
    }

    void end(bool failed)
    {
        if (m_answered)
            return;
        // A producer that wrote nothing still needs its head sent, or the connection would go on
        // waiting for an answer.
        beginOnce();
        std::lock_guard<std::mutex> hold(m_state->lock);
        // Both flags change under one lock, so the connection cannot see the end without knowing
        // whether it failed.
        m_state->ended = true;
        m_state->failed = failed;
        if (!m_state->cancelled)
            QMetaObject::invokeMethod(m_state->connection, &HttpConnection::takeStreamParts, Qt::QueuedConnection);
    }

private:
    // The head is held back until the first write() or the end, which is what lets whole() replace
    // it. It is moved out here, so this must happen just once.
    void beginOnce()
    {
        if (m_begun)
            return;
        m_begun = true;
        QMetaObject::invokeMethod(
            m_connection, [connection = m_connection, head = std::move(m_head)]() mutable { connection->beginStream(std::move(head)); },
            Qt::QueuedConnection);
    }

    HttpConnection* m_connection;
    std::shared_ptr<HttpStreamState> m_state;
    HttpResponse m_head;
    bool m_begun = false;
    bool m_answered = false;
};

} // namespace

void HttpServer::stream(HttpConnection* connection, std::shared_ptr<HttpStreamState> state, HttpResponse answer)
{
    std::function<void(HttpBodyWriter&)> produce = std::move(answer.stream);
    // The producer stays with the worker; what remains of the answer travels to the connection's
    // thread as the head.
    answer.stream = nullptr;
    StreamWriter writer(connection, std::move(state), std::move(answer));
    bool failed = false;
    try {
        produce(writer);
    } catch (const std::exception& e) {
        qCWarning(lcHttp) << "streamed answer failed:" << e.what();
        failed = true;
    } catch (...) {
        qCWarning(lcHttp) << "streamed answer failed";
        failed = true;
    }
    // Runs after success and failure alike, because the connection waits for the end. If the
    // producer threw after an accepted whole(), that answer stands.
    writer.end(failed);
}

void HttpServer::onConnectionClosed(HttpConnection* connection)
{
    m_connections.remove(connection);
    forget(connection);
    // This slot runs inside a signal of the connection itself, so deleting it directly would
    // destroy an object still in use.
    connection->deleteLater();
    // A running grace timer means shutdown() is waiting for this. Stopping it keeps stopped() from
    // being emitted a second time by the timeout.
    if (m_stopping && m_connections.isEmpty() && m_graceTimer.isActive()) {
        m_graceTimer.stop();
        qCInfo(lcHttp) << "all connections closed";
        emit stopped();
    }
}

void HttpServer::forget(HttpConnection* connection)
{
    // Refused connections were never entered in m_served and have no count to give back.
    const auto it = m_served.constFind(connection);
    if (it == m_served.cend())
        return;
    const auto n = m_perSource.find(*it);
    // A counter going from 2 to 1 stays; one reaching 0 is removed, so the table does not grow
    // with every address ever seen. The entry in m_served goes last because its value is the key
    // used here.
    if (n != m_perSource.end() && --*n <= 0)
        m_perSource.erase(n);
    m_served.erase(it);
}

void HttpServer::shutdown(int graceMs)
{
    m_stopping = true;
    m_listener.close();
    if (m_connections.isEmpty()) {
        // Queued, so the signal arrives after shutdown() has returned, when the caller is back in
        // the event loop.
        QMetaObject::invokeMethod(this, &HttpServer::stopped, Qt::QueuedConnection);
        return;
    }
    // Started before the loop, since closing the last idle connection there may lead straight to
    // onConnectionClosed(), which checks that the timer is active.
    m_graceTimer.start(qMax(graceMs, 0));
    // A copy, because connections that close during the loop are removed from m_connections.
    const auto connections = m_connections;
    for (HttpConnection* c : connections)
        c->closeWhenIdle();
}

// Streams are cancelled before the wait: a worker blocked in write() needs this thread to send its
// data, and this thread is about to block. With waitMs of -1 the wait has no limit. On false the
// connections are left in place, and close() can be called again.
bool HttpServer::close(int waitMs)
{
    m_stopping = true;
    m_graceTimer.stop();
    m_listener.close();
    // Workers writing answers stop at their next part.
    for (HttpConnection* c : std::as_const(m_connections))
        c->cancelStream();
    // A worker still running holds its connection: then nothing is closed.
    if (!m_pool.waitForDone(waitMs))
        return false;
    // No worker is left, but answers may still be queued for these connections; Qt discards them
    // when the receiver is deleted.
    const auto connections = m_connections;
    m_connections.clear();
    m_served.clear();
    m_perSource.clear();
    for (HttpConnection* c : connections) {
        // Keeps a closed() emitted during deletion from reaching onConnectionClosed(), which would
        // schedule the same object for deletion again.
        disconnect(c, nullptr, this, nullptr);
        delete c;
    }
    return true;
}

QString HttpServer::baseUrl() const
{
    const QHostAddress address = serverAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
    return QStringLiteral("%1://%2:%3").arg(isTls() ? QStringLiteral("https") : QStringLiteral("http"), host).arg(serverPort());
}

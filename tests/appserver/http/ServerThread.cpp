#include "ServerThread.h"

#include <QSemaphore>

ServerThread::ServerThread(HttpServerConfig config, HttpServer::Handler handler)
    : ServerThread(std::move(config), HttpServer::RequestHandler([handler = std::move(handler)](const HttpRequestHead&,
                                                                                                const QByteArray& body,
                                                                                                const HttpPeer& peer) {
          HttpResponse r;
          r.contentType = QByteArrayLiteral("application/cbor");
          r.body << handler(body, peer);
          return r;
      }))
{
}

ServerThread::ServerThread(HttpServerConfig config, HttpServer::RequestHandler handler)
{
    m_thread.start();
    m_anchor = std::make_unique<QObject>();
    m_anchor->moveToThread(&m_thread);
    QMetaObject::invokeMethod(m_anchor.get(), [&] {
        m_server = new HttpServer(std::move(config), std::move(handler));
        m_listening = m_server->listen();
        m_error = m_server->errorString();
        m_port = m_server->serverPort();
    }, Qt::BlockingQueuedConnection);
}

ServerThread::~ServerThread()
{
    QMetaObject::invokeMethod(m_anchor.get(), [this] {
        delete m_server;
        m_anchor.reset();
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

int ServerThread::connectionCount()
{
    int n = 0;
    QMetaObject::invokeMethod(m_anchor.get(), [&] { n = m_server->connectionCount(); }, Qt::BlockingQueuedConnection);
    return n;
}

bool ServerThread::shutdown(int graceMs, int waitMs)
{
    auto stopped = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(m_anchor.get(), [&, stopped] {
        QObject::connect(m_server, &HttpServer::stopped, m_server, [stopped] { stopped->release(); });
        m_server->shutdown(graceMs);
    }, Qt::BlockingQueuedConnection);
    return stopped->tryAcquire(1, waitMs);
}

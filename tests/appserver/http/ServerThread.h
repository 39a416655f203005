#pragma once
// Runs an HttpServer in a thread of its own, so a test can talk to it with blocking
// sockets from the test's thread.
#include "appserver/http/HttpServer.h"

#include <QThread>
#include <memory>

class ServerThread {
public:
    ServerThread(HttpServerConfig config, HttpServer::Handler handler);
    ServerThread(HttpServerConfig config, HttpServer::RequestHandler handler);
    ~ServerThread();

    bool isListening() const { return m_listening; }
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    int connectionCount();
    // Calls HttpServer::shutdown(graceMs) and waits up to waitMs for stopped().
    bool shutdown(int graceMs, int waitMs);

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_anchor;
    HttpServer* m_server = nullptr;
    bool m_listening = false;
    QString m_error;
    quint16 m_port = 0;
};

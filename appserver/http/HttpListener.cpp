/*
 * Overrides QTcpServer's hook, so sockets bypass its pending-connection queue. They are created
 * without a parent, and m_accept takes over the pointer; a descriptor that cannot be taken is
 * logged and dropped.
 */
#include "appserver/http/HttpListener.h"

#include "appserver/http/HttpLogging.h"

#include <QSslSocket>

HttpListener::HttpListener(Accept accept, QObject* parent) : QTcpServer(parent), m_accept(std::move(accept)) {}

void HttpListener::setTlsConfiguration(const QSslConfiguration& config)
{
    m_tlsConfig = config;
    m_tls = true;
}

void HttpListener::incomingConnection(qintptr descriptor)
{
    QTcpSocket* socket = nullptr;
    if (m_tls) {
        auto* ssl = new QSslSocket;
        if (!ssl->setSocketDescriptor(descriptor)) {
            qCWarning(lcHttp) << "cannot take an accepted connection:" << ssl->errorString();
            delete ssl;
            return;
        }
        ssl->setSslConfiguration(m_tlsConfig);
        // The handshake uses the configuration set just before. It finishes later in the event
        // loop, so m_accept receives a socket that is not yet encrypted.
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            qCWarning(lcHttp) << "cannot take an accepted connection:" << socket->errorString();
            delete socket;
            return;
        }
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_accept(socket);
}

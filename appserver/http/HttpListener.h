#pragma once
// The listening socket of an HttpServer. Each accepted descriptor becomes a QTcpSocket,
// or a QSslSocket that starts its server handshake when a TLS configuration is set.
#include <QSslConfiguration>
#include <QTcpServer>
#include <functional>

class HttpListener : public QTcpServer {
    Q_OBJECT
public:
    using Accept = std::function<void(QTcpSocket*)>;

    explicit HttpListener(Accept accept, QObject* parent = nullptr);

    void setTlsConfiguration(const QSslConfiguration& config);
    bool isTls() const { return m_tls; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Accept m_accept;
    QSslConfiguration m_tlsConfig;
    bool m_tls = false;
};

#pragma once
// HTTP/1.1 POST of application/cbor bodies to the application server, over plain TCP or
// TLS. Blocking: the caller (the user-interface thread) waits for the answer without a
// nested event loop, so no other event runs in the middle of a call. The connection is
// kept open between calls and reopened when the server has closed it.
//
//     HttpTransport t(QUrl(QStringLiteral("https://hcm.example:8443/rpc")));
//     t.setCaCertificateFile(QStringLiteral("/etc/tarvel/ca.pem")); // a private CA
//     QByteArray answer = t.roundTrip(body);
//
// TLS peers are verified against the system's CAs (and the given CA file) by default.
// A timeout or a connection that closes before the answer is complete raises
// EConnectionLost (the request may have been served); other failures ERemoteError.
#include "platform/remote/ITransport.h"
#include "platform/remote/WireLimits.h"

#include <QDeadlineTimer>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <memory>

class QTcpSocket;
class WireStreamDecoder;

class HttpTransport : public ITransport {
public:
    // Throws ERemoteError unless the URL is http:// or https:// with a host.
    explicit HttpTransport(const QUrl& url);
    ~HttpTransport() override;

    const QUrl& url() const { return m_url; }

    // Milliseconds a whole call may take, connection included. The default is well above
    // the server's statement timeout (30 s), so the server gives up on a runaway statement
    // and answers before the client gives up on the server.
    static constexpr int kDefaultTimeoutMsecs = 120000;
    void setTimeout(int msecs) { m_timeoutMsecs = msecs; }
    int timeout() const { return m_timeoutMsecs; }

    // Trusts the CA certificates (PEM) of the file besides the system's. Throws
    // ERemoteError when the file holds none.
    void setCaCertificateFile(const QString& path);
    // Verification of the TLS peer; on by default. Turning it off is for test setups only.
    void setPeerVerification(bool on) { m_verifyPeer = on; }
    bool peerVerification() const { return m_verifyPeer; }

    // The response body may be no larger than limits.maxMessageBytes.
    void setLimits(const WireLimits& limits) { m_limits = limits; }

    QByteArray roundTrip(const QByteArray& request) override;
    // Accepts a data packet's answer in parts (WireStream.h) and decodes each part as it
    // arrives; any other answer is decoded whole.
    WireResponse exchange(const QByteArray& request, const WireLimits& limits) override;
    // The parts the last exchange() decoded as they came; 0 when it came in one piece.
    int lastAnswerParts() const { return m_lastAnswerParts; }

    // Closes the kept connection.
    void disconnect();

private:
    struct Response {
        int status = 0;
        QByteArray reason;
        QByteArray contentType;
        QByteArray body;
        bool keepAlive = true;
        bool streamed = false; // the body went to the stream decoder
    };

    Response post(const QByteArray& request, WireStreamDecoder* stream);

    void connectIfNeeded(const QDeadlineTimer& deadline);
    void writeAll(const QByteArray& data, const QDeadlineTimer& deadline);
    QByteArray readLine(const QDeadlineTimer& deadline);
    QByteArray readExactly(qint64 n, const QDeadlineTimer& deadline);
    void waitForData(const QDeadlineTimer& deadline);
    Response readResponse(const QDeadlineTimer& deadline, WireStreamDecoder* stream = nullptr);
    [[noreturn]] void failSocket(const QString& what);
    [[noreturn]] void failTimeout();
    QString where() const;

    QUrl m_url;
    bool m_tls = false;
    QString m_host;
    quint16 m_port = 0;
    QByteArray m_target;     // path and query, as sent in the request line
    QByteArray m_hostHeader;
    int m_timeoutMsecs = kDefaultTimeoutMsecs;
    bool m_verifyPeer = true;
    QList<QSslCertificate> m_extraCas;
    WireLimits m_limits;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer; // received bytes not consumed yet
    int m_lastAnswerParts = 0;
};

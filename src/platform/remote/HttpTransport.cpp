/*
 * Carries one request at a time to the application server as an HTTP/1.1 POST over a plain or TLS
 * socket, with blocking calls. roundTrip and exchange both go through post, which reuses or opens
 * the connection, sends, and has readResponse take the answer apart. m_buffer holds bytes received
 * but not yet used; it belongs to the current socket, so disconnect drops both together. Timeouts
 * and broken connections are thrown as EConnectionLost, refused connections and malformed answers
 * as ERemoteError; nothing is sent again here.
 */
#include "platform/remote/HttpTransport.h"

#include "platform/core/Exception.h"
#include "platform/remote/EConnectionLost.h"
#include "platform/remote/WireStream.h"

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>

namespace {
constexpr qsizetype kMaxHeaderLine = 8 * 1024;
constexpr int kMaxHeaderLines = 100;
// Only scales the first reservation in readExactly; it does not limit a read.
constexpr qsizetype kReadChunk = 256 * 1024;

// Gives the time left in the form the socket's waitFor calls take, where -1 means no limit. A
// deadline that has passed gives 0, and the cap keeps a long rest within int.
int remainingMsecs(const QDeadlineTimer& deadline)
{
    const qint64 left = deadline.remainingTime();
    return left < 0 ? -1 : int(qMin<qint64>(left, std::numeric_limits<int>::max()));
}

// A short, printable excerpt of a body the server sent with an HTTP error.
QString bodyExcerpt(const QByteArray& body)
{
    // The cut at 200 bytes comes before decoding, so a character split by it shows as a
    // replacement character. simplified turns line breaks and runs of white space into single
    // spaces, which keeps the message on one line.
    QString text = QString::fromUtf8(body.left(200)).simplified();
    for (QChar& c : text)
        if (!c.isPrint())
            c = u'?';
    return text;
}
} // namespace

HttpTransport::HttpTransport(const QUrl& url) : m_url(url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw ERemoteError(QCoreApplication::translate("HttpTransport", "'%1' is not an http:// or https:// address of an application server")
                               .arg(url.toDisplayString()));
    m_tls = scheme == u"https";
    m_host = url.host();
    m_port = quint16(url.port(m_tls ? 443 : 80));
    // Stays percent-encoded because it goes into the request line as it is. An empty path becomes
    // a slash, so an address with just the query x=1 gives /?x=1.
    m_target = url.path(QUrl::FullyEncoded).toLatin1();
    if (m_target.isEmpty())
        m_target = "/";
    if (url.hasQuery())
        m_target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // QUrl returns an IPv6 host without brackets; ::1 becomes [::1] so that its colons are not
    // mixed up with the one before the port. The port is added only when the address names one.
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    m_hostHeader = host.contains(':') ? '[' + host + ']' : host;
    if (url.port() != -1)
        m_hostHeader += ':' + QByteArray::number(m_port);
}

HttpTransport::~HttpTransport() = default;

void HttpTransport::setCaCertificateFile(const QString& path)
{
    // FixedString keeps characters such as * or [ in the path from being read as a pattern.
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (certs.isEmpty())
        throw ERemoteError(QCoreApplication::translate("HttpTransport", "The file '%1' holds no CA certificate").arg(path));
    // The open connection was made with the former certificates, so it is dropped and the next
    // request connects with the new ones. A file without certificates throws earlier and changes
    // nothing.
    m_extraCas = certs;
    disconnect();
}

QString HttpTransport::where() const { return QStringLiteral("%1:%2").arg(m_host).arg(m_port); }

// Also works with no socket open. abort does not wait for unsent data, and the buffer is cleared
// so that the rest of one answer is not read as the start of the next.
void HttpTransport::disconnect()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_buffer.clear();
}

// Serves connecting, sending and reading alike, so a timeout counts as a lost connection whichever
// step it strikes. The limit is shown in seconds: 2500 ms gives 2.5.
void HttpTransport::failTimeout()
{
    disconnect();
    throw EConnectionLost(QCoreApplication::translate("HttpTransport", "The application server at %1 did not answer within %2 seconds")
                           .arg(where())
                           .arg(m_timeoutMsecs / 1000.0, 0, 'g', 3));
}

// Throws in every case; what names the step under way for the message.
void HttpTransport::failSocket(const QString& what)
{
    // Read now, because disconnect below destroys the socket that holds them.
    const QAbstractSocket::SocketError err = m_socket ? m_socket->error() : QAbstractSocket::UnknownSocketError;
    const QString detail = m_socket ? m_socket->errorString() : QString();
    QString message;
    // Once the request is on its way the server may have served it.
    bool lost = false;
    switch (err) {
    case QAbstractSocket::SocketTimeoutError:
        failTimeout();
    // A refused connection, an unknown host and a failed handshake come before any request is
    // sent, so lost stays false for them.
    case QAbstractSocket::ConnectionRefusedError:
        message = QCoreApplication::translate("HttpTransport", "Cannot connect to the application server at %1: the connection was refused").arg(where());
        break;
    case QAbstractSocket::HostNotFoundError:
        message = QCoreApplication::translate("HttpTransport", "Cannot connect to the application server: host %1 not found").arg(m_host);
        break;
    case QAbstractSocket::RemoteHostClosedError:
        message = QCoreApplication::translate("HttpTransport", "The application server at %1 closed the connection while %2").arg(where(), what);
        lost = true;
        break;
    case QAbstractSocket::SslHandshakeFailedError: {
        // The list of handshake errors says what was wrong with the certificate; the socket's own
        // text serves only when the list is empty.
        QStringList errors;
        if (auto* ssl = qobject_cast<QSslSocket*>(m_socket.get()))
            for (const QSslError& e : ssl->sslHandshakeErrors())
                errors << e.errorString();
        message = QCoreApplication::translate("HttpTransport", "The TLS handshake with the application server at %1 failed: %2")
                      .arg(where(), errors.isEmpty() ? detail : errors.join(QStringLiteral("; ")));
        break;
    }
    default:
        message = QCoreApplication::translate("HttpTransport", "Communication with the application server at %1 failed while %2: %3").arg(where(), what, detail);
        lost = true;
        break;
    }
    disconnect();
    if (lost)
        throw EConnectionLost(message);
    throw ERemoteError(message);
}

// Returns with a connected socket, encrypted for https, and an empty m_buffer, or throws.
void HttpTransport::connectIfNeeded(const QDeadlineTimer& deadline)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        // A kept connection may have been closed by the server meanwhile (idle timeout):
        // look without waiting; data nobody asked for also means it cannot be reused.
        if (m_socket->bytesAvailable() == 0)
            m_socket->waitForReadyRead(0);
        // Leftover bytes in the socket or the buffer would be taken for the coming answer, so such
        // a connection is replaced.
        if (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0 && m_buffer.isEmpty())
            return;
    }
    disconnect();
    if (m_tls) {
        if (!QSslSocket::supportsSsl())
            throw ERemoteError(QCoreApplication::translate("HttpTransport", "TLS is not available on this computer (no TLS library was found)"));
        auto ssl = std::make_unique<QSslSocket>();
        // Starts from the socket's own configuration; the extra certificates join those already in
        // it rather than replace them.
        QSslConfiguration conf = ssl->sslConfiguration();
        if (!m_extraCas.isEmpty())
            conf.addCaCertificates(m_extraCas);
        conf.setPeerVerifyMode(m_verifyPeer ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
        ssl->setSslConfiguration(conf);
        m_socket = std::move(ssl);
        static_cast<QSslSocket*>(m_socket.get())->connectToHostEncrypted(m_host, m_port);
        // Waits for the connection and the handshake together, so they share the time left. The
        // deadline is tested first so that running out of time is reported as a timeout, whatever
        // error the socket holds.
        if (!static_cast<QSslSocket*>(m_socket.get())->waitForEncrypted(remainingMsecs(deadline))) {
            if (deadline.hasExpired())
                failTimeout();
            failSocket(QCoreApplication::translate("HttpTransport", "connecting"));
        }
    } else {
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(m_host, m_port);
        if (!m_socket->waitForConnected(remainingMsecs(deadline))) {
            if (deadline.hasExpired())
                failTimeout();
            failSocket(QCoreApplication::translate("HttpTransport", "connecting"));
        }
    }
}

void HttpTransport::writeAll(const QByteArray& data, const QDeadlineTimer& deadline)
{
    // write only queues the data; the loop below pushes it out, since one wait may send just a
    // part.
    if (m_socket->write(data) != data.size())
        failSocket(QCoreApplication::translate("HttpTransport", "sending the request"));
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(remainingMsecs(deadline))) {
            if (deadline.hasExpired())
                failTimeout();
            failSocket(QCoreApplication::translate("HttpTransport", "sending the request"));
        }
    }
}

// Moves what has arrived into m_buffer and waits only if nothing has. It promises no amount, so
// its callers loop until they have enough.
void HttpTransport::waitForData(const QDeadlineTimer& deadline)
{
    if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(remainingMsecs(deadline))) {
        if (deadline.hasExpired())
            failTimeout();
        // The request has already gone out here, so a close leaves open whether the server served
        // it.
        if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
            disconnect();
            throw EConnectionLost(QCoreApplication::translate("HttpTransport", "The application server at %1 closed the connection before answering").arg(where()));
        }
        failSocket(QCoreApplication::translate("HttpTransport", "waiting for the answer"));
    }
    m_buffer += m_socket->read(qMax<qint64>(m_socket->bytesAvailable(), 1));
}

// Returns the next line without its CR LF; the bytes behind it stay in m_buffer for the next read.
// An empty result is an empty line, which readResponse takes as the end of the headers.
QByteArray HttpTransport::readLine(const QDeadlineTimer& deadline)
{
    for (;;) {
        const qsizetype eol = m_buffer.indexOf("\r\n");
        if (eol >= 0) {
            QByteArray line = m_buffer.left(eol);
            m_buffer.remove(0, eol + 2);
            return line;
        }
        // Reached only while no line end has come, so a line without one cannot grow without
        // bound.
        if (m_buffer.size() > kMaxHeaderLine) {
            disconnect();
            throw ERemoteError(QStringLiteral("The application server at %1 sent an overlong header line").arg(where()));
        }
        waitForData(deadline);
    }
}

QByteArray HttpTransport::readExactly(qint64 n, const QDeadlineTimer& deadline)
{
    QByteArray out;
    // Reserves at most 16 MiB ahead (64 times 256 KiB), since n is only what the server announced;
    // beyond that out grows as data arrives.
    out.reserve(qMin<qint64>(n, kReadChunk * 64));
    while (out.size() < n) {
        if (m_buffer.isEmpty())
            waitForData(deadline);
        // Takes no more than is missing; what follows, such as the line end after a chunk, stays
        // buffered.
        const qint64 take = qMin<qint64>(n - out.size(), m_buffer.size());
        out.append(m_buffer.constData(), take);
        m_buffer.remove(0, take);
    }
    return out;
}

// Reads one answer up to its last byte, which a kept connection depends on. The body ends by
// chunks, by Content-Length or by the close of the connection, tried in that order. stream may be
// null; the body is then gathered in the result.
HttpTransport::Response HttpTransport::readResponse(const QDeadlineTimer& deadline, WireStreamDecoder* stream)
{
    Response rs;
    qint64 contentLength = -1;
    bool chunked = false;
    bool ok = false;
    // 1xx answers (100 Continue) may precede the real one.
    for (int informational = 0; rs.status < 200; ++informational) {
        // Lets up to ten 1xx answers come before the final one.
        if (informational > 10) {
            disconnect();
            throw ERemoteError(QStringLiteral("The application server at %1 sent no final answer").arg(where()));
        }
        const QByteArray statusLine = readLine(deadline);
        const QList<QByteArray> parts = statusLine.split(' ');
        // Cleared so that a line that is not HTTP fails the range check even when ok is still true
        // from an earlier answer.
        rs.status = 0;
        if (parts.size() >= 2 && parts[0].startsWith("HTTP/1."))
            rs.status = parts[1].toInt(&ok);
        if (!ok || rs.status < 100 || rs.status > 999) {
            disconnect();
            throw ERemoteError(QStringLiteral("The application server at %1 did not answer in HTTP").arg(where()));
        }
        // HTTP/1.1 keeps a connection open by default and HTTP/1.0 does not; a Connection header
        // below overrides either.
        rs.keepAlive = parts[0] != "HTTP/1.0";
        // Cut from the whole line because a reason may contain spaces: in HTTP/1.1 404 Not Found
        // it starts at 8 + 3 + 2 = 13.
        rs.reason = parts.size() > 2 ? statusLine.mid(parts[0].size() + parts[1].size() + 2) : QByteArray();

        // Starts over with each answer, so that a length sent with a 1xx does not frame the final
        // body.
        contentLength = -1;
        chunked = false;
        for (int lines = 0;; ++lines) {
            // A hundred header lines and the empty line after them still pass.
            if (lines > kMaxHeaderLines) {
                disconnect();
                throw ERemoteError(QStringLiteral("The application server at %1 sent too many headers").arg(where()));
            }
            const QByteArray line = readLine(deadline);
            if (line.isEmpty())
                break;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                contentLength = value.toLongLong(&ok);
                if (!ok || contentLength < 0) {
                    disconnect();
                    throw ERemoteError(QStringLiteral("The application server at %1 sent a bad Content-Length").arg(where()));
                }
            } else if (name == "transfer-encoding") {
                chunked = value.toLower().contains("chunked");
            } else if (name == "connection") {
                const QByteArray v = value.toLower();
                if (v.contains("close"))
                    rs.keepAlive = false;
                else if (v.contains("keep-alive"))
                    rs.keepAlive = true;
            } else if (name == "content-type") {
                rs.contentType = value.toLower();
            }
        }
    }

    // Disconnects first, because the unread rest of the body would otherwise stand before the next
    // answer.
    auto tooLarge = [this]() {
        disconnect();
        throw ERemoteError(QStringLiteral("The answer of the application server at %1 exceeds the limit of %2 bytes")
                               .arg(where())
                               .arg(m_limits.maxMessageBytes));
    };

    // An answer in parts is decoded part by part as its bytes come.
    if (stream && (rs.status != 200 || !rs.contentType.startsWith(wirestream::kStreamMediaType)))
        stream = nullptr;
    // Tells exchange whether the result is in the decoder or in body. An error answer is gathered
    // in body even when a decoder was passed, so that post can quote it.
    rs.streamed = stream != nullptr;
    if (chunked) {
        for (;;) {
            const QByteArray sizeLine = readLine(deadline);
            const qsizetype semi = sizeLine.indexOf(';');
            // The size is hexadecimal and an extension may follow it: 1a;x means 26 bytes.
            const qint64 size = (semi >= 0 ? sizeLine.left(semi) : sizeLine).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                disconnect();
                throw ERemoteError(QStringLiteral("The application server at %1 sent a bad chunk").arg(where()));
            }
            if (size == 0)
                break;
            if (stream) {
                stream->feed(readExactly(size, deadline));
            } else {
                if (rs.body.size() + size > m_limits.maxMessageBytes)
                    tooLarge();
                rs.body += readExactly(size, deadline);
            }
            // The data of a chunk must be followed directly by CR LF; anything else means that
            // size and data disagree.
            if (!readLine(deadline).isEmpty()) {
                disconnect();
                throw ERemoteError(QStringLiteral("The application server at %1 sent a bad chunk").arg(where()));
            }
        }
        // Reads past the trailer lines to the empty one, so nothing of this answer stays behind on
        // a kept connection.
        while (!readLine(deadline).isEmpty()) {
        }
    } else if (contentLength >= 0) {
        if (contentLength > m_limits.maxMessageBytes)
            tooLarge();
        rs.body = readExactly(contentLength, deadline);
        if (stream)
            stream->feed(std::exchange(rs.body, QByteArray()));
    } else {
        // No length: the body runs to the end of the connection.
        rs.keepAlive = false;
        // Bytes that arrived together with the headers are the start of the body.
        rs.body = m_buffer;
        m_buffer.clear();
        for (;;) {
            if (rs.body.size() > m_limits.maxMessageBytes)
                tooLarge();
            if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(remainingMsecs(deadline))) {
                if (deadline.hasExpired())
                    failTimeout();
                // The wait failed with time left, which is taken as the close that ends the body.
                break;
            }
            rs.body += m_socket->readAll();
        }
        if (stream)
            stream->feed(std::exchange(rs.body, QByteArray()));
    }
    return rs;
}

QByteArray HttpTransport::roundTrip(const QByteArray& request)
{
    // Without a decoder, post offers only application/cbor in Accept and the body is returned
    // undecoded.
    return post(request, nullptr).body;
}

WireResponse HttpTransport::exchange(const QByteArray& request, const WireLimits& limits)
{
    WireStreamDecoder stream(limits);
    Response rs;
    try {
        rs = post(request, &stream);
    } catch (...) {
        // A part refused halfway leaves the rest of the answer unread.
        disconnect();
        throw;
    }
    // Zero stands for an answer that came whole.
    m_lastAnswerParts = rs.streamed ? stream.parts() : 0;
    if (rs.streamed)
        return stream.finish();
    return decodeResponse(rs.body, limits);
}

HttpTransport::Response HttpTransport::post(const QByteArray& request, WireStreamDecoder* stream)
{
    // Set once and handed to each step, so the timeout bounds the whole trip and not the pause
    // between bytes: of 30 seconds, 10 spent connecting leave 20 for the rest. A negative timeout
    // means no limit.
    const QDeadlineTimer deadline(m_timeoutMsecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(m_timeoutMsecs));
    connectIfNeeded(deadline);

    QByteArray head;
    head.reserve(256);
    head += "POST " + m_target + " HTTP/1.1\r\n";
    head += "Host: " + m_hostHeader + "\r\n";
    head += "Content-Type: application/cbor\r\n";
    head += stream ? QByteArrayLiteral("Accept: application/cbor-seq, application/cbor\r\n")
                   : QByteArrayLiteral("Accept: application/cbor\r\n");
    head += "Content-Length: " + QByteArray::number(request.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    writeAll(head + request, deadline);

    Response rs = readResponse(deadline, stream);
    // Done before the status is judged, so that an error answer does not leave a connection behind
    // that the server is closing.
    if (!rs.keepAlive)
        disconnect();
    // The body has been read in full by now, so for roundTrip a kept connection stays usable after
    // this error; exchange drops it on any exception.
    if (rs.status != 200) {
        QString message = QCoreApplication::translate("HttpTransport", "The application server at %1 answered HTTP %2 %3")
                              .arg(where())
                              .arg(rs.status)
                              .arg(QString::fromLatin1(rs.reason).trimmed());
        if (rs.contentType.startsWith("text/") && !rs.body.isEmpty())
            message += QStringLiteral(": ") + bodyExcerpt(rs.body);
        throw ERemoteError(message.trimmed());
    }
    // The prefix also lets application/cbor-seq pass, the other type offered in Accept. An answer
    // without a Content-Type is accepted.
    if (!rs.contentType.isEmpty() && !rs.contentType.startsWith("application/cbor")) {
        disconnect();
        throw ERemoteError(QStringLiteral("The application server at %1 answered with %2 instead of application/cbor")
                               .arg(where(), QString::fromLatin1(rs.contentType)));
    }
    return rs;
}

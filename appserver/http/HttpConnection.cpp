/*
 * Serves one client socket for its whole life as a state machine driven by socket signals and a
 * single timer. A request goes from head to checks to body, is handed to the dispatch callback,
 * and comes back either whole through deliver or in pieces through prepareStream, beginStream and
 * takeStreamParts. Both ways meet in sendResponse and pumpWrite; after the last byte the
 * connection takes the next request, drains or closes. Everything ends in finish, which announces
 * the closing once. Only HttpStreamState, shared with the producer of a streamed answer, is
 * guarded by a lock; the other members are used without one.
 */
#include "appserver/http/HttpConnection.h"

#include "appserver/http/HttpLogging.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <limits>

#include <sys/socket.h>

namespace {

// Bytes handed to the socket at a time, so a large answer is never copied whole into the
// socket's own buffer.
constexpr qsizetype kWriteChunk = 256 * 1024;
// Bytes the socket may buffer on its side of us; beyond it the kernel holds the rest and
// the client is slowed down.
constexpr qint64 kSocketReadBuffer = 256 * 1024;
// After refusing a request with unread bytes behind it, its rest is read and dropped for
// this long, so the refusal reaches the client before the connection closes.
constexpr int kDrainMs = 2000;
// Limit on what one pass over the socket may drop while draining; reaching it ends the connection
// without waiting for kDrainMs.
constexpr qint64 kDrainBytes = qint64(4) * 1024 * 1024;

// A status not listed still yields a valid status line, with "Error" as its text; clients act on
// the number.
const char* reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, const HttpServerConfig& config, Dispatch dispatch, QObject* parent)
    : QObject(parent),
      m_socket(socket),
      m_config(config),
      m_dispatch(std::move(dispatch)),
      m_parser(config.maxHeaderBytes, config.maxHeaderCount)
{
    // The socket becomes a child of the connection and is destroyed with it.
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketReadBuffer);
    m_peer.address = m_socket->peerAddress();
    m_peer.port = m_socket->peerPort();
    m_peer.encrypted = qobject_cast<QSslSocket*>(m_socket) != nullptr;

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(m_socket, &QIODevice::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QIODevice::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpConnection::onDisconnected);
    // An error can leave the socket unconnected, so it is also treated as a disconnection.
    // onDisconnected ignores the second call when the disconnected signal arrives as well.
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            qCDebug(lcHttp) << "connection" << m_peer.address << m_peer.port << "error:" << m_socket->errorString();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });
    if (auto* ssl = qobject_cast<QSslSocket*>(m_socket)) {
        // With TLS, pendingOutput also counts ciphertext, so writing must resume, and the answer
        // be completed, when that ciphertext leaves and not only when plain bytes are accepted.
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::onBytesWritten);
        connect(ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& e : errors)
                qCDebug(lcHttp) << "TLS error from" << m_peer.address << e.errorString();
        });
    }
}

HttpConnection::~HttpConnection()
{
    // The producer may hold the shared stream state longer than this object lives; cancelling
    // clears its pointer back to the connection and wakes it if it waits for room.
    cancelStream();
}

// Called once the owner is ready for the connection to run. A non-empty refusal is answered with
// 503 through sendResponse and not sendError, which would ask for a drain.
void HttpConnection::start(const QByteArray& refusal)
{
    if (!refusal.isEmpty()) {
        // Nothing of the client's is read: the refusal is written and the connection
        // closed at once, so refused connections never pile up while they drain.
        m_state = State::ReadingHead;
        sendResponse(503, "text/plain", {refusal + '\n'}, true, "Retry-After: 5\r\n");
        return;
    }
    m_state = State::ReadingHead;
    // Until the first byte comes, a plain connection has the idle limit and a TLS one the header
    // limit; readHead then starts the header limit for both.
    arm(m_peer.encrypted ? m_config.headerTimeoutMs : m_config.idleTimeoutMs);
    // Bytes that reached the socket before readyRead was connected give no new signal, so they are
    // looked for here.
    onReadyRead();
}

void HttpConnection::arm(int ms)
{
    // Starting the single timer replaces the earlier deadline, so one limit is in force at a time.
    // A zero or negative limit becomes 1 ms.
    m_timer.start(qMax(ms, 1));
}

void HttpConnection::onReadyRead()
{
    switch (m_state) {
    case State::ReadingHead:
        readHead();
        break;
    case State::ReadingBody:
        readBody();
        break;
    case State::Draining: {
        qint64 dropped = 0;
        char scratch[16 * 1024];
        while (m_socket->bytesAvailable() > 0 && dropped < kDrainBytes) {
            const qint64 n = m_socket->read(scratch, sizeof scratch);
            if (n <= 0)
                break;
            dropped += n;
        }
        if (dropped >= kDrainBytes)
            finish();
        break;
    }
    default:
        // Further bytes wait in the socket until the request in progress is answered.
        break;
    }
}

// Collects bytes in m_in until the parser reports a complete head or an error. m_in may already
// hold a pipelined request left by readBody, which is why parsing is tried even when the socket
// has nothing new.
void HttpConnection::readHead()
{
    for (;;) {
        // No more than a head's worth is taken from the socket before the head is parsed.
        const qint64 room = qint64(m_config.maxHeaderBytes) + 4 - m_in.size();
        if (room > 0 && m_socket->bytesAvailable() > 0) {
            const bool wasEmpty = m_in.isEmpty();
            m_in.append(m_socket->read(room));
            // The header limit runs from the first byte and is not extended by later ones, so a
            // head sent in small pieces still has to be complete in time.
            if (wasEmpty && !m_in.isEmpty()) {
                m_requestClock.start();
                arm(m_config.headerTimeoutMs);
            }
        }
        if (m_in.isEmpty())
            return;

        switch (m_parser.parse(m_in)) {
        case HttpRequestParser::Result::NeedMore:
            if (m_socket->bytesAvailable() > 0 && m_in.size() < qint64(m_config.maxHeaderBytes) + 4)
                continue;
            return;
        case HttpRequestParser::Result::Error:
            sendError(m_parser.errorStatus(), m_parser.errorReason());
            return;
        case HttpRequestParser::Result::Complete:
            m_head = m_parser.head();
            // What follows the head stays in m_in: it is the beginning of the body or, without a
            // body, of the next request.
            m_in.remove(0, m_parser.headBytes());
            beginRequest();
            return;
        }
    }
}

// Checks the head before any more of the body is read and answers a refusal through sendError,
// which decides whether the connection can go on. Transfer codings are refused first because the
// later checks and readBody measure the body by Content-Length alone.
void HttpConnection::beginRequest()
{
    const bool isRpc = m_head.path == m_config.rpcPath.toUtf8();
    const bool isHealth = m_head.path == "/health";
    const bool hasBody = m_head.contentLength > 0 || m_head.hasTransferEncoding;

    if (m_head.hasTransferEncoding) {
        sendError(501, "transfer codings are not supported; send Content-Length");
        return;
    }
    if (isHealth) {
        if (m_head.method != "GET" && m_head.method != "HEAD") {
            sendError(405, "use GET", "Allow: GET, HEAD\r\n");
            return;
        }
        if (hasBody) {
            sendError(400, "a health check carries no body");
            return;
        }
        sendResponse(200, "text/plain", {QByteArrayLiteral("ok\n")}, !m_head.keepAlive || m_closeRequested, {}, m_head.method == "HEAD");
        return;
    }
    if (!isRpc) {
        sendError(404, "no such path");
        return;
    }
    if (m_head.method != "POST") {
        sendError(405, "use POST", "Allow: POST\r\n");
        return;
    }
    // A negative length means that the head gave none; an explicit length of 0 passes and
    // dispatches an empty body.
    if (m_head.contentLength < 0) {
        sendError(411, "Content-Length is required");
        return;
    }
    if (m_head.contentLength > m_config.maxBodyBytes) {
        sendError(413, "request too large");
        return;
    }
    if (!m_config.acceptedMediaTypes.contains(m_head.mediaType)) {
        sendError(415, "the body must be " + m_config.acceptedMediaTypes.value(0));
        return;
    }

    const qint64 len = m_head.contentLength;
    m_bodyClock.start();
    m_state = State::ReadingBody;
    // Sent only after all checks have passed, so a waiting client does not send a body that would
    // be refused, and only while part of the body is missing. The state is not Writing yet, so
    // onBytesWritten ignores these bytes.
    if (m_head.expectContinue && m_head.versionMinor >= 1 && m_in.size() < len)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    // The declared length reserves at most 16 MiB in advance; a longer body makes the buffer grow
    // as its bytes arrive.
    if (len > m_in.size())
        m_in.reserve(qsizetype(qMin<qint64>(len, qint64(16) * 1024 * 1024)));
    readBody();
}

// Time left for the body, zero or negative when it is used up. With a minimum of 1000 bytes/s and
// 5000 bytes received, 5000 ms are added to bodyTimeoutMs before the elapsed time is taken off. A
// rate of zero adds nothing, leaving a fixed limit.
qint64 HttpConnection::bodyTimeLeftMs() const
{
    // The time the bytes received so far buy at the minimum rate, beyond the allowance.
    const qint64 received = qMin<qint64>(m_in.size(), m_head.contentLength);
    const qint64 rate = m_config.minBodyBytesPerSecond;
    const qint64 earned = rate > 0 ? received * 1000 / rate : 0;
    return qint64(m_config.bodyTimeoutMs) + earned - m_bodyClock.elapsed();
}

void HttpConnection::armBodyDeadline()
{
    arm(int(qBound<qint64>(1, bodyTimeLeftMs(), qint64(std::numeric_limits<int>::max()))));
}

// Takes what the socket has and returns if the body is still short, to be called again by
// readyRead. Each return arms the deadline anew, since the bytes just received have earned more
// time.
void HttpConnection::readBody()
{
    const qint64 len = m_head.contentLength;
    while (m_in.size() < len) {
        const qint64 want = qMin(len - m_in.size(), m_socket->bytesAvailable());
        if (want <= 0) {
            armBodyDeadline();
            return;
        }
        const qsizetype old = m_in.size();
        // Reads straight into m_in, then cuts it to what really arrived: with 100 bytes held, 50
        // wanted and 30 read, it grows to 150 and shrinks to 130. A failed read counts as 0 bytes.
        m_in.resize(old + qsizetype(want));
        const qint64 n = m_socket->read(m_in.data() + old, want);
        m_in.resize(old + qsizetype(qMax<qint64>(n, 0)));
        if (n <= 0) {
            armBodyDeadline();
            return;
        }
    }

    QByteArray body;
    if (m_in.size() == len) {
        // The usual case hands the buffer over without copying. Otherwise m_in holds more than
        // this body, and the surplus is kept as the beginning of the next request.
        body = std::move(m_in);
        m_in = QByteArray();
    } else {
        body = m_in.left(len);
        m_in.remove(0, len);
    }
    m_timer.stop();
    // Set before the dispatch: if the answer came during that call, setting it afterwards would
    // overwrite the Writing state. No timer runs while the request is processed.
    m_state = State::Processing;
    m_dispatch(this, std::move(body));
}

void HttpConnection::deliver(HttpResponse answer)
{
    if (m_disconnected) {
        finish();
        return;
    }
    // A status other than 200 without a content type is a bare error whose body is the reason
    // text. The request body was read in full, so the connection may stay open.
    if (answer.contentType.isEmpty() && answer.status != 200)
        sendError(answer.status, answer.body.join(), {}, true);
    else
        sendResponse(answer.status, answer.contentType, std::move(answer.body), !m_head.keepAlive || m_closeRequested,
                     answer.extraHeaders);
}

// Must come before beginStream, whose head is already counted in the shared state. An earlier
// stream is cancelled first, so its producer cannot reach this connection any more.
std::shared_ptr<HttpStreamState> HttpConnection::prepareStream()
{
    cancelStream();
    m_stream = std::make_shared<HttpStreamState>();
    m_stream->connection = this;
    return m_stream;
}

void HttpConnection::beginStream(HttpResponse answer)
{
    // Set before sendResponse, which then announces chunked coding in place of a length that is
    // not known yet.
    m_streaming = true;
    m_streamEnded = false;
    if (m_disconnected || m_finished) {
        finish();
        return;
    }
    sendResponse(answer.status, answer.contentType, {}, !m_head.keepAlive || m_closeRequested, answer.extraHeaders);
}

// Moves the parts produced so far into the output list as HTTP chunks. Before the head is on its
// way, or after the end was queued, it does nothing and leaves the parts where they are.
void HttpConnection::takeStreamParts()
{
    if (!m_streaming || m_streamEnded || m_state != State::Writing)
        return;
    QList<QByteArray> parts;
    bool ended = false;
    bool failed = false;
    {
        std::lock_guard<std::mutex> hold(m_stream->lock);
        parts.swap(m_stream->parts);
        ended = m_stream->ended;
        failed = m_stream->failed;
    }
    // What was written and handed over already leaves the list, so it does not grow with
    // the answer.
    if (m_outIndex > 0) {
        // m_outPos stays valid: it is the offset within the segment at m_outIndex, which becomes
        // segment 0.
        m_out.remove(0, m_outIndex);
        m_outIndex = 0;
    }
    qint64 framing = 0;
    for (QByteArray& part : parts) {
        // An empty part must be skipped, since a chunk of size 0 tells the client that the answer
        // is complete.
        if (part.isEmpty())
            continue;
        // A 300-byte part becomes "12c\r\n", the data and "\r\n": 7 bytes of framing and 307 in
        // total. The framing is added to unsent because segmentWritten later subtracts every
        // segment, framing included.
        QByteArray size = QByteArray::number(part.size(), 16) + "\r\n";
        framing += size.size() + 2;
        m_outTotal += size.size() + part.size() + 2;
        m_out << std::move(size) << std::move(part) << QByteArrayLiteral("\r\n");
    }
    if (framing > 0) {
        std::lock_guard<std::mutex> hold(m_stream->lock);
        m_stream->unsent += framing;
    }
    // The status line has already been sent, so no error answer is possible. Closing without the
    // final chunk lets the client see that the answer is incomplete.
    if (failed) {
        qCWarning(lcHttp) << "answer to" << m_peer.address << "failed while it was sent";
        finish();
        return;
    }
    if (ended) {
        m_streamEnded = true;
        m_out << QByteArrayLiteral("0\r\n\r\n");
        m_outTotal += 5;
    }
    // pumpWrite may have stopped the timer while there was nothing to send, so the write limit
    // starts again with the new output.
    arm(m_config.writeTimeoutMs);
    pumpWrite();
}

void HttpConnection::cancelStream()
{
    if (!m_stream)
        return;
    {
        std::lock_guard<std::mutex> hold(m_stream->lock);
        m_stream->cancelled = true;
        m_stream->connection = nullptr;
        m_stream->parts.clear();
    }
    // A producer waiting for room would otherwise sleep on, as no further segment will be written;
    // it wakes to find cancelled set.
    m_stream->room.notify_all();
}

// Called when a segment has been handed to the socket in full. For a stream it frees the segment's
// memory and lowers unsent, waking the producer once that is within the window; the segments of a
// whole answer stay until finishResponse.
void HttpConnection::segmentWritten(qsizetype index)
{
    if (!m_streaming)
        return;
    const qint64 n = m_out.at(index).size();
    m_out[index] = QByteArray();
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(m_stream->lock);
        m_stream->unsent -= n;
        wake = m_stream->unsent <= HttpStreamState::kWindow;
    }
    if (wake)
        m_stream->room.notify_all();
}

void HttpConnection::sendError(int status, const QByteArray& reason, const QByteArray& extraHeaders, bool bodyConsumed)
{
    // The connection may serve another request only when the stream is known to be at a
    // request boundary: the refused request had no body, or its body was read.
    const bool intact = bodyConsumed
        || (m_parser.errorStatus() == 0 && m_head.contentLength <= 0 && !m_head.hasTransferEncoding && status != 408
            && status != 503);
    qCDebug(lcHttp) << "refused" << m_peer.address << m_head.method << m_head.path << status << reason;
    m_drainAfterWrite = !intact;
    sendResponse(status, "text/plain", {reason + '\n'}, !intact || !m_head.keepAlive || m_closeRequested, extraHeaders);
}

// Builds the head, queues it before the body and starts writing. Each line in extraHeaders must
// end with "\r\n", as the blank line that ends the head follows directly. With omitBody the
// Content-Length still gives the size of the body left out, as an answer to HEAD requires.
void HttpConnection::sendResponse(int status, const QByteArray& contentType, QList<QByteArray> body, bool close,
                                  const QByteArray& extraHeaders, bool omitBody)
{
    qint64 bodySize = 0;
    for (const QByteArray& b : body)
        bodySize += b.size();
    m_status = status;
    m_closeAfterWrite = close;
    QByteArray head;
    head.reserve(160 + extraHeaders.size());
    head += "HTTP/1.1 ";
    head += QByteArray::number(status);
    head += ' ';
    head += reasonPhrase(status);
    head += "\r\nContent-Type: ";
    head += contentType;
    if (m_streaming) {
        head += "\r\nTransfer-Encoding: chunked";
    } else {
        head += "\r\nContent-Length: ";
        head += QByteArray::number(bodySize);
    }
    head += "\r\nCache-Control: no-store\r\nConnection: ";
    head += close ? "close" : "keep-alive";
    head += "\r\n";
    head += extraHeaders;
    head += "\r\n";
    if (omitBody)
        body.clear();
    // A single body of up to 16 KiB is copied behind the head, so that both go to the socket in
    // one write.
    if (body.size() == 1 && bodySize <= 16 * 1024) {
        head += body.first();
        body.clear();
    }
    m_outTotal = head.size() + (omitBody ? 0 : bodySize);
    if (m_streaming) {
        // The head leaves the window as it is written, as the parts after it do.
        std::lock_guard<std::mutex> hold(m_stream->lock);
        m_stream->unsent += head.size();
    }
    m_out = std::move(body);
    m_out.prepend(std::move(head));
    m_outIndex = 0;
    m_outPos = 0;
    m_state = State::Writing;
    arm(m_config.writeTimeoutMs);
    pumpWrite();
}

qint64 HttpConnection::pendingOutput() const
{
    qint64 n = m_socket->bytesToWrite();
    if (auto* ssl = qobject_cast<QSslSocket*>(m_socket))
        n += ssl->encryptedBytesToWrite();
    return n;
}

// Hands over output while less than kWriteChunk is pending, and is called again as bytes leave. A
// 600 KiB segment goes out in pieces of 256, 256 and 88 KiB. The answer counts as finished only
// when the socket has nothing pending either, not when the last piece is handed over.
void HttpConnection::pumpWrite()
{
    while (m_outIndex < m_out.size() && pendingOutput() < kWriteChunk) {
        const QByteArray& src = m_out.at(m_outIndex);
        if (m_outPos >= src.size()) {
            segmentWritten(m_outIndex);
            ++m_outIndex;
            m_outPos = 0;
            continue;
        }
        const qsizetype n = qMin(kWriteChunk, src.size() - m_outPos);
        const qint64 w = m_socket->write(src.constData() + m_outPos, n);
        if (w <= 0) {
            finish();
            return;
        }
        m_outPos += qsizetype(w);
    }
    if (m_outIndex >= m_out.size() && m_streaming && !m_streamEnded) {
        // Waiting for the worker's next part: the client is not the one late.
        if (pendingOutput() == 0)
            m_timer.stop();
        return;
    }
    if (m_outIndex >= m_out.size() && pendingOutput() == 0)
        finishResponse();
}

void HttpConnection::onBytesWritten()
{
    if (m_state != State::Writing)
        return;
    // Progress restarts the limit, so it measures how long the client takes nothing, not how long
    // the whole answer takes.
    arm(m_config.writeTimeoutMs);
    pumpWrite();
}

void HttpConnection::finishResponse()
{
    qCDebug(lcHttp).nospace() << m_peer.address.toString() << ' ' << m_head.method << ' ' << m_head.path << ' '
                              << m_status << ' ' << m_outTotal << "B "
                              << (m_requestClock.isValid() ? m_requestClock.elapsed() : 0) << "ms";
    m_out.clear();
    m_outIndex = 0;
    m_outPos = 0;
    m_outTotal = 0;
    m_stream.reset();
    m_streaming = false;
    m_streamEnded = false;
    if (m_closeAfterWrite) {
        if (m_drainAfterWrite)
            beginDrain();
        else {
            // Set before disconnecting, which may signal the disconnection at once and run finish
            // from inside the call. If the closing takes longer, the timer ends it after kDrainMs.
            m_state = State::Closed;
            m_socket->disconnectFromHost();
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                finish();
            else
                arm(kDrainMs);
        }
        return;
    }
    startNextRequest();
}

void HttpConnection::startNextRequest()
{
    // Cleared so that an error in the next head is not judged by the method, length or keep-alive
    // of the request just answered.
    m_head = HttpRequestHead();
    m_state = State::ReadingHead;
    m_requestClock.invalidate();
    // Asked to stop while an answer whose head promised more was being written: done now,
    // unless the client has already sent its next request (that one is answered, with
    // Connection: close).
    if (m_closeRequested && m_in.isEmpty() && m_socket->bytesAvailable() == 0) {
        closeWhenIdle();
        return;
    }
    if (m_in.isEmpty()) {
        arm(m_config.idleTimeoutMs);
    } else {
        // readHead starts this clock only when m_in goes from empty to filled, so for bytes left
        // over it has to be started here.
        m_requestClock.start();
        arm(m_config.headerTimeoutMs);
    }
    // Bytes that came while the answer was being made (a pipelined request) are read from
    // the event loop, so a long pipeline does not nest calls.
    if (!m_in.isEmpty() || m_socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, [this] {
            // The state is checked again because a timeout or a close may have come before this
            // queued call runs.
            if (m_state == State::ReadingHead)
                readHead();
        }, Qt::QueuedConnection);
    }
}

void HttpConnection::beginDrain()
{
    m_state = State::Draining;
    m_in = QByteArray();
    // A plain connection is half-closed so the client sees the end of the answer while
    // what it still sends is read and dropped; TLS cannot half-close below the record layer.
    if (!m_peer.encrypted && m_socket->socketDescriptor() != -1)
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    arm(kDrainMs);
    // Bytes already waiting give no new signal, so they are dropped now. Draining does not restart
    // the timer, so kDrainMs covers the whole drain.
    onReadyRead();
}

// Closes at once only between requests. At any other time the flag makes the answers whose head is
// still to be written say "Connection: close", and startNextRequest checks it after an answer that
// had promised more.
void HttpConnection::closeWhenIdle()
{
    m_closeRequested = true;
    if (m_state == State::ReadingHead && m_in.isEmpty()) {
        m_state = State::Closed;
        m_socket->disconnectFromHost();
        finish();
    }
}

void HttpConnection::onTimeout()
{
    switch (m_state) {
    case State::ReadingHead:
        // With no byte of a request received the connection was merely idle and is closed without
        // an answer; a partly received head gets a 408.
        if (m_in.isEmpty()) {
            m_state = State::Closed;
            m_socket->disconnectFromHost();
            finish();
        } else {
            sendError(408, "request not received in time");
        }
        break;
    case State::ReadingBody:
        // The time left is worked out afresh, and if some remains the timer is armed for the rest
        // instead of dropping the client.
        if (bodyTimeLeftMs() > 0) {
            armBodyDeadline();
            break;
        }
        qCInfo(lcHttp) << "dropping" << m_peer.address << ": request body slower than"
                       << m_config.minBodyBytesPerSecond << "bytes/s";
        sendError(408, "request body not received in time");
        break;
    case State::Writing:
        qCDebug(lcHttp) << "client" << m_peer.address << "stopped reading its answer";
        finish();
        break;
    case State::Draining:
    case State::Closed:
    case State::Starting:
        finish();
        break;
    case State::Processing:
        break;
    }
}

void HttpConnection::onDisconnected()
{
    if (m_disconnected)
        return;
    m_disconnected = true;
    m_timer.stop();
    // A worker still holds the request: the connection stays until its answer arrives.
    if (m_state == State::Processing)
        return;
    finish();
}

// The single end of the connection, reached from several paths and sometimes from within itself:
// abort can signal a disconnection that leads back here. m_finished is therefore set first, so
// that closed is emitted once, and the emit comes last, after the stream is cancelled and the
// socket is down.
void HttpConnection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    cancelStream();
    m_state = State::Closed;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    emit closed(this);
}

/*
 * Sends one POST and blocks in a local event loop until the answer is whole or the exchange fails.
 * Socket signals drive it: once connected, start writes the head and pump feeds the body in
 * slices, while arriving bytes go through readAnswer to AnswerParser, which undoes the framing and
 * calls the owner's callbacks. Success and failure alike end in finish, which records the outcome
 * and quits the loop. The lambdas share post's local variables, and the callbacks run inside post
 * on the calling thread.
 */
#include "docservice/HttpExchange.h"

#include <QEventLoop>
#include <QIODevice>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Threshold on unsent bytes below which pump adds another slice. As a slice is at most 64 KB, the
// socket's queue stays under 320 KB however large the body is.
constexpr qint64 kWriteAhead = 256 * 1024;
constexpr qint64 kSlice = 64 * 1024;
// Limits what is buffered while a terminator is awaited: the blank line after the headers, or the
// line break of a chunk line.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

// The answer as it is read: head, then the body framed by its length, by chunks, or by the
// end of the connection.
class AnswerParser {
public:
    explicit AnswerParser(HttpExchange& owner) : m_owner(owner) {}

    // More asks for further bytes. Refused means that onData returned false, and Malformed leaves
    // its reason in error().
    enum class Result { More, Whole, Refused, Malformed };

    // Accepts slices cut at any point. Bytes gather in m_head until the blank line is found, so a
    // terminator split over two slices is still recognised; later slices go straight to the body
    // phases.
    Result feed(QByteArrayView bytes)
    {
        if (m_phase != Phase::Head)
            return bodyAll(bytes);
        m_head.append(bytes);
        while (m_phase == Phase::Head) {
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_head.size() > kMaxHeadBytes)
                    return malformed(QStringLiteral("the answer's headers do not end"));
                return Result::More;
            }
            const QByteArray headLines = m_head.left(end);
            m_head.remove(0, end + 4);
            // A 1xx answer leaves the phase as it is: the real answer follows.
            const Result r = readHead(headLines);
            if (r != Result::More)
                return r;
        }
        // Whatever followed the headers in the same slice is already body. It is moved to a local
        // that outlives the views passed to onData. The call is needed even when nothing is left,
        // since an answer without a body is reported as Whole here.
        const QByteArray rest = std::move(m_head);
        m_head = QByteArray();
        return bodyAll(rest);
    }

    // The connection ended: an answer framed by the end is whole now.
    bool wholeAtClose() const { return m_phase == Phase::ToClose || m_phase == Phase::Done; }
    bool answered() const { return m_answered; }
    QString error() const { return m_error; }

private:
    // Head leads to Length, ToClose, ChunkSize or directly to Done. A chunked body cycles through
    // ChunkSize, ChunkData and ChunkEnd until a chunk of size 0 leads to Trailer, whose blank line
    // leads to Done.
    enum class Phase { Head, Length, ToClose, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };

    Result malformed(const QString& text)
    {
        m_error = text;
        return Result::Malformed;
    }

    // Checks the status line, collects the headers and picks the body's framing. It returns More
    // on success, so feed tells an interim answer from a final one by whether m_phase has moved
    // on.
    Result readHead(const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int code = status.value(1).toInt(&ok);
        if (!status.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999)
            return malformed(QStringLiteral("the answer is not HTTP"));
        if (code < 200)
            return Result::More;
        HttpHeaders headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        m_answered = true;
        bool chunked = false;
        // -1 stands for no length given, which is different from a stated length of 0.
        qint64 length = -1;
        for (const auto& [name, value] : headers) {
            if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 && value.toLower().contains("chunked"))
                chunked = true;
            else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong(&ok);
            if (!ok)
                return malformed(QStringLiteral("the answer's length is not a number"));
        }
        // Chunked framing takes precedence over a Content-Length, so the total is then unknown and
        // onDownloadProgress receives -1.
        m_total = chunked ? -1 : length;
        if (m_owner.onHead)
            m_owner.onHead(code, headers);
        if (chunked)
            m_phase = Phase::ChunkSize;
        else if (length == 0 || code == 204 || code == 304)
            m_phase = Phase::Done;
        else if (length > 0) {
            m_phase = Phase::Length;
            m_left = length;
        } else {
            m_phase = Phase::ToClose;
        }
        return Result::More;
    }

    // Passes one slice of body to the owner. Empty slices are dropped, so onData is not called
    // without bytes, and progress is reported only after the slice was accepted.
    Result hand(QByteArrayView slice)
    {
        if (slice.isEmpty())
            return Result::More;
        m_received += slice.size();
        if (m_owner.onData && !m_owner.onData(slice))
            return Result::Refused;
        if (m_owner.onDownloadProgress)
            m_owner.onDownloadProgress(m_received, m_total);
        return Result::More;
    }

    // body() shortens the view by what it consumed, so this loop carries one slice through several
    // phases. Bytes left over after Done are ignored.
    Result bodyAll(QByteArrayView bytes)
    {
        while (!bytes.isEmpty() && m_phase != Phase::Done) {
            const Result r = body(bytes);
            if (r != Result::More)
                return r;
        }
        return m_phase == Phase::Done ? Result::Whole : Result::More;
    }

    // Takes what it can of bytes; more may be needed.
    Result body(QByteArrayView& bytes)
    {
        switch (m_phase) {
        case Phase::Length: {
            // Takes no more than the body still lacks: with 10 bytes left and 64 in the slice, 10
            // are handed on and the phase becomes Done.
            const qsizetype n = qsizetype(qMin<qint64>(m_left, bytes.size()));
            const Result r = hand(bytes.first(n));
            bytes = bytes.sliced(n);
            m_left -= n;
            if (r != Result::More)
                return r;
            if (m_left == 0) {
                m_phase = Phase::Done;
                return Result::Whole;
            }
            return Result::More;
        }
        case Phase::ToClose: {
            const Result r = hand(bytes);
            bytes = {};
            return r;
        }
        case Phase::ChunkSize:
        case Phase::ChunkEnd:
        case Phase::Trailer: {
            // Lines: collect up to the line break.
            const qsizetype nl = bytes.indexOf('\n');
            // A line may be spread over several slices, so its beginning waits in m_line until the
            // line break arrives.
            m_line.append(nl < 0 ? bytes : bytes.first(nl + 1));
            bytes = nl < 0 ? QByteArrayView() : bytes.sliced(nl + 1);
            if (m_line.size() > kMaxHeadBytes)
                return malformed(QStringLiteral("a chunk of the answer is malformed"));
            if (nl < 0)
                return Result::More;
            const QByteArray line = m_line.trimmed();
            m_line.clear();
            // The data of a chunk is followed by a line break of its own. Anything else on that
            // line means the stated size did not match the data.
            if (m_phase == Phase::ChunkEnd) {
                if (!line.isEmpty())
                    return malformed(QStringLiteral("a chunk of the answer is malformed"));
                m_phase = Phase::ChunkSize;
            } else if (m_phase == Phase::Trailer) {
                // Trailer fields are read and discarded; the blank line ends the answer.
                if (line.isEmpty()) {
                    m_phase = Phase::Done;
                    return Result::Whole;
                }
            } else {
                bool ok = false;
                const qsizetype semi = line.indexOf(';');
                // The size is hexadecimal and may be followed by an extension after a semicolon:
                // "1a;x=y" gives 26 bytes.
                const qint64 size = (semi < 0 ? line : line.left(semi)).trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0)
                    return malformed(QStringLiteral("a chunk of the answer is malformed"));
                if (size == 0) {
                    m_phase = Phase::Trailer;
                } else {
                    m_left = size;
                    m_phase = Phase::ChunkData;
                }
            }
            return Result::More;
        }
        case Phase::ChunkData: {
            const qsizetype n = qsizetype(qMin<qint64>(m_left, bytes.size()));
            const Result r = hand(bytes.first(n));
            bytes = bytes.sliced(n);
            m_left -= n;
            if (r != Result::More)
                return r;
            if (m_left == 0)
                m_phase = Phase::ChunkEnd;
            return Result::More;
        }
        case Phase::Done:
            bytes = {};
            return Result::Whole;
        case Phase::Head:
            break;
        }
        return Result::More;
    }

    HttpExchange& m_owner;
    Phase m_phase = Phase::Head;
    QByteArray m_head;
    QByteArray m_line;
    // Bytes still to come of the whole body in Length, or of the current chunk in ChunkData.
    qint64 m_left = 0;
    qint64 m_total = -1;
    qint64 m_received = 0;
    bool m_answered = false;
    QString m_error;
};

} // namespace

HttpExchange::Outcome HttpExchange::post(const QUrl& url, const HttpHeaders& headers, QIODevice* body, int timeoutMs)
{
    Outcome outcome;
    const bool tls = url.scheme() == u"https";
    std::unique_ptr<QTcpSocket> socket = tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    // By default Qt's read buffer is unlimited; the limit is what makes the peer wait while onData
    // is busy.
    socket->setReadBufferSize(kReadAhead);
    const quint16 port = quint16(url.port(tls ? 443 : 80));

    QByteArray head = "POST " + url.path(QUrl::FullyEncoded).toLatin1();
    // A URL without a path leaves only the method here, and the request line needs at least "/".
    if (head.endsWith("POST "))
        head += '/';
    if (url.hasQuery())
        head += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    head += " HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() > 0)
        head += ':' + QByteArray::number(url.port());
    head += "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    // Counted from the device's current position, because pump reads from there and must deliver
    // exactly the announced Content-Length.
    const qint64 bodySize = body ? body->size() - body->pos() : 0;
    head += "Content-Length: " + QByteArray::number(bodySize) + "\r\nConnection: close\r\n\r\n";

    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(qMax(1, timeoutMs));
    AnswerParser parser(*this);
    bool done = false;
    qint64 queued = 0; // of the body, handed to the socket
    qint64 written = 0; // of head and body, gone out
    const qint64 headSize = head.size();

    // Only the first call counts. Several signals may report the same ending, such as an error
    // followed by disconnected, and the later ones must not overwrite the outcome.
    auto finish = [&](Failure failure, const QString& text) {
        if (done)
            return;
        done = true;
        outcome.failure = failure;
        outcome.text = text;
        outcome.answered = parser.answered();
        idle.stop();
        loop.quit();
    };
    // Tops up the socket's queue and returns; bytesWritten calls it again as the queue drains. An
    // empty read before bodySize is reached fails the exchange, as the announced length can no
    // longer be met.
    auto pump = [&] {
        while (!done && body && queued < bodySize && socket->bytesToWrite() < kWriteAhead) {
            const QByteArray slice = body->read(qMin(kSlice, bodySize - queued));
            if (slice.isEmpty()) {
                finish(Failure::Other, QStringLiteral("the request could not be read: %1").arg(body->errorString()));
                return;
            }
            queued += slice.size();
            socket->write(slice);
        }
    };
    auto readAnswer = [&] {
        // Drains the socket in slices until it is empty or the exchange is settled, since one
        // readyRead may stand for more than kSlice bytes.
        while (!done && socket->bytesAvailable() > 0) {
            const QByteArray slice = socket->read(kSlice);
            switch (parser.feed(slice)) {
            case AnswerParser::Result::More:
                break;
            case AnswerParser::Result::Whole:
                finish(Failure::None, {});
                break;
            case AnswerParser::Result::Refused:
                finish(Failure::Refusal, QStringLiteral("the answer could not be kept"));
                break;
            case AnswerParser::Result::Malformed:
                finish(Failure::Other, parser.error());
                break;
            }
        }
    };
    // Bytes may still be buffered when the connection ends, so they are parsed before deciding
    // whether the answer is whole. Only an answer framed by the close, or already complete, counts
    // as success.
    auto closed = [&] {
        readAnswer();
        if (parser.wholeAtClose())
            finish(Failure::None, {});
        else
            finish(Failure::ClosedEarly, parser.answered() ? QStringLiteral("the connection closed in the middle of the answer")
                                                           : QStringLiteral("the connection closed before an answer"));
    };
    auto start = [&] {
        idle.start();
        socket->write(head);
        pump();
    };

    QObject::connect(&idle, &QTimer::timeout, &loop, [&] { finish(Failure::Timeout, QStringLiteral("no answer in time")); });
    // Over TLS the request waits for the end of the handshake, not just for the TCP connection.
    if (tls)
        QObject::connect(static_cast<QSslSocket*>(socket.get()), &QSslSocket::encrypted, &loop, start);
    else
        QObject::connect(socket.get(), &QTcpSocket::connected, &loop, start);
    QObject::connect(socket.get(), &QIODevice::bytesWritten, &loop, [&](qint64 n) {
        // Each movement in either direction restarts the timer, so the timeout limits a stall and
        // not the length of the whole exchange.
        idle.start();
        written += n;
        // The head is left out of the progress: with a 300-byte head, 1300 bytes written are
        // reported as 1000 of the body.
        if (onUploadProgress && written > headSize)
            onUploadProgress(qMin(written - headSize, bodySize), bodySize);
        pump();
    });
    QObject::connect(socket.get(), &QIODevice::readyRead, &loop, [&] {
        idle.start();
        readAnswer();
    });
    QObject::connect(socket.get(), &QAbstractSocket::disconnected, &loop, closed);
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        switch (e) {
        case QAbstractSocket::RemoteHostClosedError:
            closed();
            break;
        case QAbstractSocket::ConnectionRefusedError:
            finish(Failure::Refused, socket->errorString());
            break;
        case QAbstractSocket::HostNotFoundError:
            finish(Failure::HostNotFound, socket->errorString());
            break;
        default:
            // A complete answer may already be buffered when the error arrives. If so, readAnswer
            // settles the exchange as a success and the finish below has no effect.
            readAnswer();
            finish(parser.answered() || written > 0 ? Failure::ClosedEarly : Failure::Other, socket->errorString());
            break;
        }
    });

    // Started before connecting, so name lookup and connection setup fall under the timeout too.
    idle.start();
    if (tls)
        static_cast<QSslSocket*>(socket.get())->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
    // The exchange may already have been settled while connecting. A quit() issued before exec()
    // has no effect, so entering the loop then would leave nothing to end it.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Removes the signal connections first, so that abort() does not run the handlers again.
    socket->disconnect();
    socket->abort();
    return outcome;
}

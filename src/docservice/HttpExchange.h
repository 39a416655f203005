#pragma once
// One HTTP/1.1 POST over a connection of its own (QTcpSocket; QSslSocket for https): the
// request body read from a device as it is sent, the answer's body handed on in slices as
// it arrives. The socket reads no further ahead than a small buffer, so a large answer is
// never held by the transport: the peer waits while the caller puts each slice away.
//
//     HttpExchange x;
//     x.onHead = [&](int status, const HttpHeaders& headers) { ... };
//     x.onData = [&](QByteArrayView slice) { return target.write(slice); };
//     const HttpExchange::Outcome o = x.post(url, {{"Content-Type", type}}, &body, 60000);
//     if (o.failure != HttpExchange::Failure::None)
//         report(o.text);
//
// The call blocks the calling thread in a local event loop (user input excluded).
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QIODevice;
class QUrl;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class HttpExchange {
public:
    enum class Failure {
        None,         // an answer came whole
        Refused,      // nothing listens at the address
        HostNotFound,
        ClosedEarly,  // the peer closed before the answer was whole
        Timeout,      // nothing moved for the timeout
        Refusal,      // onData refused a slice
        Other,        // TLS, a malformed answer, another socket error (see text)
    };
    struct Outcome {
        Failure failure = Failure::None;
        QString text;        // what went wrong, in English
        bool answered = false; // the status line and headers came
    };

    // The status and headers of the answer, once (1xx answers are skipped).
    std::function<void(int status, const HttpHeaders& headers)> onHead;
    // A slice of the answer's body (chunked transfer already undone); false stops the call.
    std::function<bool(QByteArrayView slice)> onData;
    std::function<void(qint64 sent, qint64 total)> onUploadProgress;
    std::function<void(qint64 received, qint64 total)> onDownloadProgress;

    // body: open for reading, its size known; read from its current position.
    Outcome post(const QUrl& url, const HttpHeaders& headers, QIODevice* body, int timeoutMs);

    // Bytes the socket reads ahead of the caller.
    static constexpr qint64 kReadAhead = 256 * 1024;
};

#pragma once
// The answer of a request handler: a status, a content type, extra header lines and a body
// in segments written one after the other, so a large payload between a small head and
// tail is never copied into one buffer.
//
// An answer made while it is sent sets stream instead of body: the worker runs it, the head
// goes out with its first write(), and each write() is sent as one chunk (Transfer-Encoding:
// chunked). Before its first write() a stream may answer in one piece instead (whole(): an
// error known before any part); a stream that neither writes nor answers whole sends an
// empty body. write() waits while the client has not taken what was written before, so an
// answer never holds more than a few parts in the server, and returns false once the
// client is gone or the server is closing: the stream then stops. A stream that throws
// ends the connection without the last chunk, so the client sees the answer as lost.
#include <QByteArray>
#include <QList>
#include <functional>

struct HttpResponse;

class HttpBodyWriter {
public:
    virtual ~HttpBodyWriter() = default;
    virtual bool write(QByteArray part) = 0;
    // Only before the first write(): this answer goes instead of the stream's.
    virtual void whole(HttpResponse answer) = 0;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    // Each line ended by "\r\n" ("SOAPAction: x\r\n").
    QByteArray extraHeaders;
    QList<QByteArray> body;
    std::function<void(HttpBodyWriter&)> stream;

    qint64 bodySize() const
    {
        qint64 n = 0;
        for (const QByteArray& b : body)
            n += b.size();
        return n;
    }
};

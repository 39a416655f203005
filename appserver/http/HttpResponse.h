#pragma once
// The answer of a request handler: a status, a content type, extra header lines and a body
// in segments written one after the other, so a large payload between a small head and
// tail is never copied into one buffer.
#include <QByteArray>
#include <QList>

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    // Each line ended by "\r\n" ("SOAPAction: x\r\n").
    QByteArray extraHeaders;
    QList<QByteArray> body;

    qint64 bodySize() const
    {
        qint64 n = 0;
        for (const QByteArray& b : body)
            n += b.size();
        return n;
    }
};

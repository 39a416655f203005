#pragma once
// The request line and headers of one HTTP/1.x request, as HttpRequestParser read them.
#include <QByteArray>
#include <QList>
#include <QPair>

struct HttpRequestHead {
    QByteArray method;      // case-sensitive, as sent ("POST")
    QByteArray target;      // origin form, as sent ("/rpc?x=1")
    QByteArray path;        // the target without its query ("/rpc")
    int versionMinor = 1;   // HTTP/1.0 or HTTP/1.1
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent, values trimmed

    qint64 contentLength = -1;   // -1: no Content-Length header
    bool keepAlive = true;       // after the Connection header and the version
    bool expectContinue = false; // "Expect: 100-continue"
    bool hasTransferEncoding = false;
    QByteArray mediaType;        // Content-Type without parameters, lower case; empty if absent

    // The first header of that name (case-insensitive), or an empty array.
    QByteArray header(const QByteArray& name) const;
};

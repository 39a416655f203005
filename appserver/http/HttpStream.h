#pragma once
// What a worker writing a streamed answer and the connection sending it share (see
// HttpResponse::stream). The worker adds parts and waits while more than kWindow bytes
// are unsent; the connection takes them, and cancels when it ends, which releases the
// worker. connection is only used while not cancelled, under the lock.
#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <mutex>

class HttpConnection;

struct HttpStreamState {
    static constexpr qint64 kWindow = qint64(8) * 1024 * 1024;

    std::mutex lock;
    std::condition_variable room;
    QList<QByteArray> parts; // written, not taken by the connection yet
    qint64 unsent = 0;       // written, not handed to the socket yet
    bool cancelled = false;
    bool ended = false;
    bool failed = false;
    HttpConnection* connection = nullptr;
};

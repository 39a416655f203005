#pragma once
// One client connection of an HttpServer: reads requests one at a time within the
// server's bounds, hands each complete body to the server's workers and writes the answer
// back, keeping the connection alive between requests. Lives in the server's thread; it
// is never deleted while a worker holds its request, so a worker's answer always finds it.
#include "appserver/http/HttpPeer.h"
#include "appserver/http/HttpRequestHead.h"
#include "appserver/http/HttpRequestParser.h"
#include "appserver/http/HttpResponse.h"
#include "appserver/http/HttpServerConfig.h"
#include "appserver/http/HttpStream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QTcpSocket;

class HttpConnection : public QObject {
    Q_OBJECT
public:
    // Hands a request body to the workers; the answer comes back through deliver().
    using Dispatch = std::function<void(HttpConnection*, QByteArray body)>;

    // Takes ownership of socket. TLS sockets start reading once encrypted.
    HttpConnection(QTcpSocket* socket, const HttpServerConfig& config, Dispatch dispatch, QObject* parent = nullptr);
    ~HttpConnection() override;

    const HttpPeer& peer() const { return m_peer; }
    // The head of the request being served.
    const HttpRequestHead& head() const { return m_head; }
    bool isBusy() const { return m_state == State::Processing || m_state == State::Writing; }

    // Starts serving; with a refusal text, answers 503 with it at once and closes.
    void start(const QByteArray& refusal = {});
    // The worker's answer to the request handed out; one without a content type and with
    // a status other than 200 is an error status with a short text.
    void deliver(HttpResponse answer);
    // What a worker streaming the answer to the request handed out writes into; made
    // before the request goes to the worker, so cancelStream() reaches it at any time.
    std::shared_ptr<HttpStreamState> prepareStream();
    // The head of an answer whose body the worker writes into the prepared stream while
    // it is sent.
    void beginStream(HttpResponse head);
    // Takes the parts the worker wrote since the last call.
    void takeStreamParts();
    // Releases a worker writing to this connection: its next write() returns false.
    void cancelStream();
    // Stops after the request in progress (its answer says Connection: close); an idle
    // connection closes at once.
    void closeWhenIdle();

signals:
    // The connection is over; the server deletes it.
    void closed(HttpConnection* self);

private:
    enum class State { Starting, ReadingHead, ReadingBody, Processing, Writing, Draining, Closed };

    void onReadyRead();
    void onBytesWritten();
    void onDisconnected();
    void onTimeout();

    void readHead();
    void readBody();
    void beginRequest();
    void sendResponse(int status, const QByteArray& contentType, QList<QByteArray> body, bool close,
                      const QByteArray& extraHeaders = {}, bool omitBody = false);
    void sendError(int status, const QByteArray& reason, const QByteArray& extraHeaders = {},
                   bool bodyConsumed = false);
    void pumpWrite();
    void finishResponse();
    void startNextRequest();
    void beginDrain();
    void finish();
    void arm(int ms);
    // What is left of the time the body may take, after the bytes received so far.
    qint64 bodyTimeLeftMs() const;
    void armBodyDeadline();
    qint64 pendingOutput() const;
    // The segment just handed to the socket whole: a streamed part's bytes leave the window.
    void segmentWritten(qsizetype index);

    QTcpSocket* m_socket;
    const HttpServerConfig& m_config;
    Dispatch m_dispatch;
    HttpPeer m_peer;
    State m_state = State::Starting;
    HttpRequestParser m_parser;
    HttpRequestHead m_head;
    QByteArray m_in;

    // The head, then the body's segments.
    QList<QByteArray> m_out;
    qsizetype m_outIndex = 0;
    qsizetype m_outPos = 0; // within m_out[m_outIndex]
    qint64 m_outTotal = 0;
    std::shared_ptr<HttpStreamState> m_stream;
    bool m_streaming = false;   // the answer being written is the stream's
    bool m_streamEnded = false; // the last chunk is queued
    bool m_closeAfterWrite = false;
    bool m_drainAfterWrite = false;
    bool m_closeRequested = false;
    bool m_disconnected = false;
    bool m_finished = false;
    int m_status = 0;

    QTimer m_timer;
    QElapsedTimer m_requestClock;
    QElapsedTimer m_bodyClock;
};

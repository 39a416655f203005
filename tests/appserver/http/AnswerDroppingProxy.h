#pragma once
// An HTTP proxy on loopback in front of a server, for tests of lost answers: it forwards
// every request and answer, except that it drops the connection instead of passing on the
// answer of the first `drops` applies, after the server has sent it in full (the apply
// was committed). One client connection at a time, blocking sockets in a thread of its own.
#include <QString>
#include <atomic>
#include <thread>

class AnswerDroppingProxy {
public:
    AnswerDroppingProxy(quint16 upstreamPort, int drops);
    ~AnswerDroppingProxy();

    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/rpc").arg(m_port); }
    int appliesSeen() const { return m_applies.load(); }
    int answersDropped() const { return m_dropped.load(); }

private:
    quint16 m_upstream;
    std::atomic<int> m_drops;
    std::atomic<int> m_applies{0};
    std::atomic<int> m_dropped{0};
    std::atomic<bool> m_stop{false};
    std::atomic<quint16> m_port{0};
    std::thread m_thread;
};

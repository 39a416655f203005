#pragma once
// Bounds the requests one session and one user have running at once, so a user who
// floods the server (many sessions, runaway statements) holds a few workers at most and
// everyone else is still served. A request over a bound is refused at once, not queued:
// queued it would hold a worker while it waits. Also the server's stop switch: once
// stopping, every new request is refused and the running ones see isStopping().
//
//     StatementGate gate(2, 3);
//     StatementGate::Ticket t = gate.enter(claims.user, token); // throws ERemoteError when busy
//     ... serve the request; the ticket's end frees its place ...
#include <QHash>
#include <QMutex>
#include <QString>
#include <atomic>

class StatementGate {
public:
    StatementGate(int perSession, int perUser);

    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        ~Ticket();

    private:
        friend class StatementGate;
        Ticket(StatementGate* gate, QString user, QString session);
        void release();

        StatementGate* m_gate = nullptr;
        QString m_user;
        QString m_session;
    };

    // A place for one request of user (any case) on session (empty: not counted per
    // session). Throws ERemoteError naming the bound when the session or the user is at it,
    // or when the server is stopping.
    Ticket enter(const QString& user, const QString& session);
    // Throws ERemoteError when the server is stopping (requests without a session).
    void checkRunning() const;

    void stop() { m_stopping.store(true); }
    bool isStopping() const { return m_stopping.load(); }

    int running(const QString& user) const;

private:
    void leave(const QString& user, const QString& session);

    const int m_perSession;
    const int m_perUser;
    mutable QMutex m_mutex;
    QHash<QString, int> m_users;
    QHash<QString, int> m_sessions;
    std::atomic<bool> m_stopping{false};
};

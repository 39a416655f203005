/*
 * Counts running requests in two hashes, by upper-cased user and by session, under one mutex.
 * enter() checks the stop flag and both bounds, adds the request to the counts and hands out a
 * Ticket; the Ticket's destructor calls leave(), which takes it off again. The Ticket holds a bare
 * pointer to its gate, so the gate must outlive every ticket it gave out.
 */
#include "appserver/core/StatementGate.h"

#include "appserver/core/Logging.h"
#include "platform/core/Exception.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <utility>

StatementGate::StatementGate(int perSession, int perUser) : m_perSession(perSession), m_perUser(perUser) {}

StatementGate::Ticket::Ticket(StatementGate* gate, QString user, QString session)
    : m_gate(gate), m_user(std::move(user)), m_session(std::move(session))
{
}

// The source is left with a null gate, so its destructor frees nothing and the place is still
// counted once.
StatementGate::Ticket::Ticket(Ticket&& other) noexcept
    : m_gate(std::exchange(other.m_gate, nullptr)), m_user(std::move(other.m_user)), m_session(std::move(other.m_session))
{
}

StatementGate::Ticket& StatementGate::Ticket::operator=(Ticket&& other) noexcept
{
    if (this != &other) {
        // A ticket that already holds a place gives it back first; overwriting the members would
        // leave that place counted for good.
        release();
        m_gate = std::exchange(other.m_gate, nullptr);
        m_user = std::move(other.m_user);
        m_session = std::move(other.m_session);
    }
    return *this;
}

StatementGate::Ticket::~Ticket()
{
    release();
}

void StatementGate::Ticket::release()
{
    // The pointer is cleared before leave() runs, so a second release() does nothing.
    if (m_gate)
        std::exchange(m_gate, nullptr)->leave(m_user, m_session);
}

void StatementGate::checkRunning() const
{
    if (isStopping())
        throw ERemoteError(QCoreApplication::translate("StatementGate", "The server is stopping: the request was not run; try again in a moment"));
}

StatementGate::Ticket StatementGate::enter(const QString& user, const QString& session)
{
    checkRunning();
    const QString key = user.toUpper();
    QMutexLocker lock(&m_mutex);
    const int byUser = m_users.value(key);
    // A bound of 0 or less turns the check off. With a bound of 3, requests that find 0, 1 or 2
    // running pass, and one that finds 3 is refused.
    if (m_perUser > 0 && byUser >= m_perUser) {
        qCInfo(lcAuth) << "refused a request of" << key << ":" << byUser << "running";
        throw ERemoteError(QCoreApplication::translate("StatementGate", "User %1 already has %2 requests running, the most one user may have at once: "
                                          "this one was refused; try again when they end")
                               .arg(key)
                               .arg(byUser));
    }
    if (!session.isEmpty()) {
        const int bySession = m_sessions.value(session);
        if (m_perSession > 0 && bySession >= m_perSession)
            throw ERemoteError(QCoreApplication::translate("StatementGate", "This session already has %1 requests running, the most one session may have "
                                              "at once: this one was refused; try again when they end")
                                   .arg(bySession));
        // Counting starts only after both bounds have passed, so a refused request leaves neither
        // count raised.
        ++m_sessions[session];
    }
    ++m_users[key];
    return Ticket(this, key, session);
}

void StatementGate::leave(const QString& user, const QString& session)
{
    QMutexLocker lock(&m_mutex);
    // An entry is erased when its count reaches 0, so the hash holds only users with requests
    // running. The user arrives here already upper-cased by enter(), which is why it isn't folded
    // again.
    if (auto it = m_users.find(user); it != m_users.end() && --*it <= 0)
        m_users.erase(it);
    if (!session.isEmpty())
        if (auto it = m_sessions.find(session); it != m_sessions.end() && --*it <= 0)
            m_sessions.erase(it);
}

int StatementGate::running(const QString& user) const
{
    QMutexLocker lock(&m_mutex);
    return m_users.value(user.toUpper());
}

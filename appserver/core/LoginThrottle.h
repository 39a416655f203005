#pragma once
// What slows down password guessing without letting a guesser lock anyone out:
//  - per source address, at most maxLoginsPerMinute attempts (a token bucket in memory;
//    each server counts its own);
//  - per user and source, failed logins in a row (SV_LOGFA): from maxFailedLogins on, that
//    source waits loginDelaySecs, doubled on each further failure up to loginMaxDelaySecs,
//    before a login of that user from there can succeed. Other sources are not affected,
//    so guesses from elsewhere never keep the user out of their own machine.
// A login in its wait is answered exactly as a wrong password (LoginService).
//
//     LoginThrottle throttle(config);
//     if (!throttle.admitSource(peer.address)) ... refuse ...
//     if (throttle.isWaiting(db, dialect, user, source)) ... answer as a wrong password ...
#include "appserver/core/ServerConfig.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>

class SqlDialect;

class LoginThrottle {
public:
    explicit LoginThrottle(const ServerConfig& config);

    // Takes one attempt from the source's allowance; false when it has none left.
    bool admitSource(const QString& source);

    // The key a user code is counted under (upper case, as long as the column allows).
    static QString userKey(const QString& user);
    // True while logins of the user from source must fail.
    static bool isWaiting(QSqlDatabase& db, const SqlDialect& dialect, const QString& user, const QString& source);
    // Counts a failed login of user from source and sets the wait it earns; limit is the
    // number of failures before the first wait (0: never wait). Returns the failures in a row.
    int recordFailure(QSqlDatabase& db, const SqlDialect& dialect, const QString& user, const QString& source, int limit);
    // A successful login from source: its failures are forgotten.
    static void clear(QSqlDatabase& db, const QString& user, const QString& source);
    // Every source's failures of user (an administrator's unlock).
    static int clearAll(QSqlDatabase& db, const QString& user);

    // The wait after the given number of failures in a row (0 below the limit).
    qint64 delaySecsAfter(int failures, int limit) const;

private:
    struct Bucket {
        double tokens = 0;
        qint64 atMs = 0;
    };

    void purgeOld(QSqlDatabase& db, const SqlDialect& dialect);

    const int m_perMinute;
    const int m_delaySecs;
    const int m_maxDelaySecs;
    QMutex m_mutex;
    QHash<QString, Bucket> m_buckets;
    QElapsedTimer m_clock;
    qint64 m_nextPurgeMs = 0;
};

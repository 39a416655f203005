/*
 * Slows logins with two independent counters. Attempts per source live in memory as token buckets,
 * refilled from a monotonic clock under m_mutex; failures per user and source live in SV_LOGFA and
 * are timed by the wall clock. recordFailure raises the stored count and turns it into an end time
 * in FEC_HAST, which isWaiting compares with the present, until clear or clearAll deletes the row.
 * Writers and readers must build their keys through userKey and sourceKey, or they would miss each
 * other's rows.
 */
#include "appserver/core/LoginThrottle.h"

#include "appserver/core/Logging.h"
#include "appserver/core/SqlBinder.h"
#include "appserver/schema/SqlDialect.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int kUserColumnSize = 8;
constexpr int kSourceColumnSize = 64;
// Buckets kept before the full ones are dropped.
constexpr int kMaxBuckets = 10000;

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return SqlBinder::run(db, sql, values);
}

QVariant wallNow(const SqlDialect& d, qint64 plusSecs = 0)
{
    return d.bindValue(FieldType::DateTime, QDateTime::currentDateTime().addSecs(plusSecs));
}

QString sourceKey(const QString& source)
{
    return source.isEmpty() ? QStringLiteral("local") : source.left(kSourceColumnSize);
}

} // namespace

// A cap configured below the base delay is raised to it: delay 30 with cap 10 still waits 30
// seconds.
LoginThrottle::LoginThrottle(const ServerConfig& config)
    : m_perMinute(config.maxLoginsPerMinute), m_delaySecs(qMax(1, config.loginDelaySecs)),
      m_maxDelaySecs(qMax(config.loginDelaySecs, config.loginMaxDelaySecs))
{
    m_clock.start();
}

bool LoginThrottle::admitSource(const QString& source)
{
    // In-process callers are the machine's own user: only network sources are bounded.
    if (m_perMinute <= 0 || source.isEmpty())
        return true;
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    // For 6 logins a minute this is 0.0001 tokens per millisecond, one attempt regained every 10
    // seconds.
    const double perMs = m_perMinute / 60000.0;
    if (m_buckets.size() > kMaxBuckets) {
        // A bucket that would be full by now equals a newly inserted one, so dropping it changes
        // no later answer.
        for (auto it = m_buckets.begin(); it != m_buckets.end();)
            it = it->tokens + (now - it->atMs) * perMs >= m_perMinute ? m_buckets.erase(it) : std::next(it);
    }
    auto it = m_buckets.find(source);
    if (it == m_buckets.end())
        it = m_buckets.insert(source, Bucket{double(m_perMinute), now});
    // Refill must precede the new timestamp, or the elapsed time would be lost. A refused attempt
    // costs nothing and keeps its fraction of a token.
    it->tokens = qMin(double(m_perMinute), it->tokens + (now - it->atMs) * perMs);
    it->atMs = now;
    if (it->tokens < 1.0)
        return false;
    it->tokens -= 1.0;
    return true;
}

QString LoginThrottle::userKey(const QString& user)
{
    // Trimming comes before the cut, so leading blanks don't use up the eight characters; longer
    // codes sharing those eight share one count.
    return user.trimmed().toUpper().left(kUserColumnSize);
}

qint64 LoginThrottle::delaySecsAfter(int failures, int limit) const
{
    if (limit <= 0 || failures < limit)
        return 0;
    // Bounding the shift keeps the product within 64 bits. With limit 5, delay 30 and cap 900, 5
    // failures give 30, 7 give 120, and 10 give 960, cut to 900.
    const int doublings = qMin(failures - limit, 30);
    return qMin<qint64>(qint64(m_delaySecs) << doublings, m_maxDelaySecs);
}

bool LoginThrottle::isWaiting(QSqlDatabase& db, const SqlDialect& dialect, const QString& user, const QString& source)
{
    // A NULL FEC_HAST fails the comparison, so failures below the limit don't wait.
    QSqlQuery q = run(db, QStringLiteral("SELECT 1 FROM SV_LOGFA WHERE COD_USUA = ? AND DIR_ORIG = ? AND FEC_HAST > ?"),
                      {userKey(user), sourceKey(source), wallNow(dialect)});
    return q.next();
}

int LoginThrottle::recordFailure(QSqlDatabase& db, const SqlDialect& dialect, const QString& user, const QString& source,
                                 int limit)
{
    purgeOld(db, dialect);
    const QString u = userKey(user);
    const QString s = sourceKey(source);
    SqlTransactionGuard tx(db, dialect.beginWriteSql());
    // The upsert needs a unique key on user and source. It leaves FEC_HAST alone, so an earlier
    // wait stands until the update below replaces it.
    run(db,
        QStringLiteral("INSERT INTO SV_LOGFA (COD_USUA, DIR_ORIG, NUM_FALL, FEC_FALL) VALUES (?, ?, 1, ?) "
                       "ON CONFLICT (COD_USUA, DIR_ORIG) DO UPDATE SET NUM_FALL = SV_LOGFA.NUM_FALL + 1, FEC_FALL = excluded.FEC_FALL"),
        {u, s, wallNow(dialect)});
    QSqlQuery n = run(db, QStringLiteral("SELECT NUM_FALL FROM SV_LOGFA WHERE COD_USUA = ? AND DIR_ORIG = ?"), {u, s});
    const int failures = n.next() ? n.value(0).toInt() : 1;
    n.finish();
    const qint64 wait = delaySecsAfter(failures, limit);
    if (wait > 0) {
        run(db, QStringLiteral("UPDATE SV_LOGFA SET FEC_HAST = ? WHERE COD_USUA = ? AND DIR_ORIG = ?"), {wallNow(dialect, wait), u, s});
        qCInfo(lcAuth) << "logins of" << u << "from" << s << "wait" << wait << "s after" << failures << "failures";
    }
    tx.commit();
    return failures;
}

void LoginThrottle::clear(QSqlDatabase& db, const QString& user, const QString& source)
{
    run(db, QStringLiteral("DELETE FROM SV_LOGFA WHERE COD_USUA = ? AND DIR_ORIG = ?"), {userKey(user), sourceKey(source)});
}

int LoginThrottle::clearAll(QSqlDatabase& db, const QString& user)
{
    return run(db, QStringLiteral("DELETE FROM SV_LOGFA WHERE COD_USUA = ?"), {userKey(user)}).numRowsAffected();
}

void LoginThrottle::purgeOld(QSqlDatabase& db, const SqlDialect& dialect)
{
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = m_clock.elapsed();
        if (now < m_nextPurgeMs)
            return;
        // Claimed under the lock before deleting, so concurrent callers skip the purge and a
        // failed one isn't retried for ten minutes.
        m_nextPurgeMs = now + 10 * 60 * 1000;
    }
    // Failures a day old whose wait is over say nothing any more.
    try {
        run(db, QStringLiteral("DELETE FROM SV_LOGFA WHERE FEC_FALL < ? AND (FEC_HAST IS NULL OR FEC_HAST < ?)"),
            {wallNow(dialect, -24 * 3600), wallNow(dialect)});
    } catch (const EDatabaseError& e) {
        qCWarning(lcAuth) << "purging old failed logins failed:" << e.message();
    }
}

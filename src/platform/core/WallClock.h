#pragma once
// The suite stores wall-clock local date-times. They travel and are kept as
// "wall milliseconds": the milliseconds from 1970-01-01 00:00 to the date and time as
// written, with no time zone applied, so storing and reading never asks the zone
// database. Conversion to a QDateTime (local time) happens only when a value is read.
#include <QDateTime>
#include <QTimeZone>

namespace wallclock {

constexpr qint64 kMsecsPerDay = 86400000;
constexpr qint64 kUnixEpochJulianDay = 2440588;

inline qint64 fromDateTime(const QDate& d, const QTime& t)
{
    return (d.toJulianDay() - kUnixEpochJulianDay) * kMsecsPerDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}
inline qint64 fromDateTime(const QDateTime& dt) { return fromDateTime(dt.date(), dt.time()); }

inline QDate toDate(qint64 wall)
{
    qint64 days = wall >= 0 ? wall / kMsecsPerDay : -((-wall + kMsecsPerDay - 1) / kMsecsPerDay);
    return QDate::fromJulianDay(days + kUnixEpochJulianDay);
}
inline QTime toTime(qint64 wall)
{
    qint64 rem = wall % kMsecsPerDay;
    if (rem < 0)
        rem += kMsecsPerDay;
    return QTime::fromMSecsSinceStartOfDay(int(rem));
}
// The local UTC offset, in seconds, at an instant; the C library answers this direction
// (UTC to local) without any guess, so every thread gets the same.
inline int localOffsetAt(qint64 utcMsecs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMsecs, Qt::LocalTime).offsetFromUtc();
}

// The local QDateTime of a wall-clock date and time. A time the local clock skips (the hour lost
// when daylight saving begins) has no local QDateTime: it keeps its date and time as
// stored, at the offset in force the day before, so it still shows and writes back as is.
// A time the clock shows twice (the hour repeated when daylight saving ends) is its first
// occurrence: left to mktime, the choice follows a guess the C library shares between threads
// and the same value came out at either offset.
inline QDateTime toDateTime(const QDate& d, const QTime& t)
{
    QDateTime local(d, t);
    if (!d.isValid())
        return local;
    if (!local.isValid()) {
        const QDateTime dayBefore(d.addDays(-1), t);
        return QDateTime(d, t, QTimeZone(dayBefore.isValid() ? dayBefore.offsetFromUtc() : 0));
    }
    const qint64 wall = (d.toJulianDay() - kUnixEpochJulianDay) * kMsecsPerDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
    const qint64 utc = local.toMSecsSinceEpoch();
    const int before = localOffsetAt(utc - kMsecsPerDay);
    const int after = localOffsetAt(utc + kMsecsPerDay);
    if (before <= after)
        return local;
    // The offset falls within a day of this time: when the wall time exists at the earlier
    // offset too, it is the repeated hour.
    if (localOffsetAt(wall - qint64(before) * 1000) == before && localOffsetAt(wall - qint64(after) * 1000) == after)
        return QDateTime(d, t, QTimeZone(before));
    return local;
}
inline QDateTime toDateTime(qint64 wall) { return toDateTime(toDate(wall), toTime(wall)); }

// ISO 8601 text of the wall-clock value, without a zone ("2024-09-08T00:30:00.000").
inline QString toIsoText(qint64 wall)
{
    return toDate(wall).toString(Qt::ISODate) + u'T' + toTime(wall).toString(Qt::ISODateWithMs);
}

} // namespace wallclock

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
// The local QDateTime of a wall-clock date and time. A time the local clock skips (the hour lost
// when daylight saving begins) has no local QDateTime: it keeps its date and time as
// stored, at the offset in force the day before, so it still shows and writes back as is.
inline QDateTime toDateTime(const QDate& d, const QTime& t)
{
    QDateTime local(d, t);
    if (local.isValid() || !d.isValid())
        return local;
    const QDateTime dayBefore(d.addDays(-1), t);
    return QDateTime(d, t, QTimeZone(dayBefore.isValid() ? dayBefore.offsetFromUtc() : 0));
}
inline QDateTime toDateTime(qint64 wall) { return toDateTime(toDate(wall), toTime(wall)); }

// ISO 8601 text of the wall-clock value, without a zone ("2024-09-08T00:30:00.000").
inline QString toIsoText(qint64 wall)
{
    return toDate(wall).toString(Qt::ISODate) + u'T' + toTime(wall).toString(Qt::ISODateWithMs);
}

} // namespace wallclock

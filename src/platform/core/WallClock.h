#pragma once
// The suite stores wall-clock local date-times. They travel and are kept as
// "wall milliseconds": the milliseconds from 1970-01-01 00:00 to the date and time as
// written, with no time zone applied, so storing and reading never asks the zone
// database. Conversion to a QDateTime (local time) happens only when a value is read.
#include <QDateTime>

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
inline QDateTime toDateTime(qint64 wall) { return QDateTime(toDate(wall), toTime(wall)); }

} // namespace wallclock

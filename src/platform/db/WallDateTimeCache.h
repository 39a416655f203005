#pragma once
// Local QDateTime values of wall milliseconds, remembered per thread. Making a local-time
// QDateTime asks the time zone database each time (microseconds when TZ is not set);
// course data repeats the same dates and stamps, so a small direct-mapped cache keeps
// that cost off the loops that read every row.
#include <QDateTime>

class WallDateTimeCache {
public:
    // The same value as wallclock::toDateTime(wall).
    static QDateTime toDateTime(qint64 wall);
};

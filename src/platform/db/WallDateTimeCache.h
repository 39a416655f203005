#pragma once
// QDateTime values of wall milliseconds without asking the C library per value. Making a
// local-time QDateTime goes through localtime/mktime, which take the C library's zone lock
// (threads reading rows serialise on it) and, with TZ unset, look at the zone file again.
// The cache keeps, per thread, the local UTC offset of each wall-clock day seen, computed
// once; a value on a day whose offset is the same at both ends becomes a QDateTime at that
// offset, with the date and time exactly as stored. The days with a change of offset (the
// daylight-saving gap and fold) go through wallclock::toDateTime value by value.
#include <QDateTime>

class WallDateTimeCache {
public:
    // The date and time of wallclock::toDateTime(wall), at the same offset from UTC.
    static QDateTime toDateTime(qint64 wall);
    // Forgets every thread's offsets; for the code that changes the process's time zone.
    static void forgetOffsets();
};

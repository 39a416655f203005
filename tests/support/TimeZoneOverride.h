#pragma once
// Runs a test in another local time zone: sets TZ for the life of the object and puts
// back what was there (unset included). Local QDateTimes made meanwhile follow the zone, and
// so do the offsets the dataset layer keeps per wall-clock day.
//
//     const TimeZoneOverride santiago("America/Santiago");
#include "platform/db/WallDateTimeCache.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

class TimeZoneOverride {
public:
    explicit TimeZoneOverride(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
        WallDateTimeCache::forgetOffsets();
    }
    ~TimeZoneOverride()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
        WallDateTimeCache::forgetOffsets();
    }
    TimeZoneOverride(const TimeZoneOverride&) = delete;
    TimeZoneOverride& operator=(const TimeZoneOverride&) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

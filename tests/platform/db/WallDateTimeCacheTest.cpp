// Stored wall-clock values read as QDateTimes through the per-day offsets: the same date,
// time and offset as the conversion through the C library, around every kind of change of
// offset, and the same in threads reading at once.
#include "platform/core/WallClock.h"
#include "platform/db/WallDateTimeCache.h"
#include "support/TimeZoneOverride.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct ZoneCase {
    const char* zone;
    QDateTime around; // a change of offset in that zone, as wall clock
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.zone << ' ' << c.around.toString(Qt::ISODate).toStdString(); }

class WallDateTimeCacheZones : public ::testing::TestWithParam<ZoneCase> {};

// Every 7 minutes and 13 seconds over a day and a half either side of the change, with the
// milliseconds of the stored value kept.
TEST_P(WallDateTimeCacheZones, ReadsAsTheCLibraryAroundTheChange)
{
    const TimeZoneOverride zone(GetParam().zone);
    const qint64 centre = wallclock::fromDateTime(GetParam().around);
    for (qint64 wall = centre - 36 * 3600000LL; wall <= centre + 36 * 3600000LL; wall += 433007) {
        const QDateTime expected = wallclock::toDateTime(wall);
        for (int pass = 0; pass < 2; ++pass) { // the first fills the day, the second reads it kept
            const QDateTime got = WallDateTimeCache::toDateTime(wall);
            ASSERT_TRUE(got.isValid()) << wallclock::toIsoText(wall).toStdString();
            EXPECT_EQ(got.date(), expected.date()) << wallclock::toIsoText(wall).toStdString();
            EXPECT_EQ(got.time(), expected.time()) << wallclock::toIsoText(wall).toStdString();
            EXPECT_EQ(got.offsetFromUtc(), expected.offsetFromUtc()) << wallclock::toIsoText(wall).toStdString();
            EXPECT_EQ(wallclock::fromDateTime(got), wall);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WallDateTimeCacheZones,
    ::testing::Values(
        // The clock skips 00:00-01:00 and repeats 23:00-24:00 (midnight changes).
        ZoneCase{"America/Santiago", QDateTime(QDate(2024, 9, 8), QTime(0, 30))},
        ZoneCase{"America/Santiago", QDateTime(QDate(2024, 4, 6), QTime(23, 30))},
        // Europe: 02:00-03:00 skipped, 02:00-03:00 repeated.
        ZoneCase{"Europe/Berlin", QDateTime(QDate(2025, 3, 30), QTime(2, 30))},
        ZoneCase{"Europe/Berlin", QDateTime(QDate(2025, 10, 26), QTime(2, 30))},
        // Half an hour changes at 02:00 (inside an hour, not at its edge).
        ZoneCase{"Australia/Lord_Howe", QDateTime(QDate(2024, 10, 6), QTime(2, 15))},
        ZoneCase{"Australia/Lord_Howe", QDateTime(QDate(2024, 4, 7), QTime(1, 45))},
        // Offsets that are not whole hours, and no change at all.
        ZoneCase{"Asia/Kathmandu", QDateTime(QDate(1986, 1, 1), QTime(0, 0))},
        ZoneCase{"America/Bogota", QDateTime(QDate(1993, 4, 4), QTime(0, 0))},
        ZoneCase{"UTC", QDateTime(QDate(2026, 12, 25), QTime(12, 0))}));

// A zone changed by the process after values were read: the offsets kept before are not used.
TEST(WallDateTimeCache, FollowsAZoneChangedAfterReading)
{
    const qint64 wall = wallclock::fromDateTime(QDate(2026, 1, 15), QTime(10, 0));
    {
        const TimeZoneOverride bogota("America/Bogota");
        EXPECT_EQ(WallDateTimeCache::toDateTime(wall).offsetFromUtc(), -5 * 3600);
    }
    const TimeZoneOverride madrid("Europe/Madrid");
    EXPECT_EQ(WallDateTimeCache::toDateTime(wall).offsetFromUtc(), 3600);
    EXPECT_EQ(WallDateTimeCache::toDateTime(wall).time(), QTime(10, 0));
}

// A time the clock shows twice is its first occurrence, whatever the conversions before it
// (the C library resolves it from a guess left by the previous call, in any thread).
TEST(WallDateTimeCache, ARepeatedTimeIsItsFirstOccurrenceWhateverCameBefore)
{
    const struct {
        const char* zone;
        QDateTime repeated;
        int firstOffset;
    } cases[] = {
        {"America/Santiago", QDateTime(QDate(2024, 4, 6), QTime(23, 30)), -3 * 3600},
        {"Europe/Berlin", QDateTime(QDate(2025, 10, 26), QTime(2, 30)), 2 * 3600},
        {"Australia/Lord_Howe", QDateTime(QDate(2024, 4, 7), QTime(1, 45)), 11 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const TimeZoneOverride zone(c.zone);
        const qint64 wall = wallclock::fromDateTime(c.repeated);
        for (const qint64 primer : {wall - 6 * 3600000LL, wall + 6 * 3600000LL}) {
            (void)QDateTime(wallclock::toDate(primer), wallclock::toTime(primer)).toMSecsSinceEpoch();
            EXPECT_EQ(wallclock::toDateTime(wall).offsetFromUtc(), c.firstOffset);
            WallDateTimeCache::forgetOffsets();
            EXPECT_EQ(WallDateTimeCache::toDateTime(wall).offsetFromUtc(), c.firstOffset);
            EXPECT_EQ(WallDateTimeCache::toDateTime(wall).time(), c.repeated.time());
        }
    }
}

// Threads reading distinct values at once each get the plain conversion's answer.
TEST(WallDateTimeCache, ThreadsReadingAtOnceAgree)
{
    const TimeZoneOverride zone("America/Santiago");
    const qint64 start = wallclock::fromDateTime(QDate(2024, 1, 1), QTime(0, 0));
    constexpr qint64 step = 3600000LL * 5 + 61001;
    constexpr int perThread = 4000;
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                const qint64 wall = start + (qint64(i) * 4 + t) * step;
                const QDateTime got = WallDateTimeCache::toDateTime(wall);
                if (wallclock::fromDateTime(got) != wall
                    || got.offsetFromUtc() != wallclock::toDateTime(wall).offsetFromUtc())
                    ++mismatches[size_t(t)];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// Values far outside any calendar still convert as the plain conversion does.
TEST(WallDateTimeCache, ExtremeValuesAsThePlainConversion)
{
    for (const qint64 wall : {qint64(1) << 51, -(qint64(1) << 51)})
        EXPECT_EQ(WallDateTimeCache::toDateTime(wall), wallclock::toDateTime(wall));
}

} // namespace

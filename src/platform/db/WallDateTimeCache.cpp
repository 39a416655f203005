#include "platform/db/WallDateTimeCache.h"

#include "platform/core/WallClock.h"

#include <array>
#include <atomic>
#include <limits>

namespace {

constexpr qint64 kMsecsPerDay = wallclock::kMsecsPerDay;
// Twenty-two years of days: the dates of a company's records and their stamps.
constexpr size_t kSlots = 8192;

// Trivially destructible, so the thread-local table needs no destructor at thread exit.
struct DaySlot {
    qint64 day = std::numeric_limits<qint64>::min();
    unsigned generation = 0;
    int offset = 0;
    bool uniform = false;
};

std::atomic<unsigned> g_generation{1};

qint64 dayOf(qint64 wall)
{
    return wall >= 0 ? wall / kMsecsPerDay : -((-wall + kMsecsPerDay - 1) / kMsecsPerDay);
}

void fill(DaySlot& slot, qint64 day, unsigned generation)
{
    slot.day = day;
    slot.generation = generation;
    const QDateTime first = wallclock::toDateTime(day * kMsecsPerDay);
    const QDateTime last = wallclock::toDateTime(day * kMsecsPerDay + kMsecsPerDay - 1);
    // A real local time at both ends with one offset: no change of offset inside the day (zones
    // change at most twice a year, never back and forth within a day).
    slot.uniform = first.isValid() && last.isValid() && first.timeSpec() == Qt::LocalTime
                   && last.timeSpec() == Qt::LocalTime && first.offsetFromUtc() == last.offsetFromUtc();
    slot.offset = first.isValid() ? first.offsetFromUtc() : 0;
}

} // namespace

QDateTime WallDateTimeCache::toDateTime(qint64 wall)
{
    // Far outside the calendar the zone rules do not apply; the plain conversion decides.
    constexpr qint64 kLimit = qint64(1) << 50;
    if (wall > kLimit || wall < -kLimit)
        return wallclock::toDateTime(wall);
    thread_local std::array<DaySlot, kSlots> cache;
    const qint64 day = dayOf(wall);
    const unsigned generation = g_generation.load(std::memory_order_relaxed);
    DaySlot& slot = cache[size_t(quint64(day) & (kSlots - 1))];
    if (slot.day != day || slot.generation != generation)
        fill(slot, day, generation);
    if (!slot.uniform)
        return wallclock::toDateTime(wall);
    // The instant the wall-clock value names at that offset: the same date and time, made
    // without splitting the value into them.
    return QDateTime::fromMSecsSinceEpoch(wall - qint64(slot.offset) * 1000, Qt::OffsetFromUTC, slot.offset);
}

void WallDateTimeCache::forgetOffsets()
{
    g_generation.fetch_add(1, std::memory_order_relaxed);
}

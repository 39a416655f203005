#include "platform/db/WallDateTimeCache.h"

#include "platform/core/WallClock.h"

#include <array>

namespace {
struct Slot {
    qint64 wall = 0;
    bool used = false;
    QDateTime value;
};
constexpr size_t kSlots = 4096;
} // namespace

QDateTime WallDateTimeCache::toDateTime(qint64 wall)
{
    thread_local std::array<Slot, kSlots> cache;
    const quint64 h = quint64(wall) * 0x9E3779B97F4A7C15ull;
    Slot& s = cache[size_t(h >> 52) & (kSlots - 1)];
    if (!s.used || s.wall != wall) {
        s.value = wallclock::toDateTime(wall);
        s.wall = wall;
        s.used = true;
    }
    return s.value;
}

/*
 * Answers time questions through one atomic pointer, with the system clock standing in while it is
 * null.
 */
#include "platform/core/Clock.h"

#include "platform/core/SystemClock.h"

#include <atomic>

namespace {

SystemClock g_systemClock;
std::atomic<IClock*> g_clock{nullptr};

} // namespace

IClock& Clock::instance()
{
    IClock* c = g_clock.load();
    return c ? *c : g_systemClock;
}

IClock* Clock::set(IClock* clock)
{
    return g_clock.exchange(clock);
}

QDateTime Clock::now()
{
    return instance().now();
}

QDate Clock::today()
{
    return now().date();
}

Clock::Scope::Scope(IClock& clock) : m_clock(&clock), m_previous(Clock::set(&clock)) {}

// m_owned is declared first, so the fixed clock exists before its address is taken and installed.
Clock::Scope::Scope(const QDateTime& fixedNow)
    : m_owned(std::make_unique<FixedClock>(fixedNow)), m_clock(m_owned.get()), m_previous(Clock::set(m_clock))
{
}

// Nested scopes must end in reverse order, or an outer clock is displaced early.
Clock::Scope::~Scope()
{
    Clock::set(m_previous);
}

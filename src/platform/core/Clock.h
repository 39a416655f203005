#pragma once
// The process-wide "now" and "today" (wall-clock local time). Code asks Clock::now()
// instead of QDateTime::currentDateTime(), so tests can fix the moment:
//
//     Clock::Scope fixed(QDateTime(QDate(2024, 2, 29), QTime(10, 30)));
//     Clock::today();   // 2024-02-29 until `fixed` goes out of scope
#include "platform/core/FixedClock.h"
#include "platform/core/IClock.h"

#include <memory>

class Clock {
public:
    static QDateTime now();
    static QDate today();

    // The clock in use; the system clock unless one was set.
    static IClock& instance();
    // Sets the clock (nullptr: the system clock) and returns the previous one. The caller
    // keeps ownership.
    static IClock* set(IClock* clock);

    // Puts a clock in place for its lifetime and restores the previous one afterwards.
    class Scope {
    public:
        explicit Scope(IClock& clock);
        // A fixed clock standing at this moment; fixedClock() moves it.
        explicit Scope(const QDateTime& fixedNow);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        IClock& clock() const { return *m_clock; }
        // The clock of a fixed-moment scope; nullptr for a scope given another clock.
        FixedClock* fixedClock() const { return m_owned.get(); }

    private:
        std::unique_ptr<FixedClock> m_owned;
        IClock* m_clock;
        IClock* m_previous;
    };
};

/*
 * Checks that the clock behind now() and today() can be replaced for a scope, and that nested
 * scopes give way to the one around them in turn.
 */
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, ScopesFixTheMomentAndRestoreInOrder)
{
    IClock* system = &Clock::instance();
    {
        Clock::Scope outer(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
        EXPECT_EQ(Clock::today(), QDate(2024, 2, 29));
        // The step is in milliseconds: 1000 of them take 23:59:59 on 29 February 2024 to midnight
        // on 1 March.
        outer.fixedClock()->advance(1000);
        EXPECT_EQ(Clock::now(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        {
            FixedClock other(QDateTime(QDate(1999, 12, 31), QTime(12, 0)));
            Clock::Scope inner(other);
            // A scope over the caller's own clock has no fixed clock to hand out.
            EXPECT_EQ(inner.fixedClock(), nullptr);
            EXPECT_EQ(Clock::today(), QDate(1999, 12, 31));
        }
        EXPECT_EQ(Clock::today(), QDate(2024, 3, 1));
    }
    EXPECT_EQ(&Clock::instance(), system);
}

TEST(Clock, SetReturnsThePreviousClock)
{
    FixedClock a(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    IClock* before = Clock::set(&a);
    EXPECT_EQ(Clock::set(before), &a);
}

} // namespace

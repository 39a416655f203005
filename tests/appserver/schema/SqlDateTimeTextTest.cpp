/*
 * Checks the conversion between date-time text and the qint64 wall-clock value in both directions.
 * One table drives the parser with texts it must read and texts it must refuse, and a second test
 * writes values, reads them back and compares neighbouring texts. Expected values for parsing come
 * from wallclock::fromDateTime, so both tests need that function to be right.
 */
#include "appserver/schema/SqlDateTimeText.h"
#include "platform/core/WallClock.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    // When false, the fields below keep their zeros and are not read, so a refused text needs two
    // initialisers only.
    bool valid;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
};

// The fraction is read as decimals of a second: .5 is 500 ms, not 5, and .123456 comes down to 123
// ms. Six digits are read, seven are refused.
const ParseCase kParseCases[] = {
    {"2024-02-29 13:45:07.123", true, 2024, 2, 29, 13, 45, 7, 123},
    {"2024-02-29T13:45:07.123", true, 2024, 2, 29, 13, 45, 7, 123},
    {"2024-02-29", true, 2024, 2, 29, 0, 0, 0, 0},
    {"2024-02-29 13:45", true, 2024, 2, 29, 13, 45, 0, 0},
    {"2024-02-29 13:45:07", true, 2024, 2, 29, 13, 45, 7, 0},
    {"2024-02-29 13:45:07.5", true, 2024, 2, 29, 13, 45, 7, 500},
    {"2024-02-29 13:45:07.123456", true, 2024, 2, 29, 13, 45, 7, 123}, // PostgreSQL microseconds
    {"1899-12-30 00:00:00.000", true, 1899, 12, 30, 0, 0, 0, 0},       // before 1970
    {"2023-02-29", false},                                              // no such day
    {"2024-13-01", false},
    {"2024-01-01 24:00:00", false},
    {"2024-01-01 10:60", false},
    {"2024-01-01 10:00:00+02", false},                                  // zone suffix
    {"2024-01-01 10:00:00.", false},
    {"2024-01-01 10:00:00.1234567", false},
    {"2024/01/01", false},
    {"24-01-01", false},
    {"", false},
    {"2024-01-01x", false},
};

TEST(SqlDateTimeText, ParsesTheShapesBothEnginesWrite)
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.text);
        const auto wall = sqltime::toWall(QString::fromLatin1(c.text));
        // Stops the test at the first mismatch, which also keeps *wall below from being read when
        // there is no value.
        ASSERT_EQ(wall.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*wall, wallclock::fromDateTime(QDate(c.y, c.mo, c.d), QTime(c.h, c.mi, c.s, c.ms)));
        }
    }
}

TEST(SqlDateTimeText, WritesFixedWidthTextThatSortsAsTime)
{
    // Keep these in ascending order: the loop compares each text with the one before it.
    const qint64 values[] = {
        wallclock::fromDateTime(QDate(1950, 1, 2), QTime(3, 4, 5, 6)),
        wallclock::fromDateTime(QDate(1970, 1, 1), QTime(0, 0)),
        wallclock::fromDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)),
    };
    EXPECT_EQ(sqltime::fromWall(values[0]), QStringLiteral("1950-01-02 03:04:05.006"));
    EXPECT_EQ(sqltime::dateFromWall(values[2]), QStringLiteral("2024-12-31"));
    for (size_t i = 0; i < std::size(values); ++i) {
        const QString text = sqltime::fromWall(values[i]);
        // 10 characters of date, a space and 12 of time make 23. With equal widths and the largest
        // unit first, comparing text gives the same order as comparing times.
        EXPECT_EQ(text.size(), 23);
        EXPECT_EQ(sqltime::toWall(text), values[i]);
        if (i) {
            EXPECT_LT(sqltime::fromWall(values[i - 1]), text);
        }
    }
}

} // namespace

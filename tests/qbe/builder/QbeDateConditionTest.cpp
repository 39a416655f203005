/*
 * Checks how a date condition typed by the user becomes an SQL term over ISO text. Each table row
 * goes through QbeDateCondition::term with its own date format, and the resulting SQL is compared
 * character by character. A second test holds texts that must raise EConvertError instead of
 * giving any SQL.
 */
#include "qbe/builder/QbeDateCondition.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

// One condition, the format its dates are written in, and the exact SQL expected for column F.
struct DateCase {
    const char* condition;
    const char* format;
    const char* sql;
};

// What each form of a date condition selects, written for a day-by-day reader: the
// server runs the same terms on both engines (tests/qbe/server).
TEST(QbeDateCondition, DatesOfTheFormatBecomeRangesOfIsoText)
{
    // A date stands for its whole day as a half-open range, so values with a time of day are
    // counted too. That moves some bounds to the next day: "> 09/03/2021" starts at 2021-03-10,
    // and "<= 28/02/2021" ends before 2021-03-01, as 2021 is no leap year. A time narrows the
    // range to its unit: 15:30 ends before 15:31, and "> 23:59:59" rolls over to the next day.
    const DateCase cases[] = {
        // Day and month follow the format, not the engine's date style.
        {"09/03/2021", "dd/mm/yyyy", "(F >= '2021-03-09' AND F < '2021-03-10')"},
        {"03/09/2021", "mm/dd/yyyy", "(F >= '2021-03-09' AND F < '2021-03-10')"},
        {"2021/03/09", "yyyy/mm/dd", "(F >= '2021-03-09' AND F < '2021-03-10')"},
        {"'13.03.21'", "dd.mm.yyyy", "(F >= '2021-03-13' AND F < '2021-03-14')"},
        {"= '31/12/2020'", "dd/mm/yyyy", "(F >= '2020-12-31' AND F < '2021-01-01')"},
        {"<> 09/03/2021", "dd/mm/yyyy", "(F < '2021-03-09' OR F >= '2021-03-10')"},
        {"!= 09/03/2021", "dd/mm/yyyy", "(F < '2021-03-09' OR F >= '2021-03-10')"},
        {">'09/03/2021'", "dd/mm/yyyy", "(F >= '2021-03-10')"},
        {">= '09/03/2021'", "dd/mm/yyyy", "(F >= '2021-03-09')"},
        {"< 09/03/2021", "dd/mm/yyyy", "(F < '2021-03-09')"},
        {"<= '28/02/2021'", "dd/mm/yyyy", "(F < '2021-03-01')"},
        {"between '01/03/2021' and '09/03/2021'", "dd/mm/yyyy", "(F >= '2021-03-01' AND F < '2021-03-10')"},
        {"NOT BETWEEN 01/03/2021 AND 09/03/2021", "dd/mm/yyyy", "(F < '2021-03-01' OR F >= '2021-03-10')"},
        {"IN ('09/03/2021', 13/03/2021)", "dd/mm/yyyy",
         "((F >= '2021-03-09' AND F < '2021-03-10') OR (F >= '2021-03-13' AND F < '2021-03-14'))"},
        {"not in ('09/03/2021')", "dd/mm/yyyy", "(NOT (F >= '2021-03-09' AND F < '2021-03-10'))"},
        {"> '01/03/2021' and < '09/03/2021'", "dd/mm/yyyy", "((F >= '2021-03-02') AND (F < '2021-03-09'))"},
        {"'09/03/2021' or '13/03/2021'", "dd/mm/yyyy",
         "((F >= '2021-03-09' AND F < '2021-03-10') OR (F >= '2021-03-13' AND F < '2021-03-14'))"},
        {"IS NULL", "dd/mm/yyyy", "(F IS NULL)"},
        {"is not null", "dd/mm/yyyy", "(F IS NOT NULL)"},
        // A time names its minute or its second.
        {"09/03/2021 15:30", "dd/mm/yyyy", "(F >= '2021-03-09 15:30:00' AND F < '2021-03-09 15:31:00')"},
        {"> '09/03/2021 23:59:59'", "dd/mm/yyyy", "(F >= '2021-03-10')"},
        // SQL of the user's own keeps its words; its quoted dates are read.
        {"> CURRENT_DATE", "dd/mm/yyyy", "(F > CURRENT_DATE)"},
        {"> '09/03/2021' and FEC_TERM is null", "dd/mm/yyyy", "(F > '2021-03-09' and FEC_TERM is null)"},
        {"= 'O''Neil'", "dd/mm/yyyy", "(F = 'O''Neil')"},
    };
    for (const DateCase& c : cases) {
        // The comparison is on text, so blanks, brackets and the case of the keywords count.
        EXPECT_EQ(QbeDateCondition::term(QStringLiteral("F"), QString::fromUtf8(c.condition), QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.sql))
            << c.condition;
    }
}

TEST(QbeDateCondition, ADateThatDoesNotReadIsRefused)
{
    // In order: day 32, month 13 under a day-first format, a year alone, a date followed by a
    // stray quote and more SQL, and hour 25. Refusing them keeps half-read text out of the
    // statement.
    for (const char* c : {"32/01/2021", "09/13/2021", "2021", "09/03/2021' OR '1'='1", "09/03/2021 25:00"}) {
        EXPECT_THROW(QbeDateCondition::term(QStringLiteral("F"), QString::fromUtf8(c), u"dd/mm/yyyy"), EConvertError) << c;
    }
}

} // namespace

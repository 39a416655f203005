/*
 * Checks the helpers that turn typed text into pieces of SQL: a quoted literal, a company number
 * and a date. The tests walk tables of input and expected result, and stream the input into the
 * failure message, so a failing row names itself and the rows after it still run.
 */
#include "qbe/builder/QbeSqlLiteral.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(QbeSqlLiteral, QuotesAreDoubledSoTextNeverEndsTheLiteral)
{
    // The outer pair comes on top of the doubling: a text of two quotes gives four inside and two
    // around, six in all.
    const struct {
        const char* text;
        const char* literal;
    } cases[] = {
        {"", "''"},
        {"juan", "'juan'"},
        {"O'Neil", "'O''Neil'"},
        {"x') OR ('1'='1", "'x'') OR (''1''=''1'"},
        {"''", "''''''"},
        {"Nómina", "'Nómina'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QbeSqlLiteral::quoted(QString::fromUtf8(c.text)), QString::fromUtf8(c.literal)) << c.text;
}

TEST(QbeSqlLiteral, CompanyCodeIsANumberOrNothing)
{
    // Zero counts as no company, like blank text. Outer blanks and leading zeros don't matter: "
    // 12 " gives 12 and "007" gives 7.
    const struct {
        const char* code;
        std::optional<qint64> value;
    } cases[] = {
        {"", std::nullopt}, {"   ", std::nullopt}, {"0", std::nullopt}, {"00", std::nullopt},
        {"1", 1},           {" 12 ", 12},         {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QbeSqlLiteral::companyCode(QString::fromUtf8(c.code)), c.value) << c.code;

    // Reading must not stop at the first bad character: "1 2" is neither 1 nor 12 but an error.
    for (const char* bad : {"1 OR 1=1", "1;DROP TABLE BI_ZELCU", "abc", "1.5", "1 2"})
        EXPECT_THROW(QbeSqlLiteral::companyCode(QString::fromUtf8(bad)), EConvertError) << bad;
}

TEST(QbeSqlLiteral, DatesReadInTheFormatsOrder)
{
    // The format decides the order of the parts, not the separator or the digits: "31-1-24" reads
    // under dd/MM/yyyy. Two-digit years split between centuries, 24 giving 2024 and 51 giving
    // 1951, while a three-digit year is refused.
    const struct {
        const char* text;
        const char* format;
        QDate date; // invalid: does not read
    } cases[] = {
        {"31/01/2024", "dd/mm/yyyy", QDate(2024, 1, 31)},
        {"01/31/2024", "mm/dd/yyyy", QDate(2024, 1, 31)},
        {"2024/01/31", "yyyy/mm/dd", QDate(2024, 1, 31)},
        {"31-1-24", "dd/MM/yyyy", QDate(2024, 1, 31)},
        {"31.01.51", "dd.MM.yy", QDate(1951, 1, 31)},
        {"2024-01-31", "dd/mm/yyyy", QDate(2024, 1, 31)}, // ISO whatever the format
        {"29/02/2023", "dd/mm/yyyy", QDate()},
        {"31/13/2024", "dd/mm/yyyy", QDate()},
        {"31/01", "dd/mm/yyyy", QDate()},
        {"31/01/2024' OR '1'='1", "dd/mm/yyyy", QDate()},
        {"31/01/202", "dd/mm/yyyy", QDate()},
        {"", "dd/mm/yyyy", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QbeSqlLiteral::parseDate(QString::fromUtf8(c.text), QString::fromUtf8(c.format)), c.date)
            << c.text << " in " << c.format;
    EXPECT_EQ(QbeSqlLiteral::dateLiteral(QDate(2024, 1, 31)), QStringLiteral("'2024-01-31'"));
}

} // namespace

/*
 * Runs SqlText over a table of statements and compares what it reads from each: whether there is
 * more than one statement, the leading keyword, the placeholders and the table after FROM. The
 * texts hide semicolons and colons in quotes, comments, dollar quotes and casts, where they must
 * not count. A separate test checks the rewriting of named placeholders to question marks.
 */
#include "appserver/core/SqlText.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* sql;
    bool multiple;
    const char* keyword;
    // Names keep the spelling and order of the text: "A = :A AND B = :b" gives A, then b.
    QStringList placeholders;
    // Expected in upper case whatever the text uses, so gn_logbo is read as GN_LOGBO.
    const char* fromTable;
};

class SqlTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(SqlTextCases, ReadsStatementsPlaceholdersAndTable)
{
    const TextCase& c = GetParam();
    const SqlText t(QString::fromUtf8(c.sql));
    EXPECT_EQ(t.hasMultipleStatements(), c.multiple);
    EXPECT_EQ(t.leadingKeyword(), QLatin1String(c.keyword));
    EXPECT_EQ(t.placeholders(), c.placeholders);
    EXPECT_EQ(t.singleFromTable(), QLatin1String(c.fromTable));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SqlTextCases,
    ::testing::Values(
        TextCase{"SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR", false, "SELECT", {"P_COD_EMPR"}, "BI_ZELCU"},
        TextCase{"select * from gn_logbo where 1 = 0;", false, "SELECT", {}, "GN_LOGBO"},
        TextCase{"SELECT 1; DELETE FROM BI_ZELCU", true, "SELECT", {}, ""},
        TextCase{"SELECT ';' AS X FROM GN_EMPRE -- ; DROP\n", false, "SELECT", {}, "GN_EMPRE"},
        TextCase{"SELECT 1 /* ; */ ; ; -- trailing\n", false, "SELECT", {}, ""},
        TextCase{"SELECT ':NOT_A_PARAM', \":X\" FROM T WHERE A = :A AND B = :b", false, "SELECT", {"A", "b"}, "T"},
        TextCase{"SELECT CAST(X AS TEXT)::int FROM T WHERE A = ?", false, "SELECT", {""}, "T"},
        TextCase{"SELECT $$;:x$$ FROM T", false, "SELECT", {}, "T"},
        TextCase{"SELECT A.X FROM NM_CONTR A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL", false, "SELECT", {}, ""},
        TextCase{"SELECT * FROM BI_ZELCU Z JOIN BI_EMPLE E ON E.COD_EMPL = Z.COD_EMPL", false, "SELECT", {}, ""},
        TextCase{"SELECT * FROM (SELECT * FROM GN_EMPRE) X", false, "SELECT", {}, ""},
        TextCase{"UPDATE BI_ZELCU SET OBS_ERVA = 'a;b' WHERE COD_EMPR = :E", false, "UPDATE", {"E"}, ""},
        TextCase{"  -- comment first\n  pragma writable_schema = 1", false, "PRAGMA", {}, ""},
        TextCase{"SELECT 'it''s' FROM T; ATTACH 'x' AS y", true, "SELECT", {}, "T"}));

TEST(SqlText, PositionalTextReplacesEveryPlaceholder)
{
    const SqlText t(QStringLiteral("UPDATE T SET A = :X, B = ':Y' WHERE C = :X AND D::text = :Z;"));
    // Both uses of :X get a question mark of their own, so three values have to be bound by
    // position although only two names are distinct. The quoted ':Y' and the ::text cast stay as
    // they are, and the closing semicolon is dropped.
    EXPECT_EQ(t.positionalSql(), QStringLiteral("UPDATE T SET A = ?, B = ':Y' WHERE C = ? AND D::text = ?"));
    EXPECT_EQ(t.distinctPlaceholders(), (QStringList{"X", "Z"}));
}

} // namespace

/*
 * Checks the text that query rows add to an SQL statement. The table-driven test turns each entry
 * into a descriptor with row(), gives it to a fresh QbeConditionText holding the entry's prefix
 * and a date placeholder, and compares the resulting term as a whole string, so blanks and letter
 * case count. The later tests hand several rows to build(), which joins the terms with connectors
 * and appends the sort order, and call the static helpers for placeholders and prefixes directly.
 * Setters come before term() or build(), because the text depends on them.
 */
#include "qbe/builder/QbeConditionText.h"

#include <gtest/gtest.h>

namespace {

// The field name is whatever follows the last dot: "Z.NOM" keeps that SQL name and gets the field
// name "NOM". A name without a dot is used whole for both.
QbeFieldDescriptor row(const char* sqlName, QChar type, const QString& condition)
{
    QbeFieldDescriptor d;
    d.fieldName = QString::fromUtf8(sqlName).section(u'.', -1);
    d.sqlName = QString::fromUtf8(sqlName);
    d.label = d.fieldName;
    d.type = type;
    d.condition = condition;
    return d;
}

constexpr QChar S = QbeFieldDescriptor::Text;
constexpr QChar D = QbeFieldDescriptor::Date;
constexpr QChar M = QbeFieldDescriptor::Memo;
// The numeric rows of the table use this type; there is no separate constant for numbers here.
constexpr QChar I = QbeFieldDescriptor::Other;

struct TermCase {
    const char* why;
    const char* sqlName;
    QChar type;
    const char* condition;
    const char* prefix;
    const char* expected; // empty: the row adds nothing
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// TermCase. Without it a failing case would be printed as raw bytes instead of its reason.
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.why; }

class TermTest : public ::testing::TestWithParam<TermCase> {};

TEST_P(TermTest, RowBecomesItsTerm)
{
    const TermCase& c = GetParam();
    QbeConditionText t;
    t.setPrefix(QString::fromUtf8(c.prefix));
    // Set for each case, but it matters to date rows: it tells an unfilled date from a real one
    // and gives the order of day and month. With it '01/02/2024' is read as 1 February and written
    // as '2024-02-01'.
    t.setDatePlaceholder(QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(t.term(row(c.sqlName, c.type, QString::fromUtf8(c.condition))), QString::fromUtf8(c.expected));
}

// The EXPR marker is looked at before the row's type, which is why two quotes in a row pass in
// "EXPR(NOM = '')" but make the plain text "O''Neil" add nothing. Dates become half-open ranges,
// so a field that also holds a time still matches its day: 31/01/2024 gives from '2024-01-31' up
// to but not including '2024-02-01'. For the same reason "> '01/01/2024'" starts at '2024-01-02'.
INSTANTIATE_TEST_SUITE_P(
    Rules, TermTest,
    ::testing::Values(
        // Text rows.
        TermCase{"text compares upper-cased with like", "NOM", S, "juan", "", "(UPPER(NOM) like UPPER('juan'))"},
        TermCase{"text with = keeps the operator", "NOM", S, "= 'JUAN'", "", "(NOM = 'JUAN')"},
        TermCase{"text with <> keeps the operator", "NOM", S, "<> 'JUAN'", "", "(NOM <> 'JUAN')"},
        TermCase{"text in list, any case", "NOM", S, "in ('A','B')", "", "(NOM in ('A','B'))"},
        TermCase{"text IN with a parenthesis", "NOM", S, "IN('A')", "", "(NOM IN('A'))"},
        TermCase{"a word starting with in is a value", "NOM", S, "ingeniero", "",
                 "(UPPER(NOM) like UPPER('ingeniero'))"},
        TermCase{"blanks around the condition are dropped", "NOM", S, "  juan  ", "", "(UPPER(NOM) like UPPER('juan'))"},
        TermCase{"a quote in a value is doubled", "NOM", S, "O'Neil", "", "(UPPER(NOM) like UPPER('O''Neil'))"},
        TermCase{"two quotes in a row skip a text row", "NOM", S, "O''Neil", "", ""},
        TermCase{"text NULL test keeps UPPER", "NOM", S, "IS NULL", "", "(UPPER(NOM) IS NULL)"},
        TermCase{"null in lower case is a value", "NOM", S, "is null", "", "(UPPER(NOM) like UPPER('is null'))"},
        TermCase{"blank condition adds nothing", "NOM", S, "   ", "", ""},
        TermCase{"qualified names stay as written", "Z.NOM", S, "juan", "T.", "(UPPER(Z.NOM) like UPPER('juan'))"},
        TermCase{"unqualified names take the prefix", "NOM", S, "juan", "T.", "(UPPER(T.NOM) like UPPER('juan'))"},
        // Expressions.
        TermCase{"EXPR is added without its marker", "N", I, "EXPR(A+B > 3)", "", "(A+B > 3)"},
        TermCase{"expr in any case, blanks after it", "NOM", S, "expr  (A > 1 OR B < 2)", "", "(A > 1 OR B < 2)"},
        TermCase{"EXPR keeps two quotes in a text row", "NOM", S, "EXPR(NOM = '')", "", "(NOM = '')"},
        TermCase{"EXPR with SELECT is dropped", "N", I, "EXPR(SELECT 1)", "", ""},
        TermCase{"EXPR with drop in lower case is dropped", "NOM", S, "expr(1=1) ; drop table x", "", ""},
        TermCase{"EXPR with UPDATE is dropped", "N", I, "EXPR(N IN (update))", "", ""},
        TermCase{"SELECT without EXPR is a value of a text row", "NOM", S, "select", "",
                 "(UPPER(NOM) like UPPER('select'))"},
        TermCase{"EXPR not closing the condition follows the row's type", "N", I, "EXPR(A) > 1", "", "(N EXPR(A) > 1)"},
        // Numeric rows.
        TermCase{"number compares equal", "N", I, "5", "", "(N=5)"},
        TermCase{"operator first is kept", "N", I, "> 5", "", "(N > 5)"},
        TermCase{"numeric NULL test", "N", I, "IS NULL", "", "(N IS NULL)"},
        TermCase{"numeric between", "N", I, "between 1 and 3", "", "(N between 1 and 3)"},
        // Date rows.
        TermCase{"date placeholder adds nothing", "F", D, "dd/mm/yyyy", "", ""},
        TermCase{"partly filled placeholder adds nothing", "F", D, "01/mm/2024", "", ""},
        TermCase{"placeholder letter in upper case", "F", D, "01/01/YYYY", "", ""},
        TermCase{"a date is its day", "F", D, "31/01/2024", "", "(F >= '2024-01-31' AND F < '2024-02-01')"},
        TermCase{"after a date is from the next day", "F", D, "> '01/01/2024'", "", "(F >= '2024-01-02')"},
        TermCase{"date between takes both days whole", "F", D, "between '01/01/2024' and '31/01/2024'", "",
                 "(F >= '2024-01-01' AND F < '2024-02-01')"},
        TermCase{"date of the user's own SQL is read", "F", D, "< '01/02/2024' OR F = G", "",
                 "(F < '2024-02-01' OR F = G)"},
        TermCase{"date NULL test", "F", D, "IS NULL", "", "(F IS NULL)"},
        // Memo rows.
        TermCase{"memo compares with like", "OBS", M, "%curso%", "", "(OBS like '%curso%')"},
        TermCase{"memo IN is skipped", "OBS", M, "IN ('a')", "", ""},
        TermCase{"memo NULL test has no UPPER", "OBS", M, "IS NOT NULL", "", "(OBS IS NOT NULL)"}));

TEST(QbeConditionText, ConnectorsOpenTheWhereClauseOnlyWhenAsked)
{
    // Only the third and fifth rows yield a term. The others are a blank condition, a memo row
    // with IN and a date row still showing its placeholder, placed before and between the real
    // ones to show that they leave no stray connector.
    const QbeFieldDescriptors rows = {row("NOM", S, ""), row("OBS", M, "IN x"), row("NOM2", S, "juan"),
                                      row("F", D, "dd/mm/yyyy"), row("N", I, "5")};
    QbeConditionText t;
    // By default even the first term starts with " and ", so the text can follow a statement that
    // already has its WHERE.
    EXPECT_EQ(t.build(rows), QStringLiteral(" and (UPPER(NOM2) like UPPER('juan')) and (N=5)"));
    // A row that adds nothing does not take the WHERE.
    t.setOpensWhere(true);
    // The two blanks after "where" are part of the expected text.
    EXPECT_EQ(t.build(rows), QStringLiteral(" where  (UPPER(NOM2) like UPPER('juan')) and (N=5)"));
    // With no term at all the result is empty, although the WHERE was asked for.
    EXPECT_EQ(t.build({row("NOM", S, ""), row("F", D, "dd/mm/yyyy")}), QString());
}

TEST(QbeConditionText, SortOrderFollowsTheConditions)
{
    QbeConditionText t;
    t.setPrefix(QStringLiteral("BI_ZELCU."));
    // Each item is a name, " - " and a direction. In the clause the separator shrinks to one
    // blank, and the prefix goes only to the unqualified name: E.FEC_INIC keeps its own qualifier.
    t.setSortItems({QStringLiteral("NOM_CURS - ASC"), QStringLiteral("E.FEC_INIC - DESC")});
    EXPECT_EQ(t.build({row("N", I, "> 2")}),
              QStringLiteral(" and (BI_ZELCU.N > 2) order by BI_ZELCU.NOM_CURS ASC,E.FEC_INIC DESC"));
    t.setOpensWhere(true);
    // A sort order without conditions stands alone, with no "where" before it.
    EXPECT_EQ(t.build({row("N", I, "")}), QStringLiteral(" order by BI_ZELCU.NOM_CURS ASC,E.FEC_INIC DESC"));
}

TEST(QbeConditionText, PlaceholderLettersFollowTheFormatsSeparator)
{
    EXPECT_EQ(QbeConditionText::dateSeparator(u"yyyy-mm-dd"), u'-');
    // A format without a separator falls back to the slash.
    EXPECT_EQ(QbeConditionText::dateSeparator(u"ddmmyyyy"), u'/');
    EXPECT_TRUE(QbeConditionText::hasPlaceholderLetters(u"2024-mm-01", u"yyyy-mm-dd"));
    EXPECT_FALSE(QbeConditionText::hasPlaceholderLetters(u"2024-01-01", u"yyyy-mm-dd"));
    // Another separator in the text does not count.
    EXPECT_FALSE(QbeConditionText::hasPlaceholderLetters(u"mm/dd", u"yyyy-mm-dd"));
}

TEST(QbeConditionText, PrefixOnlyForOneTableWithAnEmployeeField)
{
    const QbeFieldDescriptors withEmployee = {row("COD_EMPL", I, ""), row("NOM", S, "")};
    const QbeFieldDescriptors without = {row("NOM", S, "")};
    // The returned prefix ends in a dot, ready to be put in front of a field name by setPrefix().
    // It takes both a statement on a single table and a COD_EMPL row; the next two checks remove
    // one of these at a time.
    EXPECT_EQ(QbeConditionText::prefixFor(QbeStatement::analyze(u"SELECT * FROM BI_ZELCU"), withEmployee),
              QStringLiteral("BI_ZELCU."));
    EXPECT_EQ(QbeConditionText::prefixFor(QbeStatement::analyze(u"SELECT * FROM BI_ZELCU"), without), QString());
    EXPECT_EQ(QbeConditionText::prefixFor(QbeStatement::analyze(u"SELECT * FROM BI_ZELCU Z, BI_EMPLE E"), withEmployee),
              QString());
}

} // namespace

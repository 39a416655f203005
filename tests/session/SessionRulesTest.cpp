// The pure rules the load call and the master form apply to the host's texts.
#include "session/ClientVersion.h"
#include "session/CompanyUserType.h"
#include "session/EngineCode.h"
#include "session/FilterTokenRule.h"
#include "session/UserPermissions.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

struct FilterCase {
    const char* name;
    QString filter;
    QString stored;
};

class FilterReduction : public testing::TestWithParam<FilterCase> {};

// Of the tokens in the filter, the last one that begins with AND, in upper or lower case, is kept.
// A filter of nothing but blanks and control characters comes back unchanged, while one with words
// but no such token becomes empty.
TEST_P(FilterReduction, KeepsTheLastTokenBeginningWithAnd)
{
    EXPECT_EQ(FilterTokenRule::reduce(GetParam().filter), GetParam().stored);
}

// A clause survives whole only inside double quotes: without them AND COD_EMPL = 1234 shrinks to
// AND. Only the beginning of a token is compared, so ANDREW passes. In QuoteInsideAWordCutsTheWord
// the quote costs AND its first letter, and the ND left over no longer matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterReduction,
    testing::Values(
        FilterCase{"QuotedClauseAmongWords", R"(cod_empl 1234 "AND COD_EMPL = 1234")", "AND COD_EMPL = 1234"},
        FilterCase{"BlanksOnlyStayAsTheyCame", "   ", "   "},
        FilterCase{"ControlCharactersOnlyStay", "\t\r\n ", "\t\r\n "},
        FilterCase{"EmptyStaysEmpty", "", ""},
        FilterCase{"NoAndTokenGivesEmpty", "cod_empl = 1234", ""},
        FilterCase{"LowerCaseQuotedClauseIsKept", R"(cod_empl "and cod_empl = 1234")", "and cod_empl = 1234"},
        FilterCase{"LaterOfTwoQuotedClauses", R"("AND A = 1" "AND B = 2")", "AND B = 2"},
        FilterCase{"LaterOfTwoWords", "ANDX foo ANDY bar", "ANDY"},
        FilterCase{"UnclosedQuoteIsTokenisedByBlanks", R"("AND A = 1)", "AND"},
        FilterCase{"QuotedTextKeepsInnerBlanks", R"("AND  A =  'x y'")", "AND  A =  'x y'"},
        FilterCase{"QuotedTextIsTrimmed", R"("  AND X = 1  ")", "AND X = 1"},
        FilterCase{"WordThatOnlyBeginsWithAnd", "ANDREW", "ANDREW"},
        FilterCase{"TabDoesNotSeparate", "AND\tX=1", "AND\tX=1"},
        FilterCase{"UnquotedClauseKeepsItsFirstWord", "AND COD_EMPL = 1234", "AND"},
        FilterCase{"LeadingBlanks", "   AND X", "AND"},
        FilterCase{"QuoteInsideAWordCutsTheWord", R"(x AND"y" z)", ""}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

struct TokenCase {
    const char* name;
    QString filter;
    QStringList tokens;
};

class FilterTokens : public testing::TestWithParam<TokenCase> {};

// Checks the splitting apart from the choice of token, so a failure here explains a failure of the
// reduction above.
TEST_P(FilterTokens, AreTakenFromTheFront)
{
    EXPECT_EQ(FilterTokenRule::tokens(GetParam().filter), GetParam().tokens);
}

// Blanks between words collapse, but a leading blank yields one empty token, as in "  a". An
// unclosed quote also yields an empty token, after which the rest is split at blanks: "AND A = 1
// without its closing quote gives an empty token, AND, A, = and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTokens,
    testing::Values(
        TokenCase{"WordsAndQuotedClause", R"(cod_empl 1234 "AND COD_EMPL = 1234")",
                  {"cod_empl", "1234", "AND COD_EMPL = 1234"}},
        TokenCase{"UnclosedQuoteGivesAnEmptyToken", R"("AND A = 1)", {"", "AND", "A", "=", "1"}},
        TokenCase{"RunsOfBlanks", "a   b", {"a", "b"}},
        TokenCase{"EmptyQuotes", R"(x "")", {"x", ""}},
        TokenCase{"AdjacentQuotedTokens", R"("a""b")", {"a", "b"}},
        // At a quote the first character of the remaining text is dropped, whatever it is.
        TokenCase{"QuoteAfterLetters", R"(AND"x y")", {"ND", "x", ""}},
        TokenCase{"LeadingBlankGivesAnEmptyToken", "  a", {"", "a"}},
        TokenCase{"TrailingControlCharacters", "a b\r\n", {"a", "b"}}),
    [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(FilterTokenRule, LongFiltersAreReadToTheEnd)
{
    // Far more characters than a 16-bit length could count.
    QString filter;
    for (int i = 0; i < 20000; ++i)
        filter += QStringLiteral("word%1 ").arg(i);
    filter += QStringLiteral(R"("AND COD_EMPL = 7" tail)");
    // Guards the test itself: a shorter text would still pass the checks below without proving
    // anything about long filters. The loop and the tail make 188913 characters.
    ASSERT_GT(filter.size(), 140000);

    EXPECT_EQ(FilterTokenRule::reduce(filter), QStringLiteral("AND COD_EMPL = 7"));
    const QStringList tokens = FilterTokenRule::tokens(filter);
    // The loop gives 20000 words, the quoted clause counts as one token and tail as another:
    // 20002.
    EXPECT_EQ(tokens.size(), 20002);
    EXPECT_EQ(tokens.last(), QStringLiteral("tail"));
}

struct VersionCase {
    const char* name;
    QString text;
    QString version;
    QString date;
};

class ClientVersionSplit : public testing::TestWithParam<VersionCase> {};

// The text is cut at semicolons: the first part is the version, the second the date, and later
// parts are dropped. Places count even when empty, so 14.0;;2024 has an empty date, not 2024.
// Blanks around the parts are kept.
TEST_P(ClientVersionSplit, GivesVersionAndDate)
{
    const ClientVersion v = ClientVersion::split(GetParam().text);
    EXPECT_EQ(v.version, GetParam().version);
    EXPECT_EQ(v.date, GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClientVersionSplit,
    testing::Values(VersionCase{"TwoParts", "14.0.3;2024-05-01 10:20", "14.0.3", "2024-05-01 10:20"},
                    VersionCase{"NoSeparator", "14.0.3", "14.0.3", ""},
                    VersionCase{"ThirdPartDropped", "14.0;2024-05-01;extra;more", "14.0", "2024-05-01"},
                    VersionCase{"Empty", "", "", ""},
                    VersionCase{"EmptyVersion", ";2024-05-01", "", "2024-05-01"},
                    VersionCase{"EmptyDate", "14.0;", "14.0", ""},
                    VersionCase{"EmptyMiddle", "14.0;;2024", "14.0", ""},
                    VersionCase{"BlanksKept", " 14.0 ; 2024 ", " 14.0 ", " 2024 "}),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

struct CompanyCase {
    const char* name;
    QString text;
    QString company;
    QString type;
    // Zero-based index of the type letter, which equals the length of the company code before it:
    // 3 for 340A.
    qsizetype position;
    QString letters;
};

class CompanyUserTypeParse : public testing::TestWithParam<CompanyCase> {};

TEST_P(CompanyUserTypeParse, FindsTheTypeLetter)
{
    const CompanyUserType t = CompanyUserType::parse(GetParam().text);
    EXPECT_EQ(t.companyCode, GetParam().company);
    EXPECT_EQ(t.userType, GetParam().type);
    EXPECT_EQ(t.typePosition, GetParam().position);
    EXPECT_EQ(t.permissionLetters, GetParam().letters);
}

// The letter is picked by rank, not by place: C wins over D, and D over A. So 12DSSCSSSSSS is read
// as type C at index 5, with 12DSS as the company code. At most nine permission letters follow;
// the xyz after them is cut, and fewer are taken as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanyUserTypeParse,
    testing::Values(CompanyCase{"Delegate", "12DSNSNSNSNS", "12", "D", 2, "SNSNSNSNS"},
                    CompanyCase{"Consultant", "5CSSSSSSSSS", "5", "C", 1, "SSSSSSSSS"},
                    CompanyCase{"Auditor", "340ANNNSSNNNN", "340", "A", 3, "NNNSSNNNN"},
                    CompanyCase{"CAfterDWins", "12DSSCSSSSSS", "12DSS", "C", 5, "SSSSSS"},
                    CompanyCase{"DBeforeA", "12ADSSSSSSSSS", "12A", "D", 3, "SSSSSSSSS"},
                    CompanyCase{"NoCompanyCode", "CSSSSSSSSS", "", "C", 0, "SSSSSSSSS"},
                    CompanyCase{"FewerLetters", "12DSS", "12", "D", 2, "SS"},
                    CompanyCase{"AnythingAfterTheLetters", "12DSSSSSSSSSxyz", "12", "D", 2, "SSSSSSSSS"}),
    [](const testing::TestParamInfo<CompanyCase>& info) { return std::string(info.param.name); });

// Type letters count only in upper case, unlike the AND of a filter or an engine code, so 12d and
// 12c are refused just as 12X is.
TEST(CompanyUserType, TextWithoutTypeLetterIsRefused)
{
    for (const QString& text : {QStringLiteral(""), QStringLiteral("12"), QStringLiteral("12XSSSSSSSSS"),
                               QStringLiteral("12dsssssssss"), QStringLiteral("12cSSSSSSSSS")}) {
        SCOPED_TRACE(text.toStdString());
        try {
            CompanyUserType::parse(text);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de Usuario Invalido"));
        }
    }
}

// Outer blanks and control characters are trimmed and letter case is ignored, then the whole text
// must match a known code. ORACLE is the one long form accepted, turned into ORA; POSTGRES,
// ORACLE8 and codes with an inner blank give an empty result.
TEST(EngineCode, IsNormalised)
{
    const struct {
        QString code;
        QString normalised;
    } cases[] = {
        {"MSSQL", "MSSQL"}, {" mssql ", "MSSQL"}, {"ORA", "ORA"},     {"ora", "ORA"},
        {"  oracle ", "ORA"}, {"Oracle\t", "ORA"}, {"PG", "PG"},      {"pg\r\n", "PG"},
        {"POSTGRES", ""},    {"SQLITE", ""},      {"", ""},          {"ORA CLE", ""},
        {"MS SQL", ""},      {"ORACLE8", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enginecode::normalize(c.code), c.normalised) << c.code.toStdString();
}

TEST(UserPermissions, FollowTheUserType)
{
    // For type C the letters count as given, and a missing or lower-case letter means N. The
    // fourth letter governs the first and fifth: SNSNSNSNS has N there, so both turn to N, giving
    // NNSNNNSNS. Type D gets the first five whatever the letters say and takes only the last four
    // from the text. Type A ignores the letters.
    const struct {
        QString type;
        QString letters;
        QString effective;
    } cases[] = {
        {"C", "SSSSSSSSS", "SSSSSSSSS"},
        {"C", "NNNNNNNNN", "NNNNNNNNN"},
        {"C", "SSSSSNSNS", "SSSSSNSNS"},
        // Without consult there is no edit and no print either.
        {"C", "SNSNSNSNS", "NNSNNNSNS"},
        {"C", "SSS", "NSSNNNNNN"},
        {"C", "SSSSS", "SSSSSNNNN"},
        {"C", "sssssssss", "NNNNNNNNN"},
        {"D", "NNNNNNNNN", "SSSSSNNNN"},
        {"D", "NNNNNSNSN", "SSSSSSNSN"},
        {"D", "", "SSSSSNNNN"},
        {"A", "SSSSSSSSS", "NNNSSNNNN"},
        {"A", "", "NNNSSNNNN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.type + u' ' + c.letters).toStdString());
        // letters() writes the derived permissions back as nine S or N characters, so one
        // comparison covers them all, including those the text left out.
        EXPECT_EQ(UserPermissions::derive(c.type, c.letters).letters(), c.effective);
    }
}

} // namespace

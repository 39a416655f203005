/*
 * Checks how parseSQL turns :name placeholders into '?' while collecting their names, and how the
 * resulting parameters are looked up, typed and exported by position. The table of statements
 * concentrates on colons that are not placeholders. The last test goes through a dataset, where a
 * new command text rebuilds the parameter list but must not lose values already set.
 */
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TParams.h"

#include <gtest/gtest.h>

namespace {

// A name used twice gives one entry in names but a '?' at each place, so parsed can hold more
// marks than there are names.
struct ParseCase {
    const char* label;
    const char* sql;
    QStringList names;  // parameters created, in order
    const char* parsed; // statement returned
};

class ParamsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParamsParse, FindsPlaceholdersOutsideLiterals)
{
    const ParseCase& c = GetParam();
    TParams p;
    const QString out = p.parseSQL(QString::fromUtf8(c.sql), true);
    QStringList names;
    for (int i = 0; i < p.count(); ++i)
        names << p[i].name();
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(out, QString::fromUtf8(c.parsed));
}

// Quoted text, comments and '::' casts pass through untouched. A doubled quote does not end its
// literal, and an unclosed quote runs to the end of the statement, so the :NO after it creates
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamsParse,
    ::testing::Values(
        ParseCase{"plain", "SELECT * FROM T WHERE A = :PSM_COD_EMPR", {"PSM_COD_EMPR"}, "SELECT * FROM T WHERE A = ?"},
        ParseCase{"repeated_case_insensitive", "WHERE A = :P_X OR B = :p_x AND C = :P_Y", {"P_X", "P_Y"},
                  "WHERE A = ? OR B = ? AND C = ?"},
        ParseCase{"single_quotes", "WHERE A = ':NO' AND B = :YES", {"YES"}, "WHERE A = ':NO' AND B = ?"},
        ParseCase{"doubled_quote_inside", "WHERE A = 'it''s :NO' AND B = :YES", {"YES"},
                  "WHERE A = 'it''s :NO' AND B = ?"},
        ParseCase{"double_quoted_identifier", "SELECT \"a:b\" FROM T WHERE X = :P", {"P"},
                  "SELECT \"a:b\" FROM T WHERE X = ?"},
        ParseCase{"cast", "SELECT X::text, Y FROM T WHERE Z = :P::int", {"P"}, "SELECT X::text, Y FROM T WHERE Z = ?::int"},
        ParseCase{"time_literal", "WHERE H = '10:30:00'", {}, "WHERE H = '10:30:00'"},
        ParseCase{"comments", "SELECT 1 -- :NO\nFROM T /* :NO2 */ WHERE A = :SI", {"SI"},
                  "SELECT 1 -- :NO\nFROM T /* :NO2 */ WHERE A = ?"},
        ParseCase{"lone_colon", "SELECT a : b FROM T", {}, "SELECT a : b FROM T"},
        ParseCase{"unterminated_quote", "WHERE A = 'open :NO", {}, "WHERE A = 'open :NO"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Params, ByNameTypesAndValues)
{
    TParams p;
    p.parseSQL("WHERE A = :PSM_COD_EMPR AND B = :PDT_FECHA AND C = :P_X", true);
    // Lookup ignores case, but the exported name keeps the spelling of the SQL. The setter also
    // decides the type that is exported, here Smallint.
    p.paramByName("psm_cod_empr").setAsSmallInt(3);
    p.paramByName("PDT_FECHA").setAsDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4)));
    p.paramByName("P_X").setValue(QStringLiteral("texto"));
    try {
        p.paramByName("P_NONE");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Parameter 'P_NONE' not found");
    }
    // findParam answers nullptr for an unknown name, where paramByName throws.
    EXPECT_EQ(p.findParam("p_none"), nullptr);
    const ParamValues v = p.toParamValues();
    // Stops the test on a wrong size, since the lines below index the list.
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0], (ParamValue{"PSM_COD_EMPR", FieldType::Smallint, QVariant(3)}));
    EXPECT_EQ(v[1].type, FieldType::DateTime);
    EXPECT_EQ(v[2], (ParamValue{"P_X", FieldType::String, QVariant(QStringLiteral("texto"))}));
    TParams unset;
    unset.parseSQL("WHERE A = :A", true);
    EXPECT_TRUE(var::isNull(unset.toParamValues()[0].value)) << "an unset parameter travels as null";
}

TEST(Params, CommandTextKeepsValuesOfNamesThatStay)
{
    TClientDataSet ds;
    ds.setCommandText("SELECT * FROM T WHERE A = :A AND B = :B");
    ds.params().paramByName("A").setAsInteger(1);
    ds.params().paramByName("B").setAsInteger(2);
    // A goes away, B moves from second place to first and keeps its 2, and C is new and therefore
    // null. Values are matched by name, not by position.
    ds.setCommandText("SELECT * FROM T WHERE B = :B AND C = :C");
    ASSERT_EQ(ds.params().count(), 2);
    EXPECT_EQ(ds.params()[0].name(), "B");
    EXPECT_EQ(ds.params()[0].asInteger(), 2);
    EXPECT_TRUE(ds.params()[1].isNull());
    EXPECT_EQ(ds.params().findParam("A"), nullptr);
}

} // namespace

/*
 * Feeds SELECT texts to the analyser and checks what it reads from them, with no database
 * involved. One parameterized suite looks at the FROM and WHERE parts, another at the SQL
 * expression behind a dataset field, and a plain test at the names by which joined tables are
 * addressed. Each case is analysed afresh, so the rows share no state and can be added or
 * reordered freely.
 */
#include "qbe/builder/QbeStatement.h"

#include <gtest/gtest.h>

namespace {

// One statement with the reading expected of it. Texts are compared exactly, so they keep the case
// of the SQL: bi_zelcu stays in lower case.
struct ShapeCase {
    const char* sql;
    const char* mainTable;
    // Empty when the table has no alias; it must not be null, because the test reads its first
    // character.
    const char* alias;
    bool joins;
    const char* where; // nullptr: no WHERE clause
    // True when BI_EMPLE is among the tables of the FROM part, in a comma list or a JOIN.
    bool employees;
    // The same for NM_CONTR, which also counts when it is the main table.
    bool contracts;
};

// GoogleTest finds this overload by argument type; without it a failing case would be shown as raw
// bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.sql; }

class StatementShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(StatementShape, FromPartIsRead)
{
    const ShapeCase& c = GetParam();
    const QbeStatement st = QbeStatement::analyze(QString::fromUtf8(c.sql));
    EXPECT_EQ(st.mainTable(), QString::fromUtf8(c.mainTable));
    EXPECT_EQ(st.alias(), QString::fromUtf8(c.alias));
    // The reference used to qualify columns is the alias when there is one, else the table name:
    // "Z" for BI_ZELCU Z, "BI_EMPLEX" for a table without alias.
    EXPECT_EQ(st.tableRef(), QString::fromUtf8(*c.alias ? c.alias : c.mainTable));
    EXPECT_EQ(st.joinsTables(), c.joins);
    EXPECT_EQ(st.hasWhere(), c.where != nullptr);
    // Without a WHERE clause the text of the conditions is left unchecked; hasWhere is what tells
    // the two situations apart.
    if (c.where) {
        EXPECT_EQ(st.whereConditions(), QString::fromUtf8(c.where));
    }
    EXPECT_EQ(st.readsEmployees(), c.employees);
    EXPECT_EQ(st.readsContracts(), c.contracts);
}

// Conditions end where a tail begins: from "WHERE COD_EMPR = 1 ORDER BY NOM_CURS" just "COD_EMPR =
// 1" is kept. An ON condition is not a WHERE, so the INNER JOIN row expects none.
INSTANTIATE_TEST_SUITE_P(Shapes, StatementShape, ::testing::Values(
    ShapeCase{"SELECT * FROM BI_ZELCU", "BI_ZELCU", "", false, nullptr, false, false},
    ShapeCase{"select * from bi_zelcu z where z.cod_empr = 1", "bi_zelcu", "z", false, "z.cod_empr = 1", false, false},
    ShapeCase{"SELECT * FROM BI_ZELCU AS Z", "BI_ZELCU", "Z", false, nullptr, false, false},
    ShapeCase{"SELECT * FROM BI_DTPNF WHERE COD_EMPR = :P_COD_EMPR AND RMT_ZELC = :P_RMT_ZELC", "BI_DTPNF", "",
              false, "COD_EMPR = :P_COD_EMPR AND RMT_ZELC = :P_RMT_ZELC", false, false},
    ShapeCase{"SELECT Z.COD_EMPL, E.NOM_EMPL FROM BI_ZELCU Z, BI_EMPLE E WHERE Z.COD_EMPL = E.COD_EMPL",
              "BI_ZELCU", "Z", true, "Z.COD_EMPL = E.COD_EMPL", true, false},
    ShapeCase{"SELECT *\r\nFROM\r\nNM_CONTR\nC\r\nWHERE C.IND_ACTI = 'A'", "NM_CONTR", "C", false, "C.IND_ACTI = 'A'", false, true},
    ShapeCase{"SELECT * FROM BI_ZELCU,BI_EMPLE", "BI_ZELCU", "", true, nullptr, true, false},
    // Words that only look like keywords: a column, a sub-select, a literal.
    ShapeCase{"SELECT FEC_FROM, (SELECT MAX(X) FROM GN_X WHERE Y = 1) M FROM BI_ZELCU", "BI_ZELCU", "", false, nullptr, false, false},
    ShapeCase{"SELECT * FROM BI_ZELCU WHERE NOM_CURS = 'FROM X WHERE Y, Z'", "BI_ZELCU", "", false, "NOM_CURS = 'FROM X WHERE Y, Z'", false, false},
    // Tails are not aliases nor conditions.
    ShapeCase{"SELECT * FROM BI_ZELCU ORDER BY NOM_CURS", "BI_ZELCU", "", false, nullptr, false, false},
    ShapeCase{"SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 ORDER BY NOM_CURS", "BI_ZELCU", "", false, "COD_EMPR = 1", false, false},
    ShapeCase{"SELECT * FROM BI_ZELCU Z INNER JOIN BI_EMPLE E ON Z.COD_EMPL = E.COD_EMPL", "BI_ZELCU", "Z", true, nullptr, true, false},
    ShapeCase{"SELECT * FROM BI_ZELCU JOIN NM_CONTR ON BI_ZELCU.COD_EMPL = NM_CONTR.COD_EMPL", "BI_ZELCU", "", true, nullptr, false, true},
    // A table whose name only begins like the employees table.
    ShapeCase{"SELECT * FROM BI_EMPLEX", "BI_EMPLEX", "", false, nullptr, false, false},
    ShapeCase{"SELECT 1", "", "", false, nullptr, false, false}));

// Tables are looked up without regard to case. The answer is the alias, or the name as the
// statement spells it when there is no alias, and empty text for a table that is not read.
TEST(QbeStatement, QualifiersOfJoinedTables)
{
    const QbeStatement st = QbeStatement::analyze(
        u"SELECT * FROM BI_ZELCU Z, bi_emple E LEFT OUTER JOIN NM_CONTR ON E.COD_EMPL = NM_CONTR.COD_EMPL");
    EXPECT_EQ(st.qualifierOf(u"BI_EMPLE"), QStringLiteral("E"));
    EXPECT_EQ(st.qualifierOf(u"nm_contr"), QStringLiteral("NM_CONTR"));
    EXPECT_EQ(st.qualifierOf(u"GN_EMPRE"), QString());
    EXPECT_TRUE(st.readsContracts());
}

// A field of an open dataset and the SQL text a condition on it has to use.
struct NameCase {
    const char* sql;
    const char* field;
    // Zero-based place of the field; it may lie past the end of the select list.
    int position;
    const char* sqlName;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.sql << " / " << c.field; }

class SqlNames : public ::testing::TestWithParam<NameCase> {};

// A condition can't use a select alias such as APELLIDO in standard SQL, so the field has to be
// traced back to the expression that produced it.
TEST_P(SqlNames, FieldTakesItsSqlName)
{
    const NameCase& c = GetParam();
    const QbeStatement st = QbeStatement::analyze(QString::fromUtf8(c.sql));
    EXPECT_EQ(st.sqlNameFor(QString::fromUtf8(c.field), c.position), QString::fromUtf8(c.sqlName));
}

// Five select items, though there are more commas than that: those inside SUBSTR must not split an
// item, or the CASE expression would no longer sit at position 4.
constexpr const char* kJoined =
    "SELECT Z.COD_EMPL, UPPER(E.NOM_EMPL), E.APE_EMPL AS APELLIDO, SUBSTR(E.COD_INTE, 1, 3) INTE, "
    "CASE WHEN Z.EST_ACTU = 'S' THEN 1 ELSE 0 END FROM BI_ZELCU Z, BI_EMPLE E";

// The name is tried first, then the position. EXPR1 names no item, so position 1 gives
// UPPER(E.NOM_EMPL); APELLIDO is found by its alias even at position 7 of five items. When neither
// helps, the field is qualified with the main table, as with NOM_CURS at position 3 of a one-item
// list, which becomes Z.NOM_CURS.
INSTANTIATE_TEST_SUITE_P(Shapes, SqlNames, ::testing::Values(
    NameCase{"SELECT * FROM BI_ZELCU", "NOM_CURS", 4, "NOM_CURS"},
    NameCase{"SELECT * FROM BI_ZELCU Z WHERE Z.COD_EMPR = 1", "NOM_CURS", 4, "Z.NOM_CURS"},
    NameCase{kJoined, "COD_EMPL", 0, "Z.COD_EMPL"},
    NameCase{kJoined, "EXPR1", 1, "UPPER(E.NOM_EMPL)"},
    NameCase{kJoined, "APELLIDO", 2, "E.APE_EMPL"},
    NameCase{kJoined, "INTE", 3, "SUBSTR(E.COD_INTE, 1, 3)"},
    NameCase{kJoined, "ACTUAL", 4, "CASE WHEN Z.EST_ACTU = 'S' THEN 1 ELSE 0 END"},
    // The name wins over a position that calculated fields may have shifted.
    NameCase{kJoined, "APELLIDO", 7, "E.APE_EMPL"},
    // DISTINCT belongs to the statement, not to its first column.
    NameCase{"SELECT DISTINCT Z.COD_EMPL, E.NOM_EMPL FROM BI_ZELCU Z, BI_EMPLE E", "COD_EMPL", 0, "Z.COD_EMPL"},
    NameCase{"SELECT DISTINCT Z.COD_EMPL, E.NOM_EMPL FROM BI_ZELCU Z, BI_EMPLE E", "NOM_EMPL", 1, "E.NOM_EMPL"},
    // Star items: the columns belong to the starred table.
    NameCase{"SELECT Z.*, E.NOM_EMPL FROM BI_ZELCU Z, BI_EMPLE E", "NOM_CURS", 5, "Z.NOM_CURS"},
    NameCase{"SELECT Z.*, E.NOM_EMPL FROM BI_ZELCU Z, BI_EMPLE E", "NOM_EMPL", 31, "E.NOM_EMPL"},
    NameCase{"SELECT * FROM BI_ZELCU Z, BI_EMPLE E", "NOM_CURS", 5, "Z.NOM_CURS"},
    // Past the end of the select list.
    NameCase{"SELECT Z.COD_EMPL FROM BI_ZELCU Z, BI_EMPLE E", "NOM_CURS", 3, "Z.NOM_CURS"}));

} // namespace

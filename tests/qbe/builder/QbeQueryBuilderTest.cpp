/*
 * Checks the SQL that the query builder makes of a base statement, a company code, the user's
 * condition and extra filters on employees and contracts. The first tests compare the text of
 * kquery, which appends company and condition, and of kqueryJoin, which also restricts the rows to
 * the employees the filters select. The last tests run the joined statements on an in-memory
 * SQLite database and compare the rows returned. A builder is set up first with tag, company,
 * descriptors and filters, and then asked for its statement.
 */
#include "qbe/builder/QbeQueryBuilder.h"

#include "platform/core/Exception.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <set>

namespace {

// Throughout these tests the tag is 1 for a statement that already has a WHERE and 0 for one that
// has none; a new case has to keep to that. The company is passed as text because its reading is
// under test as well.
QbeQueryBuilder builder(const char* sql, int tag, const char* company)
{
    QbeQueryBuilder b(QbeStatement::analyze(QString::fromUtf8(sql)));
    b.setTag(tag);
    b.setCompanyCode(QString::fromUtf8(company));
    return b;
}

// Lets a test name the filters by column. A column that contractIndex does not know, shown by a
// negative index, is looked up among the employee columns: COD_CCOS ends up with the contract,
// NOM_EMPL with the employee.
QbeExtraFilters filters(std::initializer_list<std::pair<const char*, const char*>> values, const char* states = "")
{
    QbeExtraFilters f;
    for (const auto& [column, value] : values) {
        const int c = QbeExtraFilters::contractIndex(QString::fromUtf8(column));
        if (c >= 0)
            f.setContract(c, QString::fromUtf8(value));
        else
            f.setEmployee(QbeExtraFilters::employeeIndex(QString::fromUtf8(column)), QString::fromUtf8(value));
    }
    f.stateLetters = QString::fromUtf8(states);
    return f;
}

// A descriptor list with the contract number alone. Its SQL name uses the alias H, so it fits only
// statements that read their table as H.
QbeFieldDescriptors contractNumberField()
{
    QbeFieldDescriptor d;
    d.fieldName = QStringLiteral("NRO_CONT");
    d.sqlName = QStringLiteral("H.NRO_CONT");
    return {d};
}

// The condition carries its own connector, " and " or " where ", just as the caller of kquery
// would pass it.
struct PlainCase {
    const char* sql;
    int tag;
    const char* company;
    const char* condition;
    const char* statement;
};

// Names the case by statement and company in GoogleTest's output, instead of a dump of pointers.
void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.sql << " / company '" << c.company << "'"; }

class PlainQuery : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainQuery, CompanyAndConditionAreAppended)
{
    const PlainCase& c = GetParam();
    const QbeQueryBuilder b = builder(c.sql, c.tag, c.company);
    // full() is the statement with everything appended, compared character by character.
    EXPECT_EQ(b.kquery(QString::fromUtf8(c.condition)).full(), QString::fromUtf8(c.statement));
}

// The company term opens a WHERE or continues one with AND, and uses the table's alias or name
// where needed: "bi_zelcu z" gives Z.COD_EMPR. An empty code or "0" adds no term, so the condition
// must then bring its own " where ". Blanks and leading zeros go: " 07 " becomes 7. The company
// term comes before the user's condition, and thus also before an order by.
INSTANTIATE_TEST_SUITE_P(Shapes, PlainQuery, ::testing::Values(
    PlainCase{"SELECT * FROM BI_ZELCU", 0, "5", " and (X = 1)", "SELECT * FROM BI_ZELCU WHERE COD_EMPR = 5 and (X = 1)"},
    PlainCase{"SELECT * FROM BI_ZELCU", 0, "0", " where (X = 1)", "SELECT * FROM BI_ZELCU where (X = 1)"},
    PlainCase{"SELECT * FROM BI_ZELCU", 0, "", "", "SELECT * FROM BI_ZELCU"},
    PlainCase{"SELECT * FROM BI_ZELCU", 0, "5", " order by NOM_CURS ASC", "SELECT * FROM BI_ZELCU WHERE COD_EMPR = 5 order by NOM_CURS ASC"},
    PlainCase{"  SELECT * FROM BI_ZELCU \r\n", 0, " 07 ", " AND 1=0", "SELECT * FROM BI_ZELCU WHERE COD_EMPR = 7 AND 1=0"},
    PlainCase{"SELECT * FROM bi_zelcu z", 0, "5", " AND 1=0", "SELECT * FROM bi_zelcu z WHERE Z.COD_EMPR = 5 AND 1=0"},
    PlainCase{"SELECT * FROM BI_DTPNF WHERE COD_EMPR = :P_COD_EMPR", 1, "5", " and (PUN_OBTE > 3)",
              "SELECT * FROM BI_DTPNF WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPR = 5 and (PUN_OBTE > 3)"},
    PlainCase{"SELECT BI_ZELCU.NOM_CURS FROM BI_ZELCU, BI_EMPLE WHERE BI_ZELCU.COD_EMPL = BI_EMPLE.COD_EMPL", 1, "3", "",
              "SELECT BI_ZELCU.NOM_CURS FROM BI_ZELCU, BI_EMPLE WHERE BI_ZELCU.COD_EMPL = BI_EMPLE.COD_EMPL AND BI_ZELCU.COD_EMPR = 3"},
    PlainCase{"SELECT * FROM BI_DTPNF WHERE COD_EMPR = :P_COD_EMPR", 1, "0", " and (PUN_OBTE > 3)",
              "SELECT * FROM BI_DTPNF WHERE COD_EMPR = :P_COD_EMPR and (PUN_OBTE > 3)"}));

TEST(QbeQueryBuilder, CompanyCodeMustBeANumber)
{
    // Setting the code does not throw; it is read when a statement is built. Both ways of building
    // must therefore refuse it, as the code goes into the SQL as a bare number without quotes.
    const QbeQueryBuilder b = builder("SELECT * FROM BI_ZELCU", 0, "1 OR 1=1");
    EXPECT_THROW(b.kquery(QString()), EConvertError);
    EXPECT_THROW(b.kqueryJoin(QString()), EConvertError);
}

// opensWhere() tells the caller which connector to put before its condition. It is true only when
// neither the statement nor a company term has opened the WHERE already; "0" counts as no company.
TEST(QbeQueryBuilder, ConditionOpensTheWhereOnlyWithoutWhereAndCompany)
{
    EXPECT_TRUE(builder("SELECT * FROM BI_ZELCU", 0, "").opensWhere());
    EXPECT_TRUE(builder("SELECT * FROM BI_ZELCU", 0, "0").opensWhere());
    EXPECT_FALSE(builder("SELECT * FROM BI_ZELCU", 0, "2").opensWhere());
    EXPECT_FALSE(builder("SELECT * FROM BI_DTPNF WHERE COD_EMPR = :P", 1, "").opensWhere());
}

// The qualifier is the alias or table name that goes before the column in the finished condition.
struct FilterCase {
    const char* qualifier;
    const char* column;
    const char* value;
    const char* condition;
};

TEST(QbeQueryBuilder, ExtraFilterConditions)
{
    // The column decides the form. Names and the job code become a LIKE with both sides in upper
    // case, the cost centre a quoted equality, dates a range over the day. A value that starts
    // with an operator, such as "> 150" or "IN (100, 200)", follows the column as typed. Quotes
    // inside a plain value are doubled, so it stays one literal. A value of blanks gives no
    // condition at all.
    const FilterCase cases[] = {
        {"NM_CONTR", "COD_CARG", "doc", "(UPPER (NM_CONTR.COD_CARG) LIKE UPPER ('doc'))"},
        {"E", "APE_EMPL", "O'Neil", "(UPPER (E.APE_EMPL) LIKE UPPER ('O''Neil'))"},
        {"E", "NOM_EMPL", "%an%", "(UPPER (E.NOM_EMPL) LIKE UPPER ('%an%'))"},
        {"C", "COD_CCOS", "100", "(C.COD_CCOS='100')"},
        {"C", "COD_CCOS", " 100 ", "(C.COD_CCOS='100')"},
        {"C", "COD_CCOS", "1' OR '1'='1", "(C.COD_CCOS='1'' OR ''1''=''1')"},
        {"C", "COD_CCOS", "> 150", "(C.COD_CCOS > 150)"},
        {"C", "RMT_NIVE", "IN (100, 200)", "(C.RMT_NIVE IN (100, 200))"},
        {"C", "FEC_INGR", "15/03/2020", "(C.FEC_INGR >= '2020-03-15' AND C.FEC_INGR < '2020-03-16')"},
        {"C", "FEC_INGR", "31/12/2020", "(C.FEC_INGR >= '2020-12-31' AND C.FEC_INGR < '2021-01-01')"},
        {"C", "FEC_INGR", "> '2020-01-01'", "(C.FEC_INGR >= '2020-01-02')"},
        {"E", "FEC_NACI", "1980-02-29", "(E.FEC_NACI >= '1980-02-29' AND E.FEC_NACI < '1980-03-01')"},
        {"C", "COD_CCOS", "   ", ""},
    };
    // No date format is set, so the default applies: 15/03/2020 is read day first, and ISO dates
    // are accepted as well.
    const QbeQueryBuilder b;
    for (const FilterCase& c : cases) {
        EXPECT_EQ(b.filterCondition(QString::fromUtf8(c.qualifier), QString::fromUtf8(c.column), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.condition))
            << c.column << " " << c.value;
    }
    // Month 13 is refused and not swapped with the day.
    EXPECT_THROW(b.filterCondition(QStringLiteral("C"), QStringLiteral("FEC_INGR"), QStringLiteral("15/13/2020")), EConvertError);
    EXPECT_THROW(b.filterCondition(QStringLiteral("C"), QStringLiteral("FEC_INGR"), QStringLiteral("15/03/2020' OR 'x")), EConvertError);
}

TEST(QbeQueryBuilder, DateFiltersFollowTheDateFormat)
{
    QbeQueryBuilder b;
    // Under the default format this value would have month 15 and be refused, so the result shows
    // that the setting reaches the filters.
    b.setDateFormat(QStringLiteral("mm/dd/yyyy"));
    EXPECT_EQ(b.filterCondition(QStringLiteral("C"), QStringLiteral("FEC_INGR"), QStringLiteral("03/15/2020")),
              QStringLiteral("(C.FEC_INGR >= '2020-03-15' AND C.FEC_INGR < '2020-03-16')"));
}

// The joined forms as the server receives them.
TEST(QbeQueryBuilder, JoinedStatementSelectsEmployeesOfTheJoins)
{
    QbeQueryBuilder b = builder("SELECT * FROM BI_ZELCU", 0, "5");
    // The letters are given as "IA" but come out as ('A','I'): their order in the SQL does not
    // follow the input.
    b.setFilters(filters({}, "IA"));
    // The employees are chosen in a subquery and not by a plain join, because an employee with two
    // matching contracts would otherwise bring each course row back twice. The company term stands
    // both outside and inside the subquery.
    EXPECT_EQ(b.kqueryJoin(QStringLiteral(" and (UPPER(BI_ZELCU.NOM_CURS) like UPPER('EXCEL'))")).full(),
              QStringLiteral("SELECT BI_ZELCU.* FROM BI_ZELCU WHERE BI_ZELCU.COD_EMPR = 5 AND BI_ZELCU.COD_EMPL IN "
                             "(SELECT DISTINCT BI_ZELCU.COD_EMPL FROM BI_ZELCU, NM_CONTR WHERE BI_ZELCU.COD_EMPR = 5 AND "
                             "BI_ZELCU.COD_EMPR = NM_CONTR.COD_EMPR AND BI_ZELCU.COD_EMPL = NM_CONTR.COD_EMPL AND "
                             "NM_CONTR.IND_ACTI in ('A','I')) and (UPPER(BI_ZELCU.NOM_CURS) like UPPER('EXCEL'))"));

    // Without a company the statement's WHERE opens with the employee condition.
    b = builder("SELECT * FROM BI_ZELCU", 0, "0");
    // An employee number is unique only within its company. Without a fixed company the subquery
    // therefore has to return the pair of company and employee.
    b.setFilters(filters({{"NOM_EMPL", "juan"}}));
    // The condition arrives with " where " but must leave with " and ", since the employee
    // condition has already opened the WHERE.
    EXPECT_EQ(b.kqueryJoin(QStringLiteral(" where (X = 1)")).full(),
              QStringLiteral("SELECT BI_ZELCU.* FROM BI_ZELCU WHERE (BI_ZELCU.COD_EMPR, BI_ZELCU.COD_EMPL) IN "
                             "(SELECT DISTINCT BI_ZELCU.COD_EMPR, BI_ZELCU.COD_EMPL FROM BI_ZELCU, BI_EMPLE WHERE "
                             "BI_ZELCU.COD_EMPR = BI_EMPLE.COD_EMPR AND BI_ZELCU.COD_EMPL = BI_EMPLE.COD_EMPL AND "
                             "(UPPER (BI_EMPLE.NOM_EMPL) LIKE UPPER ('juan'))) and (X = 1)"));
}

TEST(QbeQueryBuilder, ContractNumberFieldsJoinTheContractItself)
{
    QbeQueryBuilder b = builder("SELECT * FROM NM_HISTO H", 0, "5");
    // A descriptor for NRO_CONT switches from the subquery to a direct join that also compares the
    // contract number. Each row then meets its own contract, and not just some contract of the
    // same employee.
    b.setDescriptors(contractNumberField());
    b.setFilters(filters({{"COD_CCOS", "100"}}, "A"));
    // The text is kept in two parts. With no condition given, the suffix stays empty and the joins
    // and filters are all in the base.
    const QbeStatementText text = b.kqueryJoin(QString());
    EXPECT_EQ(text.base, QStringLiteral("SELECT H.* FROM NM_HISTO H, NM_CONTR WHERE H.COD_EMPR = 5 AND H.COD_EMPR = NM_CONTR.COD_EMPR AND "
                                        "H.COD_EMPL = NM_CONTR.COD_EMPL AND H.NRO_CONT = NM_CONTR.NRO_CONT AND "
                                        "(NM_CONTR.COD_CCOS='100') AND NM_CONTR.IND_ACTI in ('A')"));
    EXPECT_EQ(text.suffix, QString());
}

TEST(QbeQueryBuilder, TablesAlreadyReadKeepTheirAlias)
{
    // The statement reads BI_EMPLE as E already, so the surname filter has to use that alias
    // instead of joining the table again.
    QbeQueryBuilder b = builder("SELECT Z.COD_EMPL, E.NOM_EMPL FROM BI_ZELCU Z, BI_EMPLE E WHERE Z.COD_EMPL = E.COD_EMPL", 1, "");
    b.setFilters(filters({{"APE_EMPL", "perez"}}));
    const QString sql = b.kqueryJoin(QString()).full();
    EXPECT_EQ(sql.count(QStringLiteral("BI_EMPLE")), 2) << sql.toStdString(); // once outside, once inside; never added
    EXPECT_TRUE(sql.contains(QStringLiteral("Z.COD_EMPL = E.COD_EMPL AND (UPPER (E.APE_EMPL) LIKE UPPER ('perez'))")))
        << sql.toStdString();
}

// The statements run on SQLite over a small set of employees, contracts and course
// records, so the joined forms are checked for what they select, not only for their text.
class QbeJoinOnDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Connection names are shared by the whole process; a fresh one per test keeps a leftover
        // connection from being replaced or reused.
        m_name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // The database lives as long as its connection, so each test starts from empty tables.
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // The rows are chosen so that a wrong join shows. Employee 10 exists in companies 1 and 2
        // as two different people. Employee 20 has an inactive contract in cost centre 200 and an
        // active one in 100. Employee 30 is pensioned and has a quote in the surname. One contract
        // date carries a time, 08:30. Changing a row here changes the expected sets below.
        const char* script[] = {
            "CREATE TABLE BI_ZELCU (COD_EMPR SMALLINT, RMT_ZELC INTEGER, COD_EMPL DOUBLE, NOM_CURS VARCHAR(60))",
            "CREATE TABLE NM_CONTR (COD_EMPR SMALLINT, COD_EMPL DOUBLE, NRO_CONT INTEGER, IND_ACTI CHAR(1), "
            "COD_CCOS INTEGER, COD_CARG VARCHAR(10), FEC_INGR DATETIME)",
            "CREATE TABLE BI_EMPLE (COD_EMPR SMALLINT, COD_EMPL DOUBLE, NOM_EMPL VARCHAR(35), APE_EMPL VARCHAR(35), FEC_NACI DATETIME)",
            "CREATE TABLE NM_HISTO (COD_EMPR SMALLINT, RMT_HIST INTEGER, COD_EMPL DOUBLE, NRO_CONT INTEGER)",
            "INSERT INTO BI_EMPLE VALUES (1, 10, 'Ana', 'Lopez', '1980-02-29 00:00:00.000'), (1, 20, 'Juan', 'Perez', NULL), "
            "(1, 30, 'Maria', 'O''Neil', NULL), (2, 10, 'Pedro', 'Gomez', NULL)",
            "INSERT INTO NM_CONTR VALUES (1, 10, 1, 'A', 100, 'DOC', '2020-03-15 00:00:00.000'), "
            "(1, 20, 1, 'I', 200, 'AUX', '2018-01-01 00:00:00.000'), (1, 20, 2, 'A', 100, 'AUX', '2021-06-01 08:30:00.000'), "
            "(1, 30, 1, 'P', 300, 'DIR', '2001-01-01 00:00:00.000'), (2, 10, 1, 'A', 200, 'DOC', '2020-03-15 00:00:00.000')",
            "INSERT INTO BI_ZELCU VALUES (1, 1, 10, 'EXCEL'), (1, 2, 20, 'WORD'), (1, 3, 20, 'EXCEL AVANZADO'), "
            "(1, 4, 30, 'LIDERAZGO'), (2, 1, 10, 'EXCEL')",
            "INSERT INTO NM_HISTO VALUES (1, 1, 20, 1), (1, 2, 20, 2), (1, 3, 10, 1)",
        };
        QSqlQuery q(db);
        // One statement per call, as the SQLite driver does not accept several in one text.
        for (const char* s : script)
            ASSERT_TRUE(q.exec(QString::fromUtf8(s))) << s << ": " << q.lastError().text().toStdString();
    }

    // The handles made by SetUp and rows() are local and gone by now, which removeDatabase needs
    // to close the connection cleanly.
    void TearDown() override { QSqlDatabase::removeDatabase(m_name); }

    // Company and running number of every row, or the database's error.
    std::multiset<std::pair<int, int>> rows(const QString& sql)
    {
        // Reads the first two columns by position, so company and running number must come first
        // in the statement or its table. The multiset ignores the order of the rows but keeps
        // repeated ones, so a join that doubles a row fails the comparison.
        QSqlQuery q(QSqlDatabase::database(m_name));
        std::multiset<std::pair<int, int>> out;
        // Non-fatal, because a fatal assertion cannot be used in a function that returns a value.
        // After an error the set is simply empty.
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
        while (q.next())
            out.insert({q.value(0).toInt(), q.value(1).toInt()});
        return out;
    }

    QString m_name;
};

// The expected rows are those of BI_ZELCU that must remain once filters, company and condition
// have all been applied.
struct JoinCase {
    const char* what;
    const char* sql;
    int tag;
    const char* company;
    QbeExtraFilters filters;
    const char* condition;
    std::multiset<std::pair<int, int>> rows; // (COD_EMPR, RMT_ZELC)
};

TEST_F(QbeJoinOnDatabase, JoinedStatementsSelectTheRowsOfTheFilteredEmployees)
{
    // Filters on the contract must hold for the same contract: cost centre 200 with state A finds
    // nobody, since employee 20 is inactive there and active only in 100. The contract date
    // 01/06/2021 finds the entry at 08:30 because the day is a range. "d%" matches DOC and DIR, so
    // employees 10 and 30, rows 1 and 4. In the last case the statement's own OR has to be held
    // together: otherwise 'EXCEL%' alone would let rows (1, 1) and (2, 1) past the state filter.
    const JoinCase cases[] = {
        {"active, company 1", "SELECT * FROM BI_ZELCU", 0, "1", filters({}, "A"), "", {{1, 1}, {1, 2}, {1, 3}}},
        {"active, every company", "SELECT * FROM BI_ZELCU", 0, "0", filters({}, "A"), "", {{1, 1}, {1, 2}, {1, 3}, {2, 1}}},
        {"active, no company, condition opening the WHERE", "SELECT * FROM BI_ZELCU", 0, "", filters({}, "A"),
         " where (UPPER(BI_ZELCU.NOM_CURS) like UPPER('%EXCEL%'))", {{1, 1}, {1, 3}, {2, 1}}},
        {"pensioned, aliased", "SELECT * FROM BI_ZELCU Z", 0, "1", filters({}, "P"), " and (Z.RMT_ZELC > 0)", {{1, 4}}},
        {"active and inactive", "SELECT * FROM BI_ZELCU", 0, "1", filters({}, "IA"), "", {{1, 1}, {1, 2}, {1, 3}}},
        {"cost centre and state", "SELECT * FROM BI_ZELCU", 0, "1", filters({{"COD_CCOS", "200"}}, "A"), "", {}},
        {"cost centre by operator", "SELECT * FROM BI_ZELCU", 0, "1", filters({{"COD_CCOS", "> 150"}}), "", {{1, 2}, {1, 3}, {1, 4}}},
        {"job, upper-cased LIKE", "SELECT * FROM BI_ZELCU", 0, "1", filters({{"COD_CARG", "d%"}}), "", {{1, 1}, {1, 4}}},
        {"contract date", "SELECT * FROM BI_ZELCU", 0, "1", filters({{"FEC_INGR", "01/06/2021"}}), "", {{1, 2}, {1, 3}}},
        {"first name", "SELECT * FROM BI_ZELCU", 0, "1", filters({{"NOM_EMPL", "juan"}}), "", {{1, 2}, {1, 3}}},
        {"surname with a quote", "SELECT * FROM BI_ZELCU", 0, "1", filters({{"APE_EMPL", "o'neil"}}), "", {{1, 4}}},
        {"birth date", "SELECT * FROM BI_ZELCU", 0, "1", filters({{"FEC_NACI", "29/02/1980"}}), "", {{1, 1}}},
        {"employee of company 2 by name", "SELECT * FROM BI_ZELCU", 0, "0", filters({{"NOM_EMPL", "pedro"}}), "", {{2, 1}}},
        {"contract and employee filters", "SELECT * FROM BI_ZELCU", 0, "1", filters({{"COD_CCOS", "100"}, {"APE_EMPL", "Lop%"}}, "A"),
         " order by RMT_ZELC", {{1, 1}}},
        {"contract and employee filters, no company", "SELECT * FROM BI_ZELCU", 0, "", filters({{"COD_CCOS", "100"}, {"APE_EMPL", "Lop%"}}, "A"),
         "", {{1, 1}}},
        {"original conditions kept", "SELECT * FROM BI_ZELCU WHERE NOM_CURS LIKE 'EXCEL%'", 1, "1", filters({}, "A"),
         " and (BI_ZELCU.RMT_ZELC < 9)", {{1, 1}, {1, 3}}},
        {"original conditions kept, no company", "SELECT * FROM BI_ZELCU WHERE NOM_CURS LIKE 'EXCEL%' OR NOM_CURS = 'WORD'", 1, "",
         filters({}, "I"), "", {{1, 2}, {1, 3}}},
    };
    for (const JoinCase& c : cases) {
        // A new builder for each case, so no filter or company carries over from the one before.
        QbeQueryBuilder b = builder(c.sql, c.tag, c.company);
        b.setFilters(c.filters);
        const QString sql = b.kqueryJoin(QString::fromUtf8(c.condition)).full();
        // Catches a company or filter term that left its connector behind; the database would
        // report just a syntax error.
        EXPECT_FALSE(sql.contains(QStringLiteral("WHERE  AND")) || sql.contains(QStringLiteral("WHERE AND"))) << sql.toStdString();
        EXPECT_EQ(rows(sql), c.rows) << c.what << "\n" << sql.toStdString();
    }
}

TEST_F(QbeJoinOnDatabase, ContractNumberRowsFollowTheirOwnContract)
{
    // Employee 20 has an inactive contract 1 and an active contract 2: only the history
    // row of the active contract is kept.
    const struct {
        const char* company;
        const char* states;
        const char* condition;
        std::multiset<std::pair<int, int>> rows; // (COD_EMPR, RMT_HIST)
    } cases[] = {
        {"1", "A", "", {{1, 2}, {1, 3}}},
        {"1", "I", " and (H.RMT_HIST > 0)", {{1, 1}}},
        {"", "I", " where (H.RMT_HIST > 0)", {{1, 1}}},
        // Nothing to join: the user's condition opens the WHERE whatever its connector.
        {"", "", " and (H.RMT_HIST > 1)", {{1, 2}, {1, 3}}},
        {"", "", " where (H.RMT_HIST > 1)", {{1, 2}, {1, 3}}},
        {"", "", "", {{1, 1}, {1, 2}, {1, 3}}},
    };
    for (const auto& c : cases) {
        // The statement names its two columns, since in NM_HISTO they are also the first two that
        // rows() reads.
        QbeQueryBuilder b = builder("SELECT COD_EMPR, RMT_HIST FROM NM_HISTO H", 0, c.company);
        b.setDescriptors(contractNumberField());
        // Empty letters mean no filter on the state, and with no other filter set there is no
        // reason to join the contract.
        b.setFilters(filters({}, c.states));
        const QString sql = b.kqueryJoin(QString::fromUtf8(c.condition)).full();
        EXPECT_EQ(rows(sql), c.rows) << sql.toStdString();
    }
}

} // namespace

/*
 * Checks the SQL text that the master form's filters run: cutting a program's statement down to a
 * base, joining that base with conditions and an order, and producing those two parts from a saved
 * query file or an audit date range. The base and the composed text are plain string work, so
 * their test needs no dataset. The saved-query tests share a fixture that supplies field
 * definitions, because the kind of field decides how a value is written. Expected texts are
 * compared exactly, so blanks and letter case count.
 */
#include "forms/master/MasterFilterSql.h"

#include "platform/core/Exception.h"
#include "platform/core/TIniFile.h"
#include "platform/db/TClientDataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(MasterFilterSqlBase, TheStatementAFilterRunsOn)
{
    // keepsWhere tells compose whether base still ends in the statement's own WHERE. That holds
    // when the first condition names the given company with the given alias; what followed it is
    // cut off, as with "AND X = 2" below.
    struct Case {
        const char* statement;
        const char* alias;
        int company;
        const char* base;
        bool keepsWhere;
    };
    const QList<Case> cases{
        {"SELECT * FROM BI_ZELCU", "", 1, "SELECT * FROM BI_ZELCU", false},
        {"SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 AND X = 2", "", 1, "SELECT * FROM BI_ZELCU WHERE", true},
        // "=1" is read as "= 1".
        {"SELECT * FROM BI_ZELCU where cod_empr =1", "", 1, "SELECT * FROM BI_ZELCU where", true},
        {"SELECT * FROM BI_ZELCU where cod_empr=1", "", 1, "SELECT * FROM BI_ZELCU ", false},
        {"SELECT A.* FROM BI_ZELCU A WHERE A.COD_EMPR = 3", "A", 3, "SELECT A.* FROM BI_ZELCU A WHERE", true},
        // Another company, or another first condition: the statement before its WHERE.
        {"SELECT * FROM BI_ZELCU WHERE COD_EMPR = 2", "", 1, "SELECT * FROM BI_ZELCU ", false},
        {"SELECT * FROM BI_ZELCU WHERE MOD_ACAD = 'CU'", "", 1, "SELECT * FROM BI_ZELCU ", false},
        {"SELECT A.* FROM BI_ZELCU A WHERE COD_EMPR = 1", "A", 1, "SELECT A.* FROM BI_ZELCU A ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const MasterFilterSql::Base b =
            MasterFilterSql::base(QString::fromLatin1(c.statement), QString::fromLatin1(c.alias), c.company);
        EXPECT_EQ(b.statement, QString::fromLatin1(c.base));
        EXPECT_EQ(b.keepsWhere, c.keepsWhere);
    }
    // The base already ends in WHERE, so compose has to drop the one that opens the conditions;
    // otherwise the word would appear twice.
    EXPECT_EQ(MasterFilterSql::compose({QStringLiteral("SELECT * FROM T WHERE"), true},
                                       QStringLiteral("WHERE COD_EMPR = 1 AND X=1"), QStringLiteral("ORDER BY X")),
              QStringLiteral("SELECT * FROM T WHERE COD_EMPR = 1 AND X=1 ORDER BY X"));
    // Empty conditions and an empty order still get their joining blanks, hence the two at the
    // end.
    EXPECT_EQ(MasterFilterSql::compose({QStringLiteral("SELECT * FROM T"), false}, QString(), QString()),
              QStringLiteral("SELECT * FROM T  "));
}

class SavedQuerySql : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Definitions alone are enough here: no rows are loaded, and the kinds below lead to
        // quoted or bare values.
        ds.fieldDefs() = {{QStringLiteral("COD_EMPR"), FieldType::Smallint},
                          {QStringLiteral("MOD_ACAD"), FieldType::String, 2},
                          {QStringLiteral("NOM_CURS"), FieldType::String, 255},
                          {QStringLiteral("ANO_CURS"), FieldType::Smallint},
                          {QStringLiteral("FEC_INIC"), FieldType::DateTime}};
    }
    // A .kqb file with these lines.
    TIniFile file(const QByteArray& text)
    {
        // The counter gives each call its own name, q1.kqb and then q2.kqb, so a file made earlier
        // in the same test is not overwritten.
        const QString path = dir.filePath(QStringLiteral("q%1.kqb").arg(++m_files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return TIniFile(path);
    }

    QTemporaryDir dir;
    TClientDataSet ds;
    int m_files = 0;
};

TEST_F(SavedQuerySql, ConditionsByKindOfValueAndField)
{
    struct Case {
        const char* label;
        const char* alias;
        QByteArray lines;
        const char* conditions;
    };
    // Text and dates are quoted and numbers are not. A "%" turns the comparison into like, a
    // leading ">" or BETWEEN replaces the equals sign, and EXPR is removed with the rest written
    // as it stands, without the field name in front. Unfilled date placeholders add no condition,
    // even on the numeric ANO_CURS. A file without [SQL] gives an empty text, not the company
    // condition alone.
    const QList<Case> cases{
        {"text", "", "[SQL]\nMOD_ACAD=CU\n", "WHERE COD_EMPR = 1 AND MOD_ACAD='CU'"},
        {"text with a wildcard", "", "[SQL]\nNOM_CURS=%Excel%\n", "WHERE COD_EMPR = 1 AND NOM_CURS like '%Excel%'"},
        {"comparison", "", "[SQL]\nANO_CURS=>2000\n", "WHERE COD_EMPR = 1 AND ANO_CURS>2000"},
        {"number", "", "[SQL]\nANO_CURS=2001\n", "WHERE COD_EMPR = 1 AND ANO_CURS=2001"},
        {"between", "", "[SQL]\nANO_CURS=BETWEEN 2000 AND 2002\n",
         "WHERE COD_EMPR = 1 AND ANO_CURS BETWEEN 2000 AND 2002"},
        {"expression", "", "[SQL]\nANO_CURS=EXPRANO_CURS IS NULL\n", "WHERE COD_EMPR = 1 AND ANO_CURS IS NULL"},
        {"date", "", "[SQL]\nFEC_INIC=2024/01/15\n", "WHERE COD_EMPR = 1 AND FEC_INIC='2024/01/15'"},
        {"date between", "", "[SQL]\nFEC_INIC=between '2024/01/01' and '2024/02/01'\n",
         "WHERE COD_EMPR = 1 AND FEC_INIC between '2024/01/01' and '2024/02/01'"},
        {"date placeholders only", "", "[SQL]\nFEC_INIC=yyyy/mm/dd\nANO_CURS=dd/mm/yy\n", "WHERE COD_EMPR = 1"},
        {"two conditions", "", "[SQL]\nMOD_ACAD=CU\nANO_CURS=2001\n",
         "WHERE COD_EMPR = 1 AND MOD_ACAD='CU' and ANO_CURS=2001"},
        {"alias", "Z", "[SQL]\nZ.MOD_ACAD=CU\nZ.NOM_CURS=%a%\n",
         "WHERE Z.COD_EMPR = 1 AND MOD_ACAD='CU' and Z.NOM_CURS like '%a%'"},
        {"no section", "", "[ORDER]\n0=ANO_CURS - ASC\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TIniFile f = file(c.lines);
        EXPECT_EQ(MasterFilterSql::savedQueryConditions(f, ds, QString::fromLatin1(c.alias), 1),
                  QString::fromLatin1(c.conditions));
    }
}

TEST_F(SavedQuerySql, OrderAndUnknownFields)
{
    // An entry "ANO_CURS - DESC" loses its dash, and the entries are joined in key order by a
    // comma without a blank.
    const TIniFile sorted = file("[ORDER]\n0=ANO_CURS - DESC\n1=NOM_CURS - ASC\n");
    EXPECT_EQ(MasterFilterSql::savedQueryOrder(sorted), QStringLiteral("ORDER BY ANO_CURS DESC,NOM_CURS ASC"));
    EXPECT_EQ(MasterFilterSql::savedQueryOrder(file("[SQL]\nMOD_ACAD=CU\n")), QString());

    // A field missing from the dataset's definitions raises the error while the text is being
    // built, before a statement could run.
    const TIniFile unknown = file("[SQL]\nXYZ_QWE=1\n");
    EXPECT_THROW(MasterFilterSql::savedQueryConditions(unknown, ds, QString(), 1), EDatabaseError);
}

TEST(MasterFilterSqlDates, ConditionsAndOrderWithAndWithoutAlias)
{
    // The start is inclusive and the end exclusive, so whoever binds the values must pass the day
    // after the last one wanted.
    EXPECT_EQ(MasterFilterSql::auditDateConditions(QString()),
              QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA >= :PDT_ACT_HORA_INIC AND ACT_HORA < :PDT_ACT_HORA_FINA"));
    EXPECT_EQ(MasterFilterSql::auditDateConditions(QStringLiteral("A")),
              QStringLiteral("WHERE A.COD_EMPR = :P_COD_EMPR AND A.ACT_HORA >= :PDT_ACT_HORA_INIC AND A.ACT_HORA < "
                             ":PDT_ACT_HORA_FINA"));
    EXPECT_EQ(MasterFilterSql::auditDateOrder(QString()), QStringLiteral("ORDER BY ACT_HORA"));
    EXPECT_EQ(MasterFilterSql::auditDateOrder(QStringLiteral("A")), QStringLiteral("ORDER BY A.ACT_HORA"));
}

} // namespace

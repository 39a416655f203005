/*
 * Checks that installUnicodeCase makes UPPER and LOWER on an SQLite connection change accented
 * letters too, where SQLite's built-in versions change only ASCII ones. Each test opens an
 * in-memory database of its own and installs the functions on it, which has to follow the opening.
 */
#include "appserver/core/SqliteFunctions.h"

#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

struct CaseRow {
    const char* sql;
    const char* expected; // nullptr: SQL NULL
};

class SqliteUnicodeCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt keeps connections in one registry for the whole process, and adding a name again
        // replaces the earlier connection, so each test takes a unique one.
        m_name = QUuid::createUuid().toString();
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(m_db.open());
        sqlitefunctions::installUnicodeCase(m_db);
    }
    void TearDown() override
    {
        m_db.close();
        // The member must let go of the connection first: removeDatabase complains about a
        // connection still in use while a QSqlDatabase refers to it.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QVariant scalar(const char* sql)
    {
        QSqlQuery q(m_db);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(q.exec(QString::fromUtf8(sql)));
        EXPECT_TRUE(q.next());
        return q.value(0);
    }

    QString m_name;
    QSqlDatabase m_db;
};

TEST_F(SqliteUnicodeCase, ChangesEveryLetterAndKeepsNull)
{
    const CaseRow rows[] = {
        {"SELECT UPPER('bogotá, d.c.')", "BOGOTÁ, D.C."},
        {"SELECT LOWER('ÑUÑOA')", "ñuñoa"},
        {"SELECT UPPER('cantón')", "CANTÓN"},
        {"SELECT UPPER('abc123')", "ABC123"},
        {"SELECT UPPER(NULL)", nullptr},
    };
    for (const CaseRow& r : rows) {
        SCOPED_TRACE(r.sql);
        const QVariant v = scalar(r.sql);
        if (!r.expected)
            EXPECT_TRUE(v.isNull());
        else
            EXPECT_EQ(v.toString(), QString::fromUtf8(r.expected));
    }
}

TEST_F(SqliteUnicodeCase, CaseInsensitiveSearchFindsAccentedNames)
{
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE T (N TEXT)")));
    ASSERT_TRUE(q.exec(QString::fromUtf8("INSERT INTO T VALUES ('Bogotá'), ('Medellín'), ('Cali')")));
    // Both sides pass through UPPER: 'Bogotá' becomes BOGOTÁ and the pattern %BOGOTÁ%, so one of
    // the three rows matches.
    ASSERT_TRUE(q.prepare(QStringLiteral("SELECT COUNT(*) FROM T WHERE UPPER(N) LIKE UPPER(:P)")));
    q.bindValue(QStringLiteral(":P"), QString::fromUtf8("%bogotá%"));
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

} // namespace

/*
 * Runs SQL straight against a SQLite file through SDatabase and SQuery, with no provider between.
 * Each test gets its own temporary folder and an empty GN_DLOGE table. The fixture's one SQuery
 * does both the inserts and the selects, so its text, parameters and open state carry over from
 * step to step within a test. Failures of the driver or the connection surface as EDatabaseError.
 */
#include "data/SDatabase.h"
#include "data/SQuery.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DirectQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.setName(QStringLiteral("DBGnLibre"));
        db.setDriverName(QStringLiteral("QSQLITE"));
        db.setDatabaseName(dir.filePath(QStringLiteral("log.db")));
        q.setConnection(&db);
        q.sql().setText(QStringLiteral("CREATE TABLE GN_DLOGE (RMT_ERRO INTEGER PRIMARY KEY, COD_USUA VARCHAR(8), TXT_ERRO VARCHAR(1024), FEC_PROC REAL)"));
        q.execSQL();
    }

    // Replaces the query's text, so a caller must set its own SELECT afterwards. Returns the
    // number of rows inserted; SQLite numbers RMT_ERRO by itself.
    int insert(const QVariant& user, const QVariant& text)
    {
        q.sql().setText(QStringLiteral("INSERT INTO GN_DLOGE (COD_USUA, TXT_ERRO) VALUES (:USUA, :TEXTO)"));
        q.paramByName(QStringLiteral("USUA")).setValue(user);
        // The statement says :TEXTO, so parameter names are matched without regard to case.
        q.paramByName(QStringLiteral("texto")).setValue(text);
        return q.execSQL();
    }

    // Declared first and so destroyed last, after the query and the database that uses the file in
    // it.
    QTemporaryDir dir;
    SDatabase db;
    SQuery q;
};

TEST_F(DirectQuery, BindsParametersAndReadsRows)
{
    EXPECT_EQ(insert(QStringLiteral("ANA"), QStringLiteral("uno")), 1);
    // The text is bound, not spliced in, so the quote and the DROP are stored as plain characters
    // and read back unchanged below.
    EXPECT_EQ(insert(QStringLiteral("ANA"), QStringLiteral("x'); DROP TABLE GN_DLOGE; --")), 1);
    EXPECT_EQ(insert(QStringLiteral("LUIS"), var::null()), 1);

    q.sql().setText(QStringLiteral("SELECT RMT_ERRO, TXT_ERRO FROM GN_DLOGE WHERE COD_USUA = :U ORDER BY RMT_ERRO"));
    q.paramByName(QStringLiteral("U")).setAsString(QStringLiteral("ANA"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    q.last();
    EXPECT_EQ(q.fieldByName(QStringLiteral("TXT_ERRO"))->asString(), QStringLiteral("x'); DROP TABLE GN_DLOGE; --"));
    q.close();
    q.paramByName(QStringLiteral("U")).setAsString(QStringLiteral("LUIS"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("TXT_ERRO"))->isNull());
    EXPECT_FALSE(q.canModify());
}

TEST_F(DirectQuery, ChangingTheLinesClosesAndKeepsValuesOfNamesThatStay)
{
    insert(QStringLiteral("ANA"), QStringLiteral("uno"));
    q.sql().setText(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE COD_USUA = :U"));
    q.paramByName(QStringLiteral("U")).setAsString(QStringLiteral("ANA"));
    q.open();
    EXPECT_EQ(q.fields().at(0)->asInteger(), 1);
    // A changed text closes the query and its parameters are read again: U keeps "ANA" and T is
    // new, which makes two.
    q.sql().add(QStringLiteral("AND TXT_ERRO = :T"));
    EXPECT_FALSE(q.active());
    ASSERT_EQ(q.params().count(), 2);
    EXPECT_EQ(q.paramByName(QStringLiteral("U")).asString(), QStringLiteral("ANA"));
}

TEST_F(DirectQuery, ErrorsCarryTheDriversMessage)
{
    q.sql().setText(QStringLiteral("SELECT * FROM NO_EXISTE"));
    try {
        q.open();
        FAIL() << "the statement should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NO_EXISTE"))) << e.message().toStdString();
    }
    SQuery loose;
    loose.sql().setText(QStringLiteral("SELECT 1"));
    EXPECT_THROW(loose.open(), EDatabaseError);
    SDatabase none;
    none.setDriverName(QStringLiteral("QNOSUCHDRIVER"));
    EXPECT_THROW(none.open(), EDatabaseError);
}

TEST_F(DirectQuery, RollbackUndoesTheTransaction)
{
    db.startTransaction();
    EXPECT_TRUE(db.inTransaction());
    insert(QStringLiteral("ANA"), QStringLiteral("uno"));
    db.rollback();
    // Starting again is possible because the rollback ended the first transaction; only LUIS,
    // committed in the second, remains.
    db.startTransaction();
    insert(QStringLiteral("LUIS"), QStringLiteral("dos"));
    db.commit();
    q.sql().setText(QStringLiteral("SELECT COD_USUA FROM GN_DLOGE"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fields().at(0)->asString(), QStringLiteral("LUIS"));
}

TEST_F(DirectQuery, ChangingTheConnectionSettingsDisconnects)
{
    db.open();
    ASSERT_TRUE(db.connected());
    // The open connection still belongs to log.db, so a new file name has to close it.
    db.setDatabaseName(dir.filePath(QStringLiteral("otro.db")));
    EXPECT_FALSE(db.connected());
}

} // namespace

// The one-row insert path as many clients take it at once: statements prepared once per
// connection, rows without savepoints where any error rolls the apply back, running numbers
// drawn apart from the write.
#include "appserver/core/RunningNumbers.h"
#include "appserver/core/ServerTestEnv.h"
#include "appserver/core/StatementCache.h"
#include "appserver/schema/PasswordHasher.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "appserver/core/helper/CrashDelta.h"
#include "platform/core/Exception.h"

#include <QDeadlineTimer>
#include <QSet>
#include <QSqlError>
#include <QThread>

namespace {

class InsertPath : public ServerTestBase {
protected:
    // Statements of this connection whose text holds the marker (PostgreSQL).
    int preparedWith(QSqlDatabase& db, const QString& marker)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE ?"));
        q.addBindValue(u'%' + marker + u'%');
        EXPECT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        return q.value(0).toInt();
    }
    static QString probe(const QString& marker) { return QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE WHERE COD_EMPR = ? AND '%1' <> ''").arg(marker); }
    static int firstValue(StatementCache::Statement& st, const QVariantList& values)
    {
        QSqlQuery& q = st.run(values);
        return q.next() ? q.value(0).toInt() : -1;
    }
    static ApplyRequest oneRecord(int company, double employee, bool refused = false)
    {
        Delta d = courseRecordInserts(1, company, employee, QStringLiteral("Instituto"));
        if (refused) {
            // A second row the database refuses (MOD_ACAD must have a value): the whole
            // apply goes back, the good row too.
            Delta bad = courseRecordInserts(1, company, employee + 0.5, QStringLiteral("Instituto"));
            bad.rows[0].newValues[3] = QVariant();
            d.rows << bad.rows[0];
        }
        return applyRq(QStringLiteral("DtsPBiZelcu"), d, 0);
    }
};

TEST_P(InsertPath, StatementsArePreparedOncePerConnectionAndStayCorrect)
{
    QSqlDatabase db = core().database().connection();
    const QString marker = QStringLiteral("cache-probe-once");
    for (int company : {1, 2, 1, 2, 1}) {
        StatementCache::Statement st = StatementCache::prepare(db, probe(marker));
        EXPECT_EQ(firstValue(st, {company}), company);
    }
    if (isPostgres()) {
        EXPECT_EQ(preparedWith(db, marker), 1);
    }

    // The same text again while its rows are still read: a query of its own, both right.
    StatementCache::Statement outer = StatementCache::prepare(db, probe(marker));
    QSqlQuery& rows = outer.run({2});
    {
        StatementCache::Statement inner = StatementCache::prepare(db, probe(marker));
        EXPECT_EQ(firstValue(inner, {1}), 1);
    }
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 2);
}

TEST_P(InsertPath, StatementCacheSurvivesFailuresReopeningAndStaysBounded)
{
    QSqlDatabase db = core().database().connection();
    const QString marker = QStringLiteral("cache-probe-fail");
    // A statement that fails in a transaction runs again once it rolled back.
    const QString insert = QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (?, '%1')").arg(marker);
    const int company = 32000; // no company of the demo data or of freshCompany()
    {
        SqlTransactionGuard tx(db, isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
        StatementCache::prepare(db, insert).run({company});
        EXPECT_THROW(StatementCache::prepare(db, insert).run({company}), EDatabaseError);
        tx.rollback();
    }
    StatementCache::prepare(db, insert).run({company});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR = ?"), {company}).toInt(), 1);

    // A connection opened again has lost what was prepared on it: prepared anew.
    {
        StatementCache::Statement before = StatementCache::prepare(db, probe(marker));
        EXPECT_EQ(firstValue(before, {1}), 1);
    }
    db.close();
    db = core().database().connection();
    StatementCache::Statement after = StatementCache::prepare(db, probe(marker));
    EXPECT_EQ(firstValue(after, {2}), 2);

    // Texts run once each do not pile up on the connection.
    for (int i = 0; i < StatementCache::kCapacity + 20; ++i)
        StatementCache::prepare(db, probe(marker + QString::number(i))).run({1});
    EXPECT_LE(StatementCache::cachedCount(db), StatementCache::kCapacity);
    if (isPostgres()) {
        EXPECT_LE(preparedWith(db, marker), StatementCache::kCapacity);
    }
}

// Drawing a number apart from the write turns off the wait for the disk for that draw's own
// commit only; a draw inside a transaction leaves that transaction's commit as it was.
TEST_P(InsertPath, NumbersDrawnApartLeaveTheConnectionsCommitsDurable)
{
    if (!isPostgres())
        GTEST_SKIP() << "numbers are drawn apart from the write on PostgreSQL only";
    QSqlDatabase db = core().database().connection();
    auto setting = [&] {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SHOW synchronous_commit")) && q.next());
        return q.value(0).toString();
    };
    const QString configured = setting();
    const int company = freshCompany();
    const int first = RunningNumbers(db).reserveForCompany(company, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"), 3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(setting(), configured);
    {
        SqlTransactionGuard tx(db, QStringLiteral("BEGIN"));
        EXPECT_EQ(RunningNumbers(db).reserveForCompany(company, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"), 1), 4);
        EXPECT_EQ(setting(), configured);
        tx.commit();
    }
    EXPECT_EQ(RunningNumbers(db).reserveForCompany(company, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC"), 1), 5);
}

// Two users insert into one company at once over the wire, some of their applies refused by
// the database, while a third without the insert right tries too. Refused applies store
// nothing and leave the session able to go on; every stored row has its own number; the
// right is read on each call, so a right taken away refuses the very next insert.
TEST_P(InsertPath, TwoUsersInsertingAtOnceGetDistinctNumbersAndKeepTheirRights)
{
    const int company = freshCompany();
    // A second user of its own, with the letters to consult and insert.
    const QString second = QStringLiteral("INS%1").arg(company);
    execDirect(QStringLiteral("INSERT INTO SV_USERS (COD_USUA, PAS_HASH, TIP_USUA, IND_BLOQ, NUM_FALL) VALUES (?, ?, 'C', 'N', 0)"),
               {second, PasswordHasher::hash(QStringLiteral("clave"))});
    execDirect(QStringLiteral("INSERT INTO SV_RIGHTS (COD_USUA, COD_PROG, COD_EMPR, TIP_USUA, PER_MISO) VALUES (?, 'KBiZelcu', 0, 'C', 'NSNSNNNNN')"),
               {second});
    grantCompany(second, company);
    struct Client {
        std::shared_ptr<RemoteAppServer> server;
        double firstEmployee;
        QVector<int> numbers;
        int refused = 0;
        QString failure;
    };
    std::vector<Client> clients;
    clients.push_back({wireLogin(), 10000, {}, 0, {}});
    clients.push_back({wireLogin(second, QStringLiteral("clave"), company), 20000, {}, 0, {}});
    auto auditor = wireLogin(QStringLiteral("AUDITOR"), QStringLiteral("auditor"));
    constexpr int kApplies = 15;
    std::vector<std::unique_ptr<QThread>> threads;
    for (Client& c : clients)
        threads.emplace_back(QThread::create([&c, company] {
            try {
                for (int a = 0; a < kApplies; ++a) {
                    const bool refused = a % 5 == 2;
                    const ApplyResult r = c.server->applyUpdates(oneRecord(company, c.firstEmployee + a, refused));
                    if (refused) {
                        if (!r.rolledBack || r.rows.size() != 2 || r.rows[0].applied || r.rows[1].applied
                            || r.rows[1].errorMessage.isEmpty())
                            c.failure = QStringLiteral("apply %1 was not refused as a whole").arg(a);
                        ++c.refused;
                    } else if (r.errorCount != 0 || r.rows.size() != 1 || !r.rows[0].applied) {
                        c.failure = QStringLiteral("apply %1 failed: %2").arg(a).arg(r.rows.value(0).errorMessage);
                    } else {
                        c.numbers << r.rows[0].storedValues[1].toInt();
                    }
                }
            } catch (const Exception& e) {
                c.failure = e.message();
            }
        }));
    QStringList auditorAnswers;
    threads.emplace_back(QThread::create([&] {
        for (int a = 0; a < kApplies; ++a) {
            try {
                auditor->applyUpdates(oneRecord(company, 30000 + a));
                auditorAnswers << QStringLiteral("stored");
            } catch (const EAccessDenied& e) {
                auditorAnswers << e.message();
            } catch (const Exception& e) {
                auditorAnswers << QStringLiteral("unexpected: ") + e.message();
            }
        }
    }));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        ASSERT_TRUE(t->wait(QDeadlineTimer(120000))) << "a client never finished";

    QSet<int> distinct;
    int stored = 0;
    for (const Client& c : clients) {
        EXPECT_TRUE(c.failure.isEmpty()) << c.failure.toStdString();
        stored += int(c.numbers.size());
        for (int n : c.numbers)
            distinct.insert(n);
    }
    EXPECT_EQ(distinct.size(), stored) << "two rows got the same number";
    EXPECT_EQ(stored, 2 * (kApplies - 3));
    for (const QString& answer : std::as_const(auditorAnswers))
        EXPECT_TRUE(answer.startsWith(QStringLiteral("User AUDITOR lacks the insert right"))) << answer.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ?"), {company}).toInt(), stored);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ? AND COD_EMPL >= 30000"), {company}).toInt(), 0);

    execDirect(QStringLiteral("UPDATE SV_RIGHTS SET PER_MISO = 'NNNSNNNNN' WHERE COD_USUA = ?"), {second});
    try {
        clients[1].server->applyUpdates(oneRecord(company, 29999));
        ADD_FAILURE() << "an insert without the right was stored";
    } catch (const EAccessDenied& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("User %1 lacks the insert right").arg(second))) << e.message().toStdString();
    }
    const ApplyResult still = clients[0].server->applyUpdates(oneRecord(company, 19999));
    ASSERT_EQ(still.errorCount, 0);
    EXPECT_FALSE(distinct.contains(still.rows[0].storedValues[1].toInt()));
}

INSTANTIATE_TEST_SUITE_P(Engines, InsertPath, ::testing::ValuesIn(testEngines()), engineName);

} // namespace

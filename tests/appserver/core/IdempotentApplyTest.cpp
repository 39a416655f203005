// Applies whose answer is lost after the commit: the client sends them once more with the
// same request identity and the server answers what it answered the first time, so the
// rows are stored once. Through the wire protocol, on both engines.
#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerTestEnv.h"
#include "appserver/core/helper/CrashDelta.h"
#include "platform/core/Variant.h"
#include "platform/remote/EConnectionLost.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/WireMessages.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <memory>

namespace {

// Delivers every request, then loses the answer of the first `lose` applies, as a
// connection that breaks after the server committed.
class LosingTransport : public ITransport {
public:
    LosingTransport(TransportPtr inner, int lose) : m_inner(std::move(inner)), m_lose(lose) {}

    QByteArray roundTrip(const QByteArray& request) override
    {
        const WireRequest rq = decodeRequest(request);
        QByteArray answer = m_inner->roundTrip(request);
        if (rq.kind != WireKind::Apply)
            return answer;
        applyIds << rq.requestId;
        if (m_lose > 0) {
            --m_lose;
            throw EConnectionLost(QStringLiteral("connection lost after the request"));
        }
        return answer;
    }

    QStringList applyIds;

private:
    TransportPtr m_inner;
    int m_lose;
};

class IdempotentApply : public ServerTestBase {
protected:
    void SetUp() override
    {
        ServerTestBase::SetUp();
        company = freshCompany();
    }

    // New course records of this test's company, numbered by the server.
    ApplyRequest inserts(int rows, const QString& institution = QStringLiteral("Instituto"))
    {
        ApplyRequest rq;
        rq.provider = QStringLiteral("DtsPBiZelcu");
        rq.commandText = QStringLiteral("SELECT * FROM BI_ZELCU");
        rq.delta = courseRecordInserts(rows, company, 500.0, institution);
        return rq;
    }

    int stored() { return scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ?"), {company}).toInt(); }
    int journalEntries(const QString& id)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM SV_APPLY WHERE ID_REQU = ?"), {id}).toInt();
    }

    // Sends one apply with the given identity, as raw wire bytes.
    WireResponse send(const RemoteAppServer& session, const ApplyRequest& rq, const QString& id)
    {
        RequestDispatcher d(coreShared());
        return decodeResponse(
            d.handle(encodeRequest(WireRequest::makeApply(session.sessionToken(), rq, id)), PeerInfo{QStringLiteral("192.0.2.7"), 1, false, QStringLiteral("HTTP")}));
    }

    static QList<int> numbers(const ApplyResult& r)
    {
        QList<int> out;
        for (const AppliedRow& row : r.rows)
            out << row.storedValues.value(1).toInt();
        return out;
    }

    int company = 0;
};

TEST_P(IdempotentApply, AnswerLostAfterTheCommitIsRetriedWithTheSameIdentityAndStoredOnce)
{
    auto losing = std::make_shared<LosingTransport>(wireTransport(), 1);
    auto client = wireLogin(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1, losing);
    const ApplyResult r = client->applyUpdates(inserts(300));
    ASSERT_EQ(r.errorCount, 0);
    ASSERT_EQ(r.rows.size(), 300);
    EXPECT_EQ(numbers(r).first(), 1);
    EXPECT_EQ(numbers(r).last(), 300);
    EXPECT_EQ(stored(), 300);
    ASSERT_EQ(losing->applyIds.size(), 2);
    EXPECT_FALSE(losing->applyIds[0].isEmpty());
    EXPECT_EQ(losing->applyIds[0], losing->applyIds[1]);
    EXPECT_EQ(journalEntries(losing->applyIds[0]), 1);

    // The next apply is a new one: a new identity, new rows.
    EXPECT_EQ(client->applyUpdates(inserts(2)).rows.size(), 2);
    ASSERT_EQ(losing->applyIds.size(), 3);
    EXPECT_NE(losing->applyIds[2], losing->applyIds[0]);
    EXPECT_EQ(stored(), 302);
}

TEST_P(IdempotentApply, IsRetriedOnlyOnce)
{
    auto losing = std::make_shared<LosingTransport>(wireTransport(), 2);
    auto client = wireLogin(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1, losing);
    EXPECT_THROW(client->applyUpdates(inserts(5)), EConnectionLost);
    EXPECT_EQ(losing->applyIds.size(), 2);
    EXPECT_EQ(stored(), 5);
}

TEST_P(IdempotentApply, RepeatedIdentityIsAnsweredFromTheRecordOfItsOwnUserOnly)
{
    grantCompany(QStringLiteral("CONSULTA"), company);
    auto tarvel = wireLogin();
    auto other = wireLogin(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), 1);
    const QString id = QStringLiteral("5c0ffee0-0000-4000-8000-000000000001");

    const WireResponse first = send(*tarvel, inserts(3, QStringLiteral("Primero")), id);
    ASSERT_TRUE(first.ok) << first.errorMessage.toStdString();
    ASSERT_EQ(first.applyResult.rows.size(), 3);

    // The same user repeating the identity gets the same answer, whatever it sends now.
    const WireResponse again = send(*tarvel, inserts(7, QStringLiteral("Repetido")), id);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(encodeResponse(again), encodeResponse(first));
    EXPECT_EQ(stored(), 3);

    // Another user's apply under that identity is its own: applied, answered with its rows.
    const WireResponse foreign = send(*other, inserts(1, QStringLiteral("Ajeno")), id);
    ASSERT_TRUE(foreign.ok) << foreign.errorMessage.toStdString();
    ASSERT_EQ(foreign.applyResult.rows.size(), 1);
    EXPECT_EQ(foreign.applyResult.rows[0].storedValues.value(5).toString(), QStringLiteral("Ajeno 0"));
    EXPECT_EQ(foreign.applyResult.rows[0].storedValues.value(1).toInt(), 4);
    EXPECT_EQ(stored(), 4);
    EXPECT_EQ(journalEntries(id), 2);
}

TEST_P(IdempotentApply, InvalidIdentitiesAreRefusedBeforeAnythingIsApplied)
{
    auto client = wireLogin();
    const QString ids[] = {QString(65, u'a'), QStringLiteral("a b"), QStringLiteral("x';DELETE FROM BI_ZELCU;--"),
                           QStringLiteral("ñandú")};
    for (const QString& id : ids) {
        const WireResponse r = send(*client, inserts(1), id);
        EXPECT_FALSE(r.ok) << id.toStdString();
        EXPECT_EQ(r.errorClass, QStringLiteral("ERemoteError")) << id.toStdString();
    }
    EXPECT_EQ(stored(), 0);
}

TEST_P(IdempotentApply, RolledBackApplyLeavesNoRecordAndCanBeRepeated)
{
    auto client = wireLogin();
    const QString id = QStringLiteral("rolled-back-1");
    // The second row repeats the first one's key: with no error allowed nothing is kept.
    ApplyRequest rq = inserts(2);
    rq.delta.rows[1].newValues = rq.delta.rows[0].newValues;
    rq.delta.rows[0].newValues[1] = rq.delta.rows[1].newValues[1] = 1;
    rq.maxErrors = 0;
    const WireResponse failed = send(*client, rq, id);
    ASSERT_TRUE(failed.ok) << failed.errorMessage.toStdString();
    EXPECT_TRUE(failed.applyResult.rolledBack);
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(journalEntries(id), 0);

    const WireResponse fixed = send(*client, inserts(2), id);
    ASSERT_TRUE(fixed.ok);
    EXPECT_FALSE(fixed.applyResult.rolledBack);
    EXPECT_EQ(stored(), 2);
}

TEST_P(IdempotentApply, RepeatThatOvertakesTheFirstApplyWaitsForItsAnswer)
{
    auto client = wireLogin();
    const QString id = QStringLiteral("concurrent-repeat");
    const ApplyRequest rq = inserts(400);
    QMutex mutex;
    QList<QByteArray> answers;
    auto run = [&] {
        const WireResponse r = send(*client, rq, id);
        QMutexLocker lock(&mutex);
        answers << (r.ok ? encodeResponse(r) : r.errorMessage.toUtf8());
    };
    // Threads the server's per-thread connections can see end (as its workers do).
    std::unique_ptr<QThread> a(QThread::create(run)), b(QThread::create(run));
    a->start();
    b->start();
    a->wait();
    b->wait();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(stored(), 400);
    EXPECT_EQ(journalEntries(id), 1);
}

TEST_P(IdempotentApply, AnswersOlderThanTheirLifetimeArePurged)
{
    auto client = wireLogin();
    const QString old = QStringLiteral("old-request");
    ASSERT_TRUE(send(*client, inserts(1), old).ok);
    execDirect(QStringLiteral("UPDATE SV_APPLY SET FEC_REGI = ? WHERE ID_REQU = ?"),
               {QStringLiteral("2000-01-01 00:00:00.000"), old});

    // A new server process purges on its first apply.
    m_core = std::make_shared<ServerCore>(m_config);
    client = wireLogin();
    ASSERT_TRUE(send(*client, inserts(1), QStringLiteral("new-request")).ok);
    EXPECT_EQ(journalEntries(old), 0);
    EXPECT_EQ(journalEntries(QStringLiteral("new-request")), 1);
    ASSERT_TRUE(send(*client, inserts(1), old).ok);
    EXPECT_EQ(stored(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, IdempotentApply, ::testing::ValuesIn(testEngines()), engineName);

// A client that gave up first would retry while the server still works on the apply.
TEST(IdempotentApplySettings, ClientWaitsLongerThanTheServerLetsAStatementRun)
{
    EXPECT_GT(HttpTransport::kDefaultTimeoutMsecs, 2 * ServerConfig{}.statementTimeoutMs);
}

} // namespace

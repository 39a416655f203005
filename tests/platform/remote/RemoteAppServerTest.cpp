// The client side of the application server over the in-process transport, with a
// fake server that decodes each request and answers as scripted.
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/remote/EConnectionLost.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Sends each exchange through the real wire encoding in both directions, so the tests below cover
// the codec as well as the client. The transport's handler captures this object by pointer, so the
// fake must outlive the client that uses it; the tests declare it first for that reason.
class FakeServer {
public:
    // Must be set before the first exchange, since calling an empty std::function throws. It is
    // looked up on each request, so a test can replace it between two calls.
    std::function<WireResponse(const WireRequest&)> answer;
    QStringList tokensSeen;
    QList<WireRequest> requests;

    TransportPtr transport()
    {
        return std::make_shared<LocalTransport>([this](const QByteArray& bytes) {
            const WireRequest rq = decodeRequest(bytes);
            // Both records are made before the answer is computed, so a request is listed even
            // when its exchange fails afterwards. Their order is the order of arrival.
            tokensSeen << rq.sessionToken;
            requests << rq;
            WireResponse rs = answer(rq);
            return encodeResponse(rs);
        });
    }
};

DataRequest dataRequest(const QString& provider, const QString& commandText = {})
{
    DataRequest r;
    r.provider = provider;
    r.commandText = commandText;
    return r;
}

ApplyRequest applyRequest(const QString& provider)
{
    ApplyRequest r;
    r.provider = provider;
    return r;
}

// Leaves the response kind at its default, which the client accepts as the answer to call().
// Answers to getData and applyUpdates have to set the kind themselves.
WireResponse okCall(const QVariant& result, const QVariantList& outArgs = {})
{
    WireResponse rs;
    rs.result = result;
    rs.outArgs = outArgs;
    return rs;
}

TEST(RemoteAppServer, KeepsTheIssuedTokenAndSendsItOnEveryLaterCall)
{
    FakeServer fake;
    int logins = 0;
    fake.answer = [&](const WireRequest& rq) {
        WireResponse rs = okCall(rq.method);
        // The answer has to carry the kind of its request, or the client would refuse it before
        // looking at any token.
        if (rq.kind == WireKind::GetData) {
            rs.kind = WireKind::GetData;
            rs.packet.rows = RowStore(FieldDefs{{QStringLiteral("A"), FieldType::Integer}});
        }
        // Only these two methods issue a token. The other answers leave the field untouched, and
        // the client must then go on with the token it already has.
        if (rq.method == u"ProgramLogin")
            rs.newSessionToken = QStringLiteral("tok-%1").arg(++logins);
        if (rq.method == u"Renew")
            rs.newSessionToken = QStringLiteral("renewed");
        return rs;
    };
    RemoteAppServer server(fake.transport());
    QVariantList args;
    server.call(QStringLiteral("BuscarFechaServidor"), args);
    server.call(QStringLiteral("ProgramLogin"), args);
    server.call(QStringLiteral("Generic"), args);
    server.getData(dataRequest(QStringLiteral("DtsPBiZelcu")));
    server.call(QStringLiteral("Renew"), args);
    server.call(QStringLiteral("Generic"), args);

    // The token arrives with the login's answer, so the first call and the login itself still go
    // out with none. The next three carry tok-1, including Renew, whose own answer brings the
    // replacement that the sixth request uses.
    EXPECT_EQ(fake.tokensSeen,
              (QStringList{QString(), QString(), QStringLiteral("tok-1"), QStringLiteral("tok-1"), QStringLiteral("tok-1"),
                           QStringLiteral("renewed")}));
    EXPECT_EQ(server.sessionToken(), QStringLiteral("renewed"));
}

TEST(RemoteAppServer, OutputArgumentsReplaceTheArguments)
{
    FakeServer fake;
    fake.answer = [](const WireRequest& rq) {
        // The server returns the whole argument list with one item changed. The client replaces
        // the list, so the length must match the arguments sent: three here.
        QVariantList out = rq.args;
        out[1] = QStringLiteral("salida");
        return okCall(42, out);
    };
    RemoteAppServer server(fake.transport());
    QVariantList args{1, QVariant(), QDate(2024, 5, 6)};
    const QVariant rc = server.call(QStringLiteral("Generic"), args);
    EXPECT_EQ(rc, QVariant(42));
    EXPECT_EQ(args[1], QVariant(QStringLiteral("salida")));
    EXPECT_EQ(args[2], QVariant(QDate(2024, 5, 6)));
    EXPECT_EQ(fake.requests.last().method, QStringLiteral("Generic"));

    // No outputs at all leaves the arguments alone; a wrong count is refused.
    fake.answer = [](const WireRequest&) { return okCall(1); };
    server.call(QStringLiteral("Generic"), args);
    EXPECT_EQ(args[1], QVariant(QStringLiteral("salida")));
    // One output for three arguments is the wrong count that has to be refused.
    fake.answer = [](const WireRequest&) { return okCall(1, {1}); };
    EXPECT_THROW(server.call(QStringLiteral("Generic"), args), ERemoteError);
}

TEST(RemoteAppServer, ServerErrorsAreRaisedAsTheirClass)
{
    struct Case {
        const char* serverClass;
        std::function<void(RemoteAppServer&)> act;
        const char* expectedClass;
    };
    // Three ways to provoke the same failure, one for each kind of request, so the mapping from
    // class name to exception is not tested on call() alone.
    auto callIt = [](RemoteAppServer& s) {
        QVariantList a;
        s.call(QStringLiteral("EjecutarSQL"), a);
    };
    auto getIt = [](RemoteAppServer& s) { s.getData(dataRequest(QStringLiteral("P"))); };
    auto applyIt = [](RemoteAppServer& s) { s.applyUpdates(applyRequest(QStringLiteral("P"))); };
    // The last case uses a class name the client does not know, which must fall back to
    // ERemoteError while keeping the server's text.
    const Case cases[] = {
        {"EDatabaseError", callIt, "EDatabaseError"}, {"EAccessDenied", callIt, "EAccessDenied"},
        {"ERemoteError", callIt, "ERemoteError"},     {"EDatabaseError", getIt, "EDatabaseError"},
        {"EAccessDenied", applyIt, "EAccessDenied"},  {"EStrange", getIt, "ERemoteError"},
    };
    for (const Case& c : cases) {
        FakeServer fake;
        fake.answer = [&](const WireRequest& rq) {
            return WireResponse::failure(QString::fromLatin1(c.serverClass), QStringLiteral("No se pudo: ñ"), rq.kind);
        };
        RemoteAppServer server(fake.transport());
        try {
            c.act(server);
            ADD_FAILURE() << c.serverClass << ": nothing thrown";
        } catch (const Exception& e) {
            // Compares the exact class name. Catching by type would not do, because a handler for
            // a base class also accepts the derived ones.
            EXPECT_STREQ(e.className(), c.expectedClass) << c.serverClass;
            EXPECT_EQ(e.message(), QStringLiteral("No se pudo: ñ"));
        }
    }
    // Access denial is still a remote error for callers that only catch those.
    FakeServer fake;
    fake.answer = [](const WireRequest&) { return WireResponse::failure(QStringLiteral("EAccessDenied"), QStringLiteral("x")); };
    RemoteAppServer server(fake.transport());
    QVariantList a;
    EXPECT_THROW(server.call(QStringLiteral("Generic"), a), ERemoteError);
}

TEST(RemoteAppServer, DataAndApplyTravelBothWays)
{
    FakeServer fake;
    fake.answer = [](const WireRequest& rq) {
        WireResponse rs;
        rs.kind = rq.kind;
        // Request data is copied into the answer: the command text comes back as a cell and the
        // number of delta rows as the error count. One check on the client's side thus proves both
        // directions.
        if (rq.kind == WireKind::GetData) {
            rs.packet.rows = RowStore(FieldDefs{{QStringLiteral("N"), FieldType::String, 10}});
            rs.packet.rows.setText(rs.packet.rows.appendRow(), 0, rq.dataRequest.commandText);
        } else {
            rs.applyResult.errorCount = int(rq.applyRequest.delta.rows.size());
        }
        return rs;
    };
    RemoteAppServer server(fake.transport());
    const DataPacket p = server.getData(dataRequest(QStringLiteral("P"), QStringLiteral("SELECT 1")));
    ASSERT_EQ(p.rows.rowCount(), 1);
    EXPECT_EQ(p.rows.textAt(0, 0), QStringLiteral("SELECT 1"));

    ApplyRequest ar = applyRequest(QStringLiteral("P"));
    ar.delta.fields = {{QStringLiteral("N"), FieldType::String}};
    // An insert has no old values and a delete no new ones. These two rows are what the server
    // counts to answer 2.
    ar.delta.rows = {{UpdateKind::Insert, {}, {QStringLiteral("a")}}, {UpdateKind::Delete, {QStringLiteral("b")}, {}}};
    EXPECT_EQ(server.applyUpdates(ar).errorCount, 2);
}

// The transport fails the first `failures` exchanges with the given exception after the
// fake server has seen the request.
struct FlakyServer : FakeServer {
    // Expected to throw. If it returned, the handler would go on and deliver the answer as usual.
    std::function<void()> fail;
    int failures = 0;

    TransportPtr flaky()
    {
        TransportPtr inner = transport();
        return std::make_shared<LocalTransport>([this, inner](const QByteArray& bytes) {
            // The inner exchange runs first, so the server has recorded and answered the request
            // before the failure is raised. That order makes it a lost answer and not a request
            // that never arrived.
            QByteArray answer = inner->roundTrip(bytes);
            if (failures > 0) {
                // Counted down before fail() throws, otherwise the failures would never run out
                // and a retry could not succeed.
                --failures;
                fail();
            }
            return answer;
        });
    }
};

TEST(RemoteAppServer, ApplyWhoseAnswerIsLostIsSentOnceMoreWithItsIdentity)
{
    FlakyServer fake;
    fake.answer = [](const WireRequest& rq) {
        WireResponse rs;
        rs.kind = rq.kind;
        return rs;
    };
    fake.fail = [] { throw EConnectionLost(QStringLiteral("lost")); };
    RemoteAppServer server(fake.flaky());

    fake.failures = 1;
    EXPECT_NO_THROW(server.applyUpdates(applyRequest(QStringLiteral("P"))));
    // The first exchange is recorded, takes the counter from 1 to 0 and throws; the repeat is
    // recorded and answered. That makes two requests.
    ASSERT_EQ(fake.requests.size(), 2);
    // The shared identity is what lets a server recognise the repeat and avoid applying the same
    // changes twice.
    EXPECT_EQ(fake.requests[0].requestId, fake.requests[1].requestId);
    EXPECT_FALSE(QUuid::fromString(fake.requests[0].requestId).isNull()) << fake.requests[0].requestId.toStdString();

    // Once only; and every apply call has an identity of its own.
    fake.failures = 2;
    EXPECT_THROW(server.applyUpdates(applyRequest(QStringLiteral("P"))), EConnectionLost);
    // Both exchanges of this second apply fail, adding requests 2 and 3 to the earlier 0 and 1. A
    // third attempt would make the size 5.
    ASSERT_EQ(fake.requests.size(), 4);
    EXPECT_EQ(fake.requests[2].requestId, fake.requests[3].requestId);
    EXPECT_NE(fake.requests[2].requestId, fake.requests[0].requestId);
}

TEST(RemoteAppServer, OnlyAppliesAfterALostAnswerAreRepeated)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::function<void(RemoteAppServer&)> send;
    };
    const auto lost = [] { throw EConnectionLost(QStringLiteral("lost")); };
    // A plain ERemoteError is not a lost connection, so it must not trigger the repeat even for an
    // apply.
    const auto refused = [] { throw ERemoteError(QStringLiteral("HTTP 503")); };
    const auto apply = [](RemoteAppServer& s) { s.applyUpdates(applyRequest(QStringLiteral("P"))); };
    const Case cases[] = {
        {"apply refused by the transport", refused, apply},
        {"call with a lost answer", lost, [](RemoteAppServer& s) {
             QVariantList a;
             s.call(QStringLiteral("EjecutarSQL"), a);
         }},
        {"data request with a lost answer", lost, [](RemoteAppServer& s) { s.getData(dataRequest(QStringLiteral("P"))); }},
    };
    for (const Case& c : cases) {
        FlakyServer fake;
        fake.answer = [](const WireRequest& rq) {
            WireResponse rs;
            rs.kind = rq.kind;
            return rs;
        };
        fake.fail = c.fail;
        fake.failures = 1;
        RemoteAppServer server(fake.flaky());
        // EConnectionLost also satisfies this check, being a kind of ERemoteError. The request
        // count below is what shows that nothing was repeated.
        EXPECT_THROW(c.send(server), ERemoteError) << c.name;
        EXPECT_EQ(fake.requests.size(), 1) << c.name;
    }
}

TEST(RemoteAppServer, BrokenAnswersAreRemoteErrors)
{
    struct Case {
        const char* name;
        LocalTransport::Handler handler;
    };
    const Case cases[] = {
        {"garbage", [](const QByteArray&) { return QByteArray("not cbor at all"); }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
        {"answer to another kind",
         [](const QByteArray&) {
             // Well-formed in itself, but it answers a data request while the client has made a
             // call.
             WireResponse rs;
             rs.kind = WireKind::GetData;
             return encodeResponse(rs);
         }},
        {"handler throws std exception", [](const QByteArray&) -> QByteArray { throw std::runtime_error("boom"); }},
    };
    for (const Case& c : cases) {
        RemoteAppServer server(std::make_shared<LocalTransport>(c.handler));
        QVariantList a;
        EXPECT_THROW(server.call(QStringLiteral("Generic"), a), ERemoteError) << c.name;
    }
    // A transport built without a handler must raise a remote error too, not the exception of an
    // empty std::function.
    RemoteAppServer unplugged(std::make_shared<LocalTransport>());
    QVariantList a;
    EXPECT_THROW(unplugged.call(QStringLiteral("Generic"), a), ERemoteError);
}

} // namespace

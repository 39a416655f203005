/*
 * Feeds encoded wire requests straight into a RequestDispatcher and decodes the answers, so that
 * malformed bodies, refused calls and database errors are checked as responses with an error
 * class. The second fixture drives LocalAppServer through call and getData, where refusals arrive
 * as thrown exceptions instead. It also follows one login through later calls on the same object,
 * then shows that another object does not share it.
 */
#include "appserver/core/LocalAppServer.h"
#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerTestEnv.h"
#include "platform/core/Exception.h"
#include "platform/remote/WireMessages.h"

namespace {

class Dispatcher : public ServerTestBase {
protected:
    WireResponse roundTrip(const RequestDispatcher& d, const QByteArray& body)
    {
        QByteArray answer;
        // A throw would fail the expectation and leave the answer empty, so every refusal has to
        // come back as bytes.
        EXPECT_NO_THROW(answer = d.handle(body, PeerInfo{QStringLiteral("192.0.2.1"), 5000, false, QStringLiteral("HTTP")}));
        return decodeResponse(answer);
    }
};

TEST_P(Dispatcher, RefusesBadBodiesWithErrorResponses)
{
    ServerConfig c = config();
    // Lowered before the core is built from this copy, so that the 5000-character argument below
    // goes over the limit.
    c.maxRequestBytes = 4096;
    RequestDispatcher d(std::make_shared<ServerCore>(c));
    QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                   QStringLiteral("KBiZelcu"), QString(), QString()},
                      QVariantList(), QString()};
    const QByteArray valid = encodeRequest(WireRequest::makeCall({}, QStringLiteral("ProgramLogin"), args));
    const QByteArray oversized = encodeRequest(WireRequest::makeCall({}, QStringLiteral("Set_Appserver"), {QString(5000, u'x'), QString()}));
    // In order: nothing, text of another protocol, 64 bytes of 0xff, a good request cut in half
    // and after one byte, and a well-formed one that is too large. The cut ones come from the same
    // bytes accepted at the end, so only the cut can explain their refusal.
    const QByteArray bodies[] = {QByteArray(), QByteArray("GET / HTTP/1.1\r\n\r\n"), QByteArray(64, '\xff'), valid.left(valid.size() / 2),
                                 valid.left(1), oversized};
    for (const QByteArray& body : bodies) {
        const WireResponse r = roundTrip(d, body);
        EXPECT_FALSE(r.ok) << body.size();
        EXPECT_EQ(r.errorClass, QStringLiteral("ERemoteError")) << body.size();
        EXPECT_FALSE(r.errorMessage.isEmpty());
    }
    // The same dispatcher takes the whole request after six refusals, which shows they left it
    // usable.
    const WireResponse ok = roundTrip(d, valid);
    EXPECT_TRUE(ok.ok) << ok.errorMessage.toStdString();
    EXPECT_FALSE(ok.newSessionToken.isEmpty());
    EXPECT_EQ(ok.outArgs.value(1).toList().size(), 16);
}

TEST_P(Dispatcher, ErrorsNameTheExceptionClass)
{
    RequestDispatcher d(coreShared());
    const QString token = login();
    struct Case {
        WireRequest request;
        // Null where the request must be refused but the class of the error is left open.
        const char* errorClass;
    };
    const Case cases[] = {
        {WireRequest::makeCall({}, QStringLiteral("BuscarFechaServidor"), {}), "EAccessDenied"},
        {WireRequest::makeGetData(QStringLiteral("forged.token"), dataRq(QStringLiteral("DtsGnEmpre"))), "EAccessDenied"},
        {WireRequest::makeGetData(token, dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM NO_EXISTE"))), "EDatabaseError"},
        {WireRequest::makeGetData(token, dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM SV_USERS"))), nullptr},
        {WireRequest::makeCall(token, QStringLiteral("NoSuchMethod"), {}), "ERemoteError"},
    };
    for (const Case& c : cases) {
        const WireResponse r = roundTrip(d, encodeRequest(c.request));
        EXPECT_FALSE(r.ok);
        if (c.errorClass) {
            EXPECT_EQ(r.errorClass, QLatin1String(c.errorClass)) << r.errorMessage.toStdString();
        }
    }
}

// The in-process server runs on SQLite only.
class LocalServer : public ServerTestBase {};

TEST_P(LocalServer, CarriesTheSessionAcrossCalls)
{
    auto server = LocalAppServer::create(config().sqlitePath());
    QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                   QStringLiteral("KBiZelcu"), QString(), QStringLiteral("LOCAL")},
                      QVariantList(), QString()};
    QVariantList set{QStringLiteral("LOCAL"), QString()};
    server->call(QStringLiteral("Set_Appserver"), set);
    EXPECT_FALSE(server->isForwarding());
    // Asserted because the calls below depend on this login. The call writes its results back into
    // args, read on the next line.
    ASSERT_EQ(server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0);
    EXPECT_EQ(args[1].toList().value(11).toString(), QStringLiteral("1DSSSSSSSSS"));
    // No token is passed here: the server object itself keeps the session that ProgramLogin
    // opened.
    const DataPacket p = server->getData(dataRq(QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :C"),
                                                {ParamValue{QStringLiteral("C"), FieldType::Smallint, 1}}));
    EXPECT_GT(p.rows.rowCount(), 0);
    QVariantList none;
    EXPECT_TRUE(server->call(QStringLiteral("BuscarFechaServidor"), none).toDateTime().isValid());

    // Same database but a new object without a login, so the session belongs to the object and not
    // to the file.
    auto fresh = LocalAppServer::create(config().sqlitePath());
    EXPECT_THROW(fresh->call(QStringLiteral("BuscarFechaServidor"), none), EAccessDenied);
    QVariantList http{QStringLiteral("HTTP"), QStringLiteral("127.0.0.1:1")};
    fresh->call(QStringLiteral("Set_Appserver"), http);
    EXPECT_TRUE(fresh->isForwarding());
    // The call refused above with EAccessDenied now fails as ERemoteError, because after the
    // switch to HTTP it is forwarded to an address where no server is expected.
    EXPECT_THROW(fresh->call(QStringLiteral("BuscarFechaServidor"), none), ERemoteError);
}

INSTANTIATE_TEST_SUITE_P(Engines, Dispatcher, ::testing::ValuesIn(testEngines()), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, LocalServer, ::testing::Values(TestEngine::Sqlite), engineName);

} // namespace

// The in-process path of protocol LOCAL against the wire path of HTTP on the same core: a
// data packet reaches the in-process client without being encoded and decoded, and every
// answer (values, paging, errors) reads the same over both.
#include "appserver/core/LocalAppServer.h"
#include "appserver/core/ServerTestEnv.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/remote/WireCodec.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Sends the same requests through two logged-in clients, one on the in-process transport and one
// on the wire, and compares what comes back. Packets are compared value by value through
// expectSamePacket(), which relies on difference() for each cell, and refusals by exception class
// and message. One test also watches the codec's packet counts around each call, and another
// builds a second core with a small answer limit.
class InProcess : public ServerTestBase {
protected:
    // Goes through the same login helper as the wire client and differs only in the transport
    // passed last, so a difference between the answers comes from the path and not from the user
    // or company.
    std::shared_ptr<RemoteAppServer> local() { return wireLogin(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), 1, LocalAppServer::inProcessTransport(coreShared())); }
};

// Empty when both hold the same value of the same type.
std::string difference(const QVariant& wire, const QVariant& local)
{
    // Types are checked first because QVariant's == converts between numeric types: an int 1 and a
    // double 1.0 would pass as equal.
    if (wire.metaType() != local.metaType())
        return std::string("type ") + wire.metaType().name() + " over the wire, " + (local.metaType().name() ? local.metaType().name() : "none") + " in process";
    // Nullness needs its own check, since a null QString compares equal to an empty one.
    if (var::isNull(wire) != var::isNull(local) || wire != local)
        return "value " + wire.toString().toStdString() + " over the wire, " + local.toString().toStdString() + " in process";
    return {};
}

// The ASSERT macros return from this function only. The calling test goes on after a size
// mismatch, and the loops below never index past the shorter side.
void expectSamePacket(const DataPacket& wire, const DataPacket& local, const QString& what)
{
    const std::string w = what.toStdString();
    EXPECT_EQ(wire.fields(), local.fields()) << w;
    EXPECT_EQ(wire.truncated, local.truncated) << w;
    ASSERT_EQ(wire.continuation.size(), local.continuation.size()) << w;
    for (int i = 0; i < wire.continuation.size(); ++i)
        EXPECT_EQ(difference(wire.continuation[i], local.continuation[i]), std::string()) << w << ": continuation " << i;
    ASSERT_EQ(wire.rows.rowCount(), local.rows.rowCount()) << w;
    ASSERT_EQ(wire.rows.columnCount(), local.rows.columnCount()) << w;
    int differences = 0;
    // Rows are matched by position, so both reads must return them in the same order.
    for (int r = 0; r < wire.rows.rowCount() && differences < 5; ++r)
        for (int c = 0; c < wire.rows.columnCount(); ++c) {
            const std::string d = difference(wire.rows.value(r, c), local.rows.value(r, c));
            // At most five differences are printed. The row in progress is still counted to its
            // end: seven differing columns in row 0 print five failures, leave the count at 7 and
            // stop the outer loop before row 1.
            if (!d.empty() && ++differences <= 5)
                ADD_FAILURE() << w << ": row " << r << " " << wire.fields()[c].name.toStdString() << ": " << d;
        }
}

TEST_P(InProcess, HandsThePacketOverWithoutTheWireForm)
{
    auto inProcess = local();
    auto wire = wireLogin();
    const DataRequest rq = dataRq(QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :C"),
                                  {ParamValue{QStringLiteral("C"), FieldType::Smallint, 1}});

    // Taken after both logins, so that only the in-process getData() lies between the two
    // snapshots.
    const WireCodec::PacketCounts before = WireCodec::packetCounts();
    const DataPacket handed = inProcess->getData(rq);
    const WireCodec::PacketCounts after = WireCodec::packetCounts();
    // Two empty packets would compare as equal and prove nothing.
    EXPECT_GT(handed.rows.rowCount(), 0);
    EXPECT_EQ(after.encoded, before.encoded);
    EXPECT_EQ(after.decoded, before.decoded);

    // The counts do move when a packet takes the wire form.
    const DataPacket decoded = wire->getData(rq);
    // Measured from the snapshot before it, one wire call must add exactly one encoding and one
    // decoding. This shows that the unchanged counts above mean something.
    const WireCodec::PacketCounts overWire = WireCodec::packetCounts();
    EXPECT_EQ(overWire.encoded, after.encoded + 1);
    EXPECT_EQ(overWire.decoded, after.decoded + 1);
    expectSamePacket(decoded, handed, QStringLiteral("courses of company 1"));
}

TEST_P(InProcess, ValuesReadAsOverTheWire)
{
    const int company = freshCompany();
    // The length is explicit because the data starts with a zero byte, where a plain C string
    // would end. The 11 bytes are the ten written out plus the literal's own terminator.
    QByteArray logo("\x00\xff\x7f\x80 logo\x00", 11);
    execDirect(QStringLiteral("UPDATE GN_EMPRE SET INI_EMPR = ?, NOM_EMPR = ?, BMP_REPO = ?, NIT_EMPR = ? WHERE COD_EMPR = ?"),
               {QStringLiteral("ÑANDÚ"), QStringLiteral("Compañía «prueba» \u6771\u4eac \U0001F600"), logo, 900123456.789, company});
    const int empty = freshCompany();
    // QString() is null while QByteArray("") is empty but not null, so this row tries both kinds
    // of missing content.
    execDirect(QStringLiteral("UPDATE GN_EMPRE SET INI_EMPR = ?, BMP_REPO = ?, NIT_EMPR = ? WHERE COD_EMPR = ?"),
               {QString(), QByteArray(""), -0.5, empty});

    auto inProcess = local();
    auto wire = wireLogin();
    const ParamValues one{ParamValue{QStringLiteral("C"), FieldType::Smallint, 1}};
    struct Case {
        const char* what;
        DataRequest request;
    };
    const Case cases[] = {
        {"every course: dates, numbers, nulls, text",
         dataRq(QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :C"), one)},
        {"companies: blobs, empty and null blobs, fixed text",
         dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM GN_EMPRE"))},
        {"expressions and joins",
         dataRq(QStringLiteral("DtsPTemporal"),
                QStringLiteral("SELECT Z.RMT_ZELC, Z.FEC_INIC, Z.NUM_HORA * 2 AS DOBLE, E.NOM_EMPR, E.BMP_REPO "
                               "FROM BI_ZELCU Z, GN_EMPRE E WHERE E.COD_EMPR = Z.COD_EMPR"))},
    };
    for (const Case& c : cases)
        expectSamePacket(wire->getData(c.request), inProcess->getData(c.request), QLatin1String(c.what));

    // A bounded packet, its continuation and the packet that follows it.
    DataRequest first = cases[0].request;
    // Company 1 needs more than two courses for this packet to be cut short.
    first.maxRows = 2;
    const DataPacket wireFirst = wire->getData(first);
    const DataPacket localFirst = inProcess->getData(first);
    expectSamePacket(wireFirst, localFirst, QStringLiteral("a bounded packet"));
    EXPECT_TRUE(localFirst.truncated);
    // With an empty continuation the next request would equal the first, and the last comparison
    // would only repeat the first page.
    ASSERT_FALSE(localFirst.continuation.isEmpty());
    DataRequest next = first;
    // The continuation handed over in process goes to both clients, so the wire path must accept
    // it too.
    next.continuation = localFirst.continuation;
    expectSamePacket(wire->getData(next), inProcess->getData(next), QStringLiteral("the packet after it"));
}

TEST_P(InProcess, RefusesAsOverTheWire)
{
    auto inProcess = local();
    auto wire = wireLogin();
    struct Case {
        const char* what;
        DataRequest request;
    };
    DataRequest badContinuation = dataRq(QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :C"),
                                         {ParamValue{QStringLiteral("C"), FieldType::Smallint, 1}});
    badContinuation.continuation = {1, QVariant()};
    const Case cases[] = {
        {"a table that does not exist", dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM NO_EXISTE"))},
        {"a provider that does not exist", dataRq(QStringLiteral("DtsNoExiste"))},
        {"a table of the server", dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM SV_USERS"))},
        {"a write in a read", dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("DELETE FROM GN_EMPRE"))},
        {"a continuation that does not fit the key", badContinuation},
    };
    // The engine's own statement names (a counter per connection) aside.
    auto outcome = [](RemoteAppServer& server, const DataRequest& rq) -> std::pair<std::string, std::string> {
        try {
            server.getData(rq);
            return {"no error", {}};
        } catch (const Exception& e) {
            QString message = e.message();
            // A name such as qpsqlpstmt_1a is cut to qpsqlpstmt, and the rest of the message still
            // has to match.
            message.replace(QRegularExpression(QStringLiteral("qpsqlpstmt_\\w+")), QStringLiteral("qpsqlpstmt"));
            return {e.className(), message.toStdString()};
        }
    };
    for (const Case& c : cases) {
        const auto overWire = outcome(*wire, c.request);
        const auto local = outcome(*inProcess, c.request);
        // Without this, two calls that both succeed would agree on "no error" and pass.
        EXPECT_NE(overWire.first, "no error") << c.what;
        EXPECT_EQ(local.first, overWire.first) << c.what;
        EXPECT_EQ(local.second, overWire.second) << c.what;
    }

    // Without a session the packet is refused the same way.
    RemoteAppServer anonymous(LocalAppServer::inProcessTransport(coreShared()));
    EXPECT_THROW(anonymous.getData(cases[0].request), EAccessDenied);
}

TEST_P(InProcess, BoundsThePacketAsOverTheWire)
{
    // The limit is set on a copy of the configuration and given to a core of its own, so the core
    // shared by the other clients keeps its limit.
    ServerConfig c = config();
    c.maxAnswerBytes = 2000;
    auto bounded = std::make_shared<ServerCore>(c);
    auto login = [&](TransportPtr transport) {
        auto server = std::make_shared<RemoteAppServer>(std::move(transport));
        QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                       QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")},
                          QVariantList(), QString()};
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0);
        return server;
    };
    auto inProcess = login(LocalAppServer::inProcessTransport(bounded));
    const DataRequest rq = dataRq(QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :C"),
                                  {ParamValue{QStringLiteral("C"), FieldType::Smallint, 1}});
    try {
        inProcess->getData(rq);
        ADD_FAILURE() << "a packet past max_answer_bytes was handed over";
    } catch (const EDatabaseError& e) {
        // The message must name the setting, so that another database error doesn't pass for the
        // limit.
        EXPECT_TRUE(e.message().contains(QLatin1String("max_answer_bytes"))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, InProcess, ::testing::ValuesIn(testEngines()), engineName);

} // namespace

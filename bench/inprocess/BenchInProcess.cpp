// One open of every course record of a database through the in-process server, as a
// program of protocol LOCAL pays it: login, the packet, every value read as a QVariant.
//
//     bench_inprocess handover|wire <database file>
//
// "handover" is the LOCAL path (the packet moved to the client); "wire" runs the same
// server through the encoded answer, the client decoding it. Prints one line:
// "login_ms=.. packet_ms=.. read_ms=.. rows=.. checksum=..".
#include "appserver/core/LocalAppServer.h"
#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerConfig.h"
#include "appserver/core/ServerCore.h"
#include "platform/core/Exception.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

// Builds the chosen transport, then times login, fetch and read one after the other. Returns 0 on
// success, 1 when the login is refused and 2 for an unknown mode; an Exception passes up to main.
int run(const QString& mode, const QString& path)
{
    ServerConfig config;
    config.databaseUrl = QStringLiteral("sqlite:") + QFileInfo(path).absoluteFilePath();
    auto core = std::make_shared<ServerCore>(config);
    TransportPtr transport;
    if (mode == u"handover") {
        transport = LocalAppServer::inProcessTransport(core);
    } else if (mode == u"wire") {
        // The lambda holds the dispatcher by shared pointer, so it lives as long as the transport
        // that calls it.
        auto dispatcher = std::make_shared<RequestDispatcher>(core);
        transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) { return dispatcher->handle(rq, PeerInfo{}); });
    } else {
        std::fprintf(stderr, "usage: bench_inprocess handover|wire <database file>\n");
        return 2;
    }
    RemoteAppServer server(transport);

    // The clock starts once the core and the transport exist, so building them is not counted in
    // login_ms.
    QElapsedTimer t;
    t.start();
    // The call takes this list by reference: element 0 is the nested list of login inputs, and
    // element 2 starts empty and is read back as the message when the result is not 0.
    QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                   QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")},
                      QVariantList(), QString()};
    if (server.call(QStringLiteral("ProgramLogin"), args).toInt() != 0) {
        std::fprintf(stderr, "login failed: %s\n", qPrintable(args.value(2).toString()));
        return 1;
    }
    const double loginMs = t.nsecsElapsed() / 1e6;

    t.restart();
    DataRequest rq;
    rq.provider = QStringLiteral("DtsPTemporal");
    rq.commandText = QStringLiteral("SELECT * FROM BI_ZELCU");
    const DataPacket packet = server.getData(rq);
    const double packetMs = t.nsecsElapsed() / 1e6;

    t.restart();
    // Summing something from each value keeps the reads from being idle work and gives a figure to
    // compare between the two modes. A row holding 08:30, "Curso", 2.9 and 7 adds 8 + 5 + 2 + 7 =
    // 22. The unsigned sum wraps on overflow, and an invalid QVariant falls to the last branch and
    // adds 0.
    quint64 checksum = 0;
    // A reference, so no copy of the rows enters read_ms; packet must outlive it.
    const RowStore& rows = packet.rows;
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.columnCount(); ++c) {
            const QVariant v = rows.value(r, c);
            if (v.metaType().id() == QMetaType::QDateTime)
                checksum += quint64(v.toDateTime().time().hour());
            else if (v.metaType().id() == QMetaType::QString)
                checksum += quint64(v.toString().size());
            else if (v.metaType().id() == QMetaType::Double)
                checksum += quint64(v.toDouble());
            else
                checksum += quint64(v.toLongLong());
        }
    const double readMs = t.nsecsElapsed() / 1e6;
    // The truncated flag is printed beside the row count so that a partial packet is not taken for
    // a full read.
    std::printf("login_ms=%.1f packet_ms=%.1f read_ms=%.1f rows=%d truncated=%d checksum=%llu\n", loginMs, packetMs, readMs,
                rows.rowCount(), packet.truncated ? 1 : 0, static_cast<unsigned long long>(checksum));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // The program's name counts as the first argument, so exactly a mode and a file must follow.
    if (a.size() != 3) {
        std::fprintf(stderr, "usage: bench_inprocess handover|wire <database file>\n");
        return 2;
    }
    try {
        return run(a[1], a[2]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.className(), qPrintable(e.message()));
        return 1;
    }
}

/*
 * Holds one in-process server over a temporary database for a test suite, and reads back the log
 * rows that the tests cause. start() has to run before the other methods that use the server, and
 * stop() releases it. TracingServer wraps that server for the code under test: it notes an
 * operation, then forwards it, answers it or throws. rowsOf() goes to the inner server directly,
 * so reading the results adds nothing to a trace.
 */
#include "AuditTestServer.h"

#include "appserver/core/LocalAppServer.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
AppServerPtr g_server;
int g_users = 0;

} // namespace

QVariant TracingServer::call(const QString& method, QVariantList& args)
{
    if (trace)
        *trace << QStringLiteral("call:") + method;
    // With an invalid fixedNow the request falls through to the real server, which then gives its
    // own date.
    if (method == QLatin1String("BuscarFechaServidor") && fixedNow.isValid())
        return fixedNow;
    return m_inner->call(method, args);
}

DataPacket TracingServer::getData(const DataRequest& request)
{
    if (trace)
        *trace << QStringLiteral("getData:") + request.provider;
    return m_inner->getData(request);
}

ApplyResult TracingServer::applyUpdates(const ApplyRequest& request)
{
    if (trace)
        *trace << QStringLiteral("apply:") + request.provider;
    // The trace entry is already written here, so a test can see that a refused apply was
    // attempted. An empty failApplyOf refuses nothing.
    if (!failApplyOf.isEmpty() && request.provider == failApplyOf)
        throw EDatabaseError(QStringLiteral("the audit table is not available"));
    return m_inner->applyUpdates(request);
}

void AuditTestServer::start()
{
    g_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(g_dir->isValid());
    g_server = LocalAppServer::create(g_dir->filePath(QStringLiteral("tarvel.db")));
    QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                   QStringLiteral("KBiZelcu"), QString(), QStringLiteral("LOCAL")},
                      QVariantList(), QString()};
    // The call returns 0 on success, and the third argument carries the message that is printed
    // otherwise.
    ASSERT_EQ(g_server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
}

void AuditTestServer::stop()
{
    // The server goes first because its database file lies in the folder that is removed next.
    g_server.reset();
    g_dir.reset();
}

AppServerPtr AuditTestServer::server() { return g_server; }

// The counter is not reset by start() or stop(), so codes run on as AUD1, AUD2 and so forth across
// suites.
QString AuditTestServer::freshUser() { return QStringLiteral("AUD%1").arg(++g_users); }

QVector<LogRow> AuditTestServer::rowsOf(const QString& user)
{
    TClientDataSet ds;
    ds.setRemoteServer(g_server);
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setCommandText(QStringLiteral("SELECT * FROM GN_LOGBO WHERE LOG_USUA = :USUA ORDER BY ROWID"));
    ds.params().paramByName(QStringLiteral("USUA")).setAsString(user);
    ds.open();
    QVector<LogRow> rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        const QVector<TField*>& f = ds.fields();
        // Columns are taken by position, so the order of GN_LOGBO's columns must match the order
        // of LogRow's members.
        rows.append({f[0]->asString(), f[1]->asString(), f[2]->asDateTime(), f[3]->asString(), f[4]->asString(),
                     f[5]->asString(), f[6]->asString(), f[7]->asFloat()});
    }
    return rows;
}

std::unique_ptr<TClientDataSet> AuditTestServer::courseRecords(const DataProviderPtr& server)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->setName(QStringLiteral("QryBiZelcu"));
    ds->setRemoteServer(server);
    ds->setProviderName(QStringLiteral("DtsPBiZelcu"));
    ds->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 ORDER BY RMT_ZELC"));
    ds->open();
    return ds;
}

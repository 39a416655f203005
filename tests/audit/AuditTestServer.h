#pragma once
// The in-process server for the change-log tests: one seeded SQLite file and one login
// per test suite, a decorating server that fixes the server date and traces the calls,
// and a reader of the GN_LOGBO rows a test wrote (each test writes with a user code of
// its own).
#include "platform/remote/IAppServer.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <memory>

class TClientDataSet;

struct LogRow {
    QString kind;
    QString user;
    QDateTime when;
    QString table;
    QString text;
    QString ips;
    QString computer;
    double employee = 0;
};

// Forwards to the real server; "BuscarFechaServidor" answers fixedNow when it is set,
// and applies of one provider can be made to fail.
class TracingServer : public IAppServer {
public:
    explicit TracingServer(AppServerPtr inner) : m_inner(std::move(inner)) {}

    QVariant call(const QString& method, QVariantList& args) override;
    DataPacket getData(const DataRequest& request) override;
    ApplyResult applyUpdates(const ApplyRequest& request) override;

    QDateTime fixedNow;
    QString failApplyOf;        // provider whose applies throw
    QStringList* trace = nullptr; // receives "call:<method>", "getData:<provider>", "apply:<provider>"

private:
    AppServerPtr m_inner;
};

class AuditTestServer {
public:
    // Creates the database in a temporary folder and logs in as the demo administrator.
    static void start();
    static void stop();
    static AppServerPtr server();

    // A user code no other test of this run writes with (text 8, as LOG_USUA).
    static QString freshUser();
    // GN_LOGBO rows written with this user code, in the order they were written.
    static QVector<LogRow> rowsOf(const QString& user);
    // A client dataset open on the course records of company 1, over the given server.
    static std::unique_ptr<TClientDataSet> courseRecords(const DataProviderPtr& server);
};

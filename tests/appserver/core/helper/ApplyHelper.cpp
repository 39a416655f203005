// Applies the crash test's delta to a database and exits 0 when it was committed.
//   test_appserver_core_applyhelper DATABASE_URL SCHEMA ROWS
// Run with TARVEL_FAULT_ABORT_AFTER_ROWS set, the resolver aborts the process first.
#include "appserver/core/ServerCore.h"
#include "appserver/core/helper/CrashDelta.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4) {
        std::fprintf(stderr, "usage: %s DATABASE_URL SCHEMA ROWS\n", argv[0]);
        return 2;
    }
    try {
        ServerConfig c;
        c.databaseUrl = a[1];
        c.databaseSchema = a[2] == QLatin1String("-") ? QString() : a[2];
        ServerCore core(c);
        ApplyRequest rq;
        rq.provider = QStringLiteral("DtsPBiZelcu");
        rq.delta = crashDelta(a[3].toInt());
        const ApplyResult r = core.applyUpdatesUnchecked(rq);
        return r.errorCount == 0 && !r.rolledBack ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}

// Not a test: a process log of a few errors written by the general services data module into
// a fresh demo database (in the folder given, else a temporary one), then its error report
// shown in the report preview through the server, as a program calls it; for screenshots
// under Xvfb. Ends when the preview is closed.
#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerCore.h"
#include "data/SClientDataSet.h"
#include "data/SDatabase.h"
#include "data/TCustomRemoteServer.h"
#include "data/TDtmGnLibre.h"
#include "platform/db/TParams.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"
#include "reports/designer/ErrorReportPreview.h"
#include "support/FixedConnection.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {

} // namespace

// Server, client and log share one process: requests of the client go through a LocalTransport
// straight to the dispatcher, while db writes the log into the same SQLite file the server uses.
// The exit code is 1 when the login fails, otherwise 0.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Registro de Cursos"));
    QTemporaryDir temporary;
    // The temporary folder is removed at the end of main; a folder given as argument keeps its
    // tarvel.db.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString file = QDir(folder).filePath(QStringLiteral("tarvel.db"));
    ServerConfig config;
    config.databaseUrl = QStringLiteral("sqlite:") + file;
    auto core = std::make_shared<ServerCore>(config);
    auto dispatcher = std::make_shared<RequestDispatcher>(core);
    // The lambda holds the dispatcher by shared pointer, so it lives as long as the transport that
    // calls it.
    auto client = std::make_shared<RemoteAppServer>(std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
        return dispatcher->handle(rq, PeerInfo{QStringLiteral("127.0.0.1"), 5000, false, QStringLiteral("HTTP")});
    }));
    QVariantList login{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"), 1,
                                    QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                       QVariantList(), QString()};
    // The arguments sit in a variable because the message for a refused login is read from the
    // third one after the call.
    if (client->call(QStringLiteral("ProgramLogin"), login).toInt() != 0) {
        std::fprintf(stderr, "login: %s\n", qPrintable(login.value(2).toString()));
        return 1;
    }
    testsupport::FixedConnection connection(client);

    SDatabase db;
    db.setDriverName(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file);
    TDtmGnLibre gn;
    gn.setRemoteServer(&connection);
    gn.InicLogCache(QStringLiteral("KBiZelcu"), 1, 2, QString(), QDateTime(QDate(2026, 12, 24), QTime(0, 0)), QStringLiteral("TARVEL"), &db, 4711);
    const char* const errors[] = {
        "El empleado 1018456321 no tiene contrato activo en la empresa",
        "La fecha de terminación del curso es anterior a la fecha de inicio",
        "No existe la modalidad académica 'DIPL' para la profesión 120",
        "El número de horas del curso debe ser mayor que cero",
        "[ODBC]El archivo adjunto 'constancia.pdf' supera el tamaño permitido de 10240 KB para la empresa",
    };
    // Thirty entries, each with a code of its own: round 0 gives 100 to 500, round 5 gives 105 to
    // 505.
    for (int round = 0; round < 6; ++round)
        for (int i = 0; i < 5; ++i)
            gn.GrabarLog(100 * (i + 1) + round, QString::fromUtf8(errors[i]));
    gn.gInRmtThrd = 3;
    gn.GrabarLogQ2(QStringLiteral("Proceso interrumpido por el usuario en el registro 31"));
    // The entries were gathered in the cache started by InicLogCache; applying it has to come
    // before the report is asked for.
    gn.AplicarLogCache();

    SClientDataSet company;
    company.setRemoteServer(&connection);
    company.setProviderName(QStringLiteral("DtsPGnEmpre"));
    company.params().createParam(FieldType::Smallint, QStringLiteral("P_COD_EMPR")).setAsSmallInt(1);
    reports::installErrorReportPreview();
    // The number is the one given to InicLogCache, which ties the report to these entries. There
    // is no app.exec(), so this call itself holds main until the preview closes.
    gn.GenerarRptError(4711, &company, false);
    return 0;
}

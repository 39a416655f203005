// What a graph of 100,000 course records costs, as a user meets it: the program logs in on
// the embedded server, opens company 1's 100,000 course records, and opens a saved graph
// (records by modality, one series per year, as bars) through the real libHwrGrafica.so.
// Printed, one figure a line (milliseconds): login, the records' open, the graph from the
// call to the first paint of its chart (columns read from the lent rows, aggregation, chart
// built and painted), and the anchor: a bare loop over the same rows reading the same two
// values into a hash of counts.
//
//     bench_graphs            # makes the database under TARVEL_BENCH_DIR on its first run
#include "appserver/core/Database.h"
#include "appserver/schema/LargeDataGenerator.h"
#include "data/CompanionDataLink.h"
#include "data/SDCOMConnection.h"
#include "localserver/TInProcessServer.h"
#include "module/TDtmBiZelcu.h"
#include "platform/core/Exception.h"
#include "platform/core/LibraryLoader.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TParams.h"
#include "session/ServerIdentity.h"
#include "session/THwrGraficaLibrary.h"
#include "session/TSessionContext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

// The row count in companyRecords(), the login, the session context and the measured query all use
// this company, so the records made are also the records opened.
constexpr int kCompany = 1;
// A lower bound: prepare() stops as soon as the company holds at least this many, so the printed
// row count can be higher.
constexpr int kRecords = 100000;

// Both prepare() and login() take the folder from here, so the database that is filled lies under
// the TARVEL_HOME the embedded server is given. The data subfolder is created too, since SQLite
// makes a missing file but not a missing folder.
QString home()
{
    QString dir = qEnvironmentVariable("TARVEL_BENCH_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("tarvel-bench"));
    const QString path = QDir(dir).filePath(QStringLiteral("course-large"));
    QDir().mkpath(QDir(path).filePath(QStringLiteral("data")));
    return path;
}

// COUNT yields one row even for an empty table, so a failed next() is an error and throws rather
// than passing for zero records.
int companyRecords(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ?"));
    q.addBindValue(kCompany);
    if (!q.exec() || !q.next())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q.value(0).toInt();
}

// The same tree the course display benchmark uses: company 1 holds 100,000 records numbered
// 1..n, and a saved graph of them.
void prepare()
{
    ServerConfig config;
    config.databaseUrl = QStringLiteral("sqlite:") + QDir(home()).filePath(QStringLiteral("data/tarvel.db"));
    Database db(config);
    db.initialize(true);
    QSqlDatabase c = db.connection();
    // Only the company's own records count towards the target, so each round asks for more than
    // are missing: with none present 100000 * 5 / 2 + 500 = 250500, with 10 missing 525. The last
    // argument changes with each round, so no two rounds pass the same one. On a database already
    // filled the loop does not run.
    for (quint64 round = 0; companyRecords(c) < kRecords; ++round) {
        const int missing = kRecords - companyRecords(c);
        LargeDataGenerator::generate(c, db.dialect(), missing * 5 / 2 + 500, false, 20240607 + round);
    }
    const QJsonObject plan{{QStringLiteral("version"), 1},
                           {QStringLiteral("category"), QStringLiteral("MOD_ACAD")},
                           {QStringLiteral("series"), QStringLiteral("ANO_CURS")},
                           {QStringLiteral("values"), QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("RMT_ZELC")},
                                                                             {QStringLiteral("aggregate"), QStringLiteral("count")}}}},
                           {QStringLiteral("chart"), QStringLiteral("bars")}};
    QSqlQuery q(c);
    // Removes the graph an earlier run saved under the same key, so the insert below can be
    // repeated. main() opens the graph by this same number, 900.
    q.exec(QStringLiteral("DELETE FROM GN_DGRAF WHERE FOR_DGRA = 'KBiZelcu' AND RMT_DGRA = 900"));
    q.prepare(QStringLiteral("INSERT INTO GN_DGRAF (FOR_DGRA, RMT_DGRA, NOM_DGRA, GRA_PLAN) VALUES ('KBiZelcu', 900, ?, ?)"));
    q.addBindValue(QStringLiteral("Registros por modalidad y año"));
    q.addBindValue(QJsonDocument(plan).toJson(QJsonDocument::Compact));
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Throws when the login is refused. The owner passed in must outlive every user of the connection;
// main() declares it before the data module and the graph library, so it is destroyed after them.
SDCOMConnection* login(QObject* owner)
{
    // Set before the server is installed and connected, so code in this process that reads the
    // variable finds the folder prepare() filled.
    qputenv("TARVEL_HOME", home().toLocal8Bit());
    TInProcessServer::install();
    auto* connection = new SDCOMConnection(owner);
    connection->setName(QStringLiteral("DCOMCnction"));
    // This local context only configures the connection; the shared one behind sessionContext() is
    // filled further down, once the login has succeeded.
    TSessionContext session;
    session.gStProtocolo = QStringLiteral("LOCAL");
    session.gStServerGUID = QString::fromUtf16(serveridentity::kServerGuid);
    session.gStServerName = QString::fromUtf16(serveridentity::kServerName);
    session.gStServerGUIDNet = QString::fromUtf16(serveridentity::kServerGuidNet);
    session.gStServerNameNet = QString::fromUtf16(serveridentity::kServerNameNet);
    session.gStPublicKeyToken = QString::fromUtf16(serveridentity::kPublicKeyToken);
    connection->configure(session);
    connection->setConnected(true);
    QVariantList where{QStringLiteral("LOCAL"), QString()};
    connection->appServer()->call(QStringLiteral("Set_Appserver"), where);
    const QVariantList input{QStringLiteral("llave"), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"),
                             kCompany, QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    QVariantList args{QVariant(input), QVariantList(), QString()};
    // Zero means accepted; otherwise the third argument is read back as the reason.
    if (connection->appServer()->call(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        throw std::runtime_error(("login failed: " + args.value(2).toString()).toStdString());
    sessionContext().gSmEmpresaActual = kCompany;
    sessionContext().gStCodiUsua = QStringLiteral("TARVEL");
    sessionContext().gStNombProg = QStringLiteral("KBiZelcu");
    return connection;
}

// Stops the clock at the chart's first paint and closes the window.
class FirstPaint : public QObject {
public:
    QElapsedTimer clock;
    // Stays -1 until the chart is painted, which also makes the filter act on the first paint
    // alone; main() treats a remaining -1 as failure.
    qint64 ms = -1;

protected:
    // Installed on the application, so it sees the events of every widget. A scroll area paints
    // through its viewport, so the chart is recognised by the name of the painted widget's parent.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (ms < 0 && event->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(watched);
            auto* area = w ? qobject_cast<QAbstractScrollArea*>(w->parentWidget()) : nullptr;
            if (area && area->objectName() == QLatin1String("VistaGrafica")) {
                // An event filter runs before the widget handles the event, so this is the moment
                // the first paint is delivered.
                ms = clock.elapsed();
                // Deferred to the event loop, so the dialog is not closed in the middle of its own
                // paint event.
                QTimer::singleShot(0, [w] {
                    if (auto* d = qobject_cast<QDialog*>(w->window()))
                        d->accept();
                });
            }
        }
        // False lets each event go on to its widget, so the chart still paints.
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        prepare();
        QObject owner;
        QElapsedTimer t;
        t.start();
        SDCOMConnection* connection = login(&owner);
        // restart() returns the elapsed time and begins the next phase at once, so the phases do
        // not overlap; prepare() ran before the clock started.
        const qint64 loginMs = t.restart();

        TDtmBiZelcu dtm;
        TClientDataSet* ds = dtm.QryBiZelcu();
        dtm.QryBiZelcu()->setRemoteServer(connection);
        dtm.inicializar(dtm.QryBiZelcu(), QStringLiteral("TARVEL"), QStringLiteral("SQLITE"));
        ds->close();
        ds->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR ORDER BY RMT_ZELC"));
        ds->params().paramByName(QStringLiteral("P_COD_EMPR")).setValue(kCompany);
        // -1 asks for all records at once; the anchor loop below goes by row index up to
        // recordCount() and needs the whole set.
        ds->setPacketRecords(-1);
        ds->open();
        const int rows = ds->recordCount();
        const qint64 openMs = t.restart();

        // The anchor: the same two values of every row into counts, nothing else.
        const int category = int(ds->fields().indexOf(ds->fieldByName(QStringLiteral("MOD_ACAD"))));
        const int series = int(ds->fields().indexOf(ds->fieldByName(QStringLiteral("ANO_CURS"))));
        QHash<QString, qint64> counts;
        // Counts per pair of values: rows A|2020, A|2020 and B|2020 would give two groups, with
        // counts 2 and 1.
        for (int r = 0; r < rows; ++r)
            ++counts[ds->valueAt(r, category).toString() + u'|' + ds->valueAt(r, series).toString()];
        const qint64 anchorMs = t.restart();

        LibraryLoader::setModuleFolder(QStringLiteral(TARVEL_COMPANIONS_DIR));
        THwrGraficaLibrary graphs;
        FirstPaint paint;
        app.installEventFilter(&paint);
        paint.clock.start();
        {
            // The inner block ends the link before the window time is read, so that figure
            // includes its teardown. The dataset is lent, so it must stay open during the call.
            CompanionDataLink link(connection);
            graphs.fAbrirGraficaDinamica(nullptr, link.data(), 900, QStringLiteral("KBiZelcu"), link.lend(ds));
        }
        app.removeEventFilter(&paint);
        const qint64 windowMs = paint.clock.elapsed();
        std::printf("rows %d\ngroups %lld\nlogin_ms %lld\nopen_ms %lld\nanchor_ms %lld\ngraph_first_paint_ms %lld\n"
                    "graph_window_ms %lld\ngraph_result %d\n",
                    rows, qlonglong(counts.size()), qlonglong(loginMs), qlonglong(openMs), qlonglong(anchorMs),
                    qlonglong(paint.ms), qlonglong(windowMs), int(graphs.lastResult()));
        // Success needs both a chart that was painted and a zero result from the library; the
        // figures are printed either way.
        return paint.ms >= 0 && graphs.lastResult() == 0 ? 0 : 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_graphs: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_graphs: %s\n", e.what());
    }
    // Reached only after one of the handlers has reported an exception.
    return 1;
}

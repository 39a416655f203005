// One apply of many inserted course records, as the program sends it: a client dataset
// logged in over HTTP to a tarvel-appserver process appends the rows (the server numbers
// them) and applies them at once; the time is the apply alone, from the request to the
// stored rows merged back into the dataset. The same apply on SQLite is the anchor.
#include "BenchApply.h"

#include "BenchData.h"

#include "appserver/schema/DatabaseUrl.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <stdexcept>

namespace {

// Written to OBS_ERVA by appendRows and matched by the DELETE in removeInserted, so it is what
// tells benchmark rows from the prepared ones. It is pasted into SQL between quotes and must not
// contain a quote itself.
const QString kMarker = QStringLiteral("bench-apply");

// The rows of earlier runs go, so every run inserts into the same table.
void removeInserted(bool postgres)
{
    const QString name = QStringLiteral("bench-apply-cleanup");
    {
        // The inner block ends the lives of q and db before removeDatabase runs, since Qt needs
        // every query and handle on a named connection gone by then.
        QSqlDatabase db = DatabaseUrl::parse(postgres ? BenchData::pgConnection() : BenchData::sqliteUrl()).open(name);
        QSqlQuery q(db);
        // The statements below name their tables without a schema, so the search path has to be
        // set first, on this same connection.
        if (postgres && !q.exec(QStringLiteral("SET search_path TO ") + BenchData::pgSchema()))
            throw std::runtime_error(q.lastError().text().toStdString());
        // SV_APPLY is emptied whole, while BI_ZELCU loses only the marked rows and keeps its
        // prepared course records.
        for (const QString& sql : {QStringLiteral("DELETE FROM BI_ZELCU WHERE OBS_ERVA = '%1'").arg(kMarker),
                                   QStringLiteral("DELETE FROM SV_APPLY")})
            if (!q.exec(sql))
                throw std::runtime_error(q.lastError().text().toStdString());
        // PostgreSQL keeps deleted rows in the table until a vacuum, so repeated inserts and
        // deletes would otherwise bloat it. VACUUM cannot run inside a transaction block, and none
        // is opened here.
        if (postgres)
            q.exec(QStringLiteral("VACUUM ANALYZE BI_ZELCU"));
    }
    QSqlDatabase::removeDatabase(name);
}

void appendRows(TClientDataSet& ds, int rows)
{
    // The fields are looked up once, before the loop; the same pointers then write to whichever
    // row is current.
    TField* company = ds.fieldByName(QStringLiteral("COD_EMPR"));
    TField* number = ds.fieldByName(QStringLiteral("RMT_ZELC"));
    TField* employee = ds.fieldByName(QStringLiteral("COD_EMPL"));
    TField* mode = ds.fieldByName(QStringLiteral("MOD_ACAD"));
    TField* course = ds.fieldByName(QStringLiteral("NOM_CURS"));
    TField* school = ds.fieldByName(QStringLiteral("NOM_INST"));
    TField* hours = ds.fieldByName(QStringLiteral("NUM_HORA"));
    TField* unit = ds.fieldByName(QStringLiteral("UNI_TIEM"));
    TField* year = ds.fieldByName(QStringLiteral("ANO_CURS"));
    TField* start = ds.fieldByName(QStringLiteral("FEC_INIC"));
    TField* end = ds.fieldByName(QStringLiteral("FEC_TERM"));
    TField* state = ds.fieldByName(QStringLiteral("EST_ACTU"));
    TField* note = ds.fieldByName(QStringLiteral("OBS_ERVA"));
    TField* user = ds.fieldByName(QStringLiteral("ACT_USUA"));
    TField* stamp = ds.fieldByName(QStringLiteral("ACT_HORA"));
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < rows; ++i) {
        ds.append();
        company->setAsInteger(1);
        // Zero stands for "not numbered yet"; the check after the apply counts the rows whose
        // number has become positive.
        number->setAsInteger(0);
        employee->setAsFloat(1000 + i % 500);
        mode->setAsString(QStringLiteral("01"));
        course->setAsString(QStringLiteral("Curso de prueba %1").arg(i));
        school->setAsString(QStringLiteral("Instituto %1").arg(i % 37));
        hours->setAsFloat(8 + i % 40);
        unit->setAsString(QStringLiteral("H"));
        year->setAsInteger(2000 + i % 25);
        // Start dates repeat after 1500 rows: row 1499 starts on 2024-02-08 and ends 30 days
        // later, on 2024-03-09, and row 1500 is back at 2020-01-01.
        start->setAsDateTime(QDateTime(QDate(2020, 1, 1).addDays(i % 1500), QTime(8, 0)));
        end->setAsDateTime(QDateTime(QDate(2020, 1, 1).addDays(i % 1500 + 30), QTime(17, 0)));
        state->setAsString(QStringLiteral("A"));
        note->setAsString(kMarker);
        user->setAsString(QStringLiteral("TARVEL"));
        stamp->setAsDateTime(now);
        ds.post();
    }
}

} // namespace

// Logs in once and reuses that session for every iteration. Cleanup, opening and appending come
// before the timer starts, and the checks come after it is read.
void benchApplyInserts(benchmark::State& state, const QString& url, bool postgres)
{
    const int rows = int(state.range(0));
    try {
        auto transport = std::make_shared<HttpTransport>(QUrl(url));
        transport->setTimeout(1800000);
        auto client = std::make_shared<RemoteAppServer>(transport);
        QVariantList input{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QString(), 0, QStringLiteral("KBiZelcu"),
                           QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")};
        // The third argument also carries text back: after a refused login the message is read
        // from args at index 2.
        QVariantList args{QVariant(input), QVariantList(), QString()};
        if (client->call(QStringLiteral("ProgramLogin"), args).toInt() == 1 || client->sessionToken().isEmpty())
            throw std::runtime_error("login refused: " + args.value(2).toString().toStdString());
        for (auto _ : state) {
            removeInserted(postgres);
            TClientDataSet ds;
            ds.setRemoteServer(client);
            ds.setProviderName(QStringLiteral("DtsPBiZelcu"));
            // The query is there for the columns, not for rows: the final check compares the whole
            // dataset with the appended count, so the dataset has to start empty.
            ds.setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = -1"));
            ds.open();
            appendRows(ds, rows);
            QElapsedTimer timer;
            timer.start();
            const int errors = ds.applyUpdates(-1);
            // The benchmark library takes seconds, so 250,000,000 ns is reported as 0.25. The time
            // is handed over before the checks, which therefore cost nothing in the result.
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            if (errors != 0 || ds.changeCount() != 0)
                throw std::runtime_error(QStringLiteral("%1 rows failed").arg(errors).toStdString());
            // Every value the server stored came back: the numbers it gave are all set.
            ds.first();
            qint64 numbered = 0;
            while (!ds.eof()) {
                if (ds.fieldByName(QStringLiteral("RMT_ZELC"))->asInteger() > 0)
                    ++numbered;
                ds.next();
            }
            if (numbered != rows)
                throw std::runtime_error("the stored rows did not all come back numbered");
        }
        // Leaves the table as it was prepared. When an exception skips this, the cleanup at the
        // start of the next run's first iteration removes the leftovers.
        removeInserted(postgres);
        state.counters["rows"] = rows;
    } catch (const Exception& e) {
        // A failure is reported as this benchmark's error instead of escaping into the benchmark
        // runner.
        state.SkipWithError(e.message().toStdString().c_str());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

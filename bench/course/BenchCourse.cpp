// What showing course records costs the server: the display columns of the course records
// dataset (employee names, modality, place names, verifier, attachment count) look their
// values up through the application server and keep them while the records stay open.
// Both benchmarks report their wall time beside the server round trips (calls, data reads,
// applies) and the distinct values the rows hold, so the figures show whether round trips
// follow the distinct values or the rows.
//
// BM_GridScroll/cold:1: the form's grid over company 1's demo course records, painted
// offscreen from the first row to the last a page at a time and back, the lookups forgotten
// before each pass; cold:0 keeps them, leaving the painting alone.
// BM_IterateCourses/n/0: n generated course records of company 1, first() .. next() to the
// end reading every display column as text, the module's scroll handler (which reopens the
// profile rows of the current record) detached so only the display columns count.
// BM_IterateCourses/n/1: the same with the scroll handler in place, as the form moves.
#include "CourseBenchData.h"
#include "CourseSession.h"
#include "DistinctValues.h"
#include "components/TTarvelDBgrid.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TField.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <exception>
#include <memory>
#include <utility>

namespace {

// The course records form's grid columns, in its order.
const char* const kGridFields[] = {
    "COD_EMPL", "DtfNomEmpl", "DtfApeEmpl", "DtfCodInte", "DAT_VERI", "MOD_ACAD", "REL_ACIO", "NOM_CURS",
    "NOM_INST", "NUM_HORA", "ANO_CURS", "FEC_INIC", "FEC_TERM", "EST_ACTU", "EST_TERM", "CAL_CURS",
    "VAL_CURS", "POR_EMPR", "PAI_CURS", "DtfPaisCurso", "DTO_CURS", "DtfDptoCurso", "MPI_CURS", "DtfMpioCurso",
    "LOC_CURS", "DtfLocaCurso", "OBS_ERVA", "NOM_ESPE", "DtfCant",
};

const QString kCompanyCourses =
    QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR ORDER BY RMT_ZELC");
const QString kFirstCompanyCourses =
    QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR AND RMT_ZELC <= :P_RMT_ZELC ORDER BY RMT_ZELC");

// What a benchmark reports besides its time.
void report(benchmark::State& state, const CountingAppServer& trips, const DistinctValues& distinct, int rows,
            double openMs, long long openTrips)
{
    state.counters["rows"] = rows;
    state.counters["trips"] = double(trips.total());
    state.counters["calls"] = double(trips.calls());
    state.counters["reads"] = double(trips.reads());
    state.counters["applies"] = double(trips.applies());
    state.counters["employees"] = distinct.employees();
    state.counters["modalities"] = distinct.modalities();
    state.counters["places"] = distinct.places();
    state.counters["verifiers"] = distinct.verifiers();
    state.counters["attachments"] = distinct.attachments();
    state.counters["trips_per_distinct"] = distinct.total() ? double(trips.total()) / distinct.total() : 0.0;
    state.counters["trips_per_row"] = rows ? double(trips.total()) / rows : 0.0;
    state.counters["open_ms"] = openMs;
    state.counters["open_trips"] = double(openTrips);
}

// A data module over one session with its course records open on a statement.
struct OpenCourses {
    std::unique_ptr<TDtmBiZelcu> dtm;
    DistinctValues distinct;
    int rows = 0;
    double openMs = 0;
    long long openTrips = 0;

    OpenCourses(const CourseSession& session, const QString& sql, const QVariantList& values)
        : dtm(session.newModule())
    {
        session.counter().reset();
        QElapsedTimer t;
        t.start();
        dtm->consultar(dtm->QryBiZelcu(), sql, values);
        openMs = double(t.nsecsElapsed()) / 1e6;
        openTrips = session.counter().total();
        rows = dtm->QryBiZelcu()->recordCount();
        distinct.addRows(*dtm->QryBiZelcu(), rows);
    }
};

// Held for the whole process (one login per suite tree) and released before the
// application object goes.
std::unique_ptr<CourseSession> g_demo, g_large;
std::unique_ptr<OpenCourses> g_demoCourses, g_largeCourses;
std::unique_ptr<TTarvelDBgrid> g_grid;
int g_largeCount = -1;

CourseSession& demoSession()
{
    if (!g_demo)
        g_demo = std::make_unique<CourseSession>(CourseBenchData::demoHome());
    return *g_demo;
}

CourseSession& largeSession()
{
    if (!g_large) {
        CourseBenchData::prepareLarge();
        g_large = std::make_unique<CourseSession>(CourseBenchData::largeHome());
    }
    return *g_large;
}

OpenCourses& largeCourses(int count)
{
    if (!g_largeCourses || g_largeCount != count) {
        g_largeCourses.reset();
        g_largeCourses = std::make_unique<OpenCourses>(largeSession(), kFirstCompanyCourses,
                                                       QVariantList{qint16(CourseBenchData::kCompany), count});
        g_largeCount = count;
    }
    return *g_largeCourses;
}

TTarvelDBgrid& demoGrid()
{
    if (!g_grid) {
        g_demoCourses = std::make_unique<OpenCourses>(demoSession(), kCompanyCourses,
                                                      QVariantList{qint16(CourseBenchData::kCompany)});
        g_grid = std::make_unique<TTarvelDBgrid>();
        g_grid->applyMasterDesign();
        TDBGridColumns* cols = g_grid->columns();
        for (const char* name : kGridFields)
            cols->add()->setFieldName(QString::fromLatin1(name));
        g_grid->setDataSource(g_demoCourses->dtm->DtsBiZelcu());
        g_grid->resize(1280, 720);
        g_grid->show();
        QCoreApplication::processEvents();
    }
    return *g_grid;
}

void releaseFixtures()
{
    g_grid.reset();
    g_demoCourses.reset();
    g_largeCourses.reset();
    g_demo.reset();
    g_large.reset();
}

QString errorText(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return x.message();
    } catch (const std::exception& x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void BM_GridScroll(benchmark::State& state)
{
    try {
        TTarvelDBgrid& grid = demoGrid();
        OpenCourses& open = *g_demoCourses;
        CountingAppServer& trips = demoSession().counter();
        QScrollBar* bar = grid.verticalScrollBar();
        const int nameColumn = grid.model()->columnCount() > 1 ? 1 : 0;
        const bool cold = state.range(0) != 0;
        int pages = 0;
        for (auto _ : state) {
            if (cold)
                open.dtm->invalidarCache();
            trips.reset();
            pages = 0;
            bar->setValue(0);
            // Each page is painted before the next one: grab() paints the grid at once.
            for (;;) {
                benchmark::DoNotOptimize(grid.grab());
                ++pages;
                if (bar->value() >= bar->maximum())
                    break;
                bar->setValue(bar->value() + bar->pageStep());
            }
            while (bar->value() > 0) {
                bar->setValue(bar->value() - bar->pageStep());
                benchmark::DoNotOptimize(grid.grab());
                ++pages;
            }
        }
        // The display columns must really have been computed for the rows shown.
        const QString lastName =
            grid.model()->index(open.rows - 1, nameColumn).data().toString();
        if ((cold && trips.total() == 0) || lastName.isEmpty()) {
            state.SkipWithError("the grid painted no display column");
            return;
        }
        report(state, trips, open.distinct, open.rows, open.openMs, open.openTrips);
        state.counters["pages"] = pages;
        state.counters["page_rows"] = bar->pageStep();
    } catch (...) {
        state.SkipWithError(errorText(std::current_exception()).toStdString().c_str());
    }
}
BENCHMARK(BM_GridScroll)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IterateCourses(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool followProfiles = state.range(1) != 0;
    try {
        OpenCourses& open = largeCourses(count);
        if (open.rows != count) {
            state.SkipWithError("the large database holds fewer course records of the company than asked");
            return;
        }
        CountingAppServer& trips = largeSession().counter();
        SClientDataSet* q = open.dtm->QryBiZelcu();
        QVector<TField*> display;
        for (TField* f : q->fields())
            if (f->isCalculated())
                display << f;
        qsizetype sink = 0;
        for (auto _ : state) {
            open.dtm->invalidarCache();
            trips.reset();
            TDataSet::Event scroll = followProfiles ? q->AfterScroll : std::exchange(q->AfterScroll, nullptr);
            try {
                for (q->first(); !q->eof(); q->next())
                    for (TField* f : std::as_const(display))
                        sink += f->asString().size();
            } catch (...) {
                q->AfterScroll = std::move(scroll);
                throw;
            }
            q->AfterScroll = std::move(scroll);
        }
        benchmark::DoNotOptimize(sink);
        state.SetItemsProcessed(state.iterations() * open.rows);
        report(state, trips, open.distinct, open.rows, open.openMs, open.openTrips);
        state.counters["display_columns"] = double(display.size());
    } catch (...) {
        state.SkipWithError(errorText(std::current_exception()).toStdString().c_str());
    }
}
BENCHMARK(BM_IterateCourses)
    ->ArgNames({"rows", "profiles"})
    ->Args({10000, 0})
    ->Args({CourseBenchData::kLargeRecords, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Any question the module asks fails the benchmark instead of waiting for an answer.
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    releaseFixtures();
    return 0;
}

// Decoding and reading 100,000 course records.
//
//   bench_dataset                       Google Benchmark: encode / decode throughput and
//                                       decode-and-read times of each path
//   bench_dataset --mode=dataset        one decode-and-read in this process, then its wall
//   bench_dataset --mode=rowstore       time and peak memory (VmHWM) as key=value pairs
//   bench_dataset --mode=baseline
//   options: --rows=N (default 100000)
//
// The peak is measured after the packet was built, encoded and freed (the kernel's
// high-water mark is reset through /proc/self/clear_refs), so it covers what a client
// holds: the received bytes plus the decoded rows.
#include "BiZelcuPacket.h"
#include "VariantRows.h"

#include "platform/core/LocalTimeZone.h"
#include "platform/core/WallClock.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/WallDateTimeCache.h"
#include "platform/remote/WireCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>

namespace {

// Set by main from --rows before anything is built; a later change would not reach the packet that
// encodedPacket() keeps.
int g_rows = 100000;

// Builds and encodes on the first call and keeps only the bytes. The decoding benchmarks call it
// ahead of their timed loops, so they share one input and none of them times its making.
const QByteArray& encodedPacket()
{
    static const QByteArray bytes = WireCodec::encodePacket(makeBiZelcuPacket(g_rows));
    return bytes;
}

// Touches every value of the store through its typed getters.
qint64 readRowStore(const RowStore& s)
{
    // Goes column by column, because the storage kind belongs to the column and so is asked once
    // for all its rows.
    qint64 sum = 0;
    double dsum = 0;
    const int cols = s.columnCount();
    for (int c = 0; c < cols; ++c) {
        const RowStore::Storage storage = s.storage(c);
        for (int r = 0; r < s.rowCount(); ++r) {
            if (s.isNull(r, c))
                continue;
            switch (storage) {
            case RowStore::Storage::Int:
            // Date-times are added as their raw stored integers, with no QDateTime made.
            case RowStore::Storage::Wall:
                sum += s.intAt(r, c);
                break;
            case RowStore::Storage::Double:
                dsum += s.doubleAt(r, c);
                break;
            case RowStore::Storage::Text: {
                const QStringView v = s.textViewAt(r, c);
                // Looking at the first character makes the pass touch the text itself and not just
                // its length.
                sum += v.size() + (v.isEmpty() ? 0 : v.front().unicode());
                break;
            }
            case RowStore::Storage::Bytes:
                sum += s.bytesAt(r, c).size();
                break;
            }
        }
    }
    return sum + qint64(dsum);
}

// Touches every value through the dataset's cursor and typed field getters, as module
// code reads records.
qint64 readDataSet(TClientDataSet& ds)
{
    // Goes record by record: the field objects stay the same while the cursor moves, and their
    // getters answer for the current record. The cursor is left at the end.
    qint64 sum = 0;
    double dsum = 0;
    const QVector<TField*> fields = ds.fields();
    for (ds.first(); !ds.eof(); ds.next()) {
        for (TField* f : fields) {
            if (f->isNull())
                continue;
            switch (f->dataType()) {
            case FieldType::Smallint:
            case FieldType::Integer:
            case FieldType::Largeint:
                sum += f->asLargeInt();
                break;
            case FieldType::Boolean:
                sum += f->asBoolean();
                break;
            case FieldType::Float:
            case FieldType::Currency:
                dsum += f->asFloat();
                break;
            case FieldType::Date:
            case FieldType::Time:
            case FieldType::DateTime:
                // Here a stored stamp is converted to a QDateTime, a cost the row store pass does
                // not have. It adds a day number where that pass adds milliseconds, so the
                // checksums of the two are not comparable.
                sum += f->asDateTime().date().toJulianDay();
                break;
            case FieldType::Blob:
                sum += f->asBytes().size();
                break;
            default: {
                const QString v = f->asString();
                sum += v.size() + (v.isEmpty() ? 0 : v.front().unicode());
                break;
            }
            }
        }
    }
    return sum + qint64(dsum);
}

// The packet is built once outside the timed loop, so the time is that of encoding and of freeing
// the output.
void BM_EncodePacket(benchmark::State& state)
{
    const DataPacket packet = makeBiZelcuPacket(g_rows);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = WireCodec::encodePacket(packet);
        bytes = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    // Each iteration encodes the same packet, so the size of the last output stands for all of
    // them.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["packet_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_EncodePacket)->Unit(benchmark::kMillisecond);

// The packet is destroyed at the end of each iteration, so the figure includes freeing the rows as
// well as decoding them.
void BM_DecodePacketRowStore(benchmark::State& state)
{
    const QByteArray& bytes = encodedPacket();
    for (auto _ : state) {
        DataPacket p = WireCodec::decodePacket(bytes);
        benchmark::DoNotOptimize(p.rows.rowCount());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodePacketRowStore)->Unit(benchmark::kMillisecond);

void BM_DecodeAndReadRowStore(benchmark::State& state)
{
    const QByteArray& bytes = encodedPacket();
    for (auto _ : state) {
        DataPacket p = WireCodec::decodePacket(bytes);
        benchmark::DoNotOptimize(readRowStore(p.rows));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeAndReadRowStore)->Unit(benchmark::kMillisecond);

// A fresh dataset per iteration, so its set-up, loading and teardown count along with decoding and
// reading. Set against the row store benchmark, it shows what the dataset layer adds.
void BM_DecodeAndReadDataSet(benchmark::State& state)
{
    const QByteArray& bytes = encodedPacket();
    for (auto _ : state) {
        TClientDataSet ds;
        ds.loadPacket(WireCodec::decodePacket(bytes));
        benchmark::DoNotOptimize(readDataSet(ds));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeAndReadDataSet)->Unit(benchmark::kMillisecond);

// Decodes the very bytes the other paths get, so the times can be compared directly.
void BM_DecodeAndReadBaseline(benchmark::State& state)
{
    const QByteArray& bytes = encodedPacket();
    for (auto _ : state) {
        VariantRows rows = decodeVariantRows(bytes);
        benchmark::DoNotOptimize(readVariantRows(rows));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeAndReadBaseline)->Unit(benchmark::kMillisecond);

// Stored date-times turned into QDateTimes as the dataset reads them, a different value each
// time (two stamps an hour over 23 years), by one thread or several at once; the anchor is the
// plain local-time conversion through the C library, per value.
constexpr int kDateTimes = 400000;
// Half an hour plus 1.001 seconds, so minutes, seconds and milliseconds drift from one stamp to
// the next. 400000 steps of 1801001 ms come to about 8338 days, close to 23 years. Being 64-bit,
// it also makes i * kDateTimeStep a 64-bit product, which an int could not hold.
constexpr qint64 kDateTimeStep = 1800000 + 1001;

qint64 firstStamp() { return wallclock::fromDateTime(QDate(2003, 1, 1), QTime(7, 0)); }

// With several threads, each one runs through the same stamps from the same start. The minutes are
// summed so that the conversions have a result that is used.
void BM_ReadDateTimes(benchmark::State& state)
{
    const qint64 first = firstStamp();
    for (auto _ : state) {
        qint64 sum = 0;
        for (int i = 0; i < kDateTimes; ++i)
            sum += WallDateTimeCache::toDateTime(first + i * kDateTimeStep).time().minute();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDateTimes);
}
// Measured by the clock on the wall, so the threaded runs show whether conversions really go on
// side by side.
BENCHMARK(BM_ReadDateTimes)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The loop and stamps match BM_ReadDateTimes; only the conversion called differs, so the gap
// between the two is the gap between the conversions.
void BM_ReadDateTimesAnchor(benchmark::State& state)
{
    const qint64 first = firstStamp();
    for (auto _ : state) {
        qint64 sum = 0;
        for (int i = 0; i < kDateTimes; ++i)
            sum += wallclock::toDateTime(first + i * kDateTimeStep).time().minute();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDateTimes);
}
BENCHMARK(BM_ReadDateTimesAnchor)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// Finds a line such as "VmRSS:   123456 kB" and returns 123456. The colon is part of the prefix,
// so a key matches only as a whole name. Gives -1 when the file cannot be opened or has no such
// line.
qint64 statusKib(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Writing 5 sets the kernel's peak back to the current resident size. QFile buffers the byte and
// passes it on when f is destroyed at the return, so the peak is reset before the caller goes on.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Runs one path once and prints its figures. The order matters: build and encode, hand freed
// memory back, reset the peak, note the resident size, and only then start the clock.
int runMode(const std::string& mode)
{
    QByteArray bytes = WireCodec::encodePacket(makeBiZelcuPacket(g_rows));
    // The packet was a temporary and is gone by now, but the allocator may still hold its pages.
    // Returning them first keeps them out of the new peak's starting point.
    malloc_trim(0);
    const bool peakReset = resetPeak();
    const qint64 rssBefore = statusKib("VmRSS");

    QElapsedTimer timer;
    timer.start();
    qint64 checksum = 0;
    qint64 held = -1;
    if (mode == "dataset") {
        TClientDataSet ds;
        ds.loadPacket(WireCodec::decodePacket(bytes));
        checksum = readDataSet(ds);
        held = ds.rowStore().memoryUsage();
        // Taken before printing and before ds is destroyed, so teardown is not timed. The peak is
        // likewise read while the rows are still held.
        const qint64 ns = timer.nsecsElapsed();
        std::printf("mode=%s rows=%d packet_bytes=%lld decode_read_ms=%.1f rss_before_mib=%.1f peak_rss_mib=%.1f "
                    "store_mib=%.1f peak_reset=%d checksum=%lld\n",
                    mode.c_str(), g_rows, qlonglong(bytes.size()), ns / 1e6, rssBefore / 1024.0,
                    statusKib("VmHWM") / 1024.0, held / 1048576.0, int(peakReset), qlonglong(checksum));
        return 0;
    }
    if (mode == "rowstore") {
        DataPacket p = WireCodec::decodePacket(bytes);
        checksum = readRowStore(p.rows);
        held = p.rows.memoryUsage();
        const qint64 ns = timer.nsecsElapsed();
        std::printf("mode=%s rows=%d packet_bytes=%lld decode_read_ms=%.1f rss_before_mib=%.1f peak_rss_mib=%.1f "
                    "store_mib=%.1f peak_reset=%d checksum=%lld\n",
                    mode.c_str(), g_rows, qlonglong(bytes.size()), ns / 1e6, rssBefore / 1024.0,
                    statusKib("VmHWM") / 1024.0, held / 1048576.0, int(peakReset), qlonglong(checksum));
        return 0;
    }
    // There is no row store to ask for its size here, so the line prints -1 for it.
    if (mode == "baseline") {
        VariantRows rows = decodeVariantRows(bytes);
        checksum = readVariantRows(rows);
        const qint64 ns = timer.nsecsElapsed();
        std::printf("mode=%s rows=%d packet_bytes=%lld decode_read_ms=%.1f rss_before_mib=%.1f peak_rss_mib=%.1f "
                    "store_mib=-1 peak_reset=%d checksum=%lld\n",
                    mode.c_str(), g_rows, qlonglong(bytes.size()), ns / 1e6, rssBefore / 1024.0,
                    statusKib("VmHWM") / 1024.0, int(peakReset), qlonglong(checksum));
        return 0;
    }
    // Reached only after the packet was built, so a misspelt mode still costs that time before it
    // exits with 2.
    std::fprintf(stderr, "unknown mode '%s' (dataset, rowstore, baseline)\n", mode.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode;
    int out = 1;
    // Takes out this program's own options and moves the rest down, so the benchmark library does
    // not reject them. With "--rows=500 --benchmark_filter=X", the filter ends up in argv[1] and
    // argc becomes 2. A row count that is not a number reads as 0 and is raised to 1.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--mode=", 7) == 0)
            mode = argv[i] + 7;
        else if (std::strncmp(argv[i], "--rows=", 7) == 0)
            g_rows = std::max(1, std::atoi(argv[i] + 7));
        else
            argv[out++] = argv[i];
    }
    argc = out;
    // As the programs do at start-up, so local-time reads do not re-read the zone file.
    localtimezone::pin();
    QCoreApplication app(argc, argv);
    // An empty "--mode=" counts as no mode and runs the benchmarks.
    if (!mode.empty())
        return runMode(mode);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

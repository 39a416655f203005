// Upload and download of a 50 MiB file through tarvel-docstore (a child process on a free
// loopback port, as a site runs it) with the client the attachment manager uses, beside
// the anchor: the same file read and written on the same disk.
#include "docservice/TMTOMDBStoreNativeObject.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

// Must equal what the fixture writes, 50 blocks of 1 MiB: the download compares against it and the
// throughput figures are worked out from it.
constexpr qint64 kSize = qint64(50) * 1024 * 1024;

// State shared by the benchmarks: the source file, the running server and the guid that the upload
// leaves for the download. The directory is declared first and so destroyed last, after the
// process that keeps its files in it.
struct Fixture {
    QTemporaryDir dir;
    QProcess docstore;
    QString url;
    QString source;
    QString guid;
    int radCont = 0;
    quint32 adjCont = 0;

    Fixture()
    {
        source = dir.filePath(QStringLiteral("big.bin"));
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the source file");
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        // A linear congruential generator with a fixed start, wrapping at 32 bits, gives the same
        // bytes on each run. The top byte is used because the low bits of such a generator repeat
        // after short periods.
        quint32 x = 7;
        for (int i = 0; i < 50; ++i) {
            for (char& c : block) {
                x = x * 1664525u + 1013904223u;
                c = char(x >> 24);
            }
            f.write(block);
        }
        // Flushes the last block, so the whole file can be read from its path.
        f.close();
        // Port 0 lets the system choose a free port; the real address is then read from the
        // server's output.
        docstore.start(QStringLiteral(TARVEL_DOCSTORE_BIN),
                       {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--root"), dir.filePath(QStringLiteral("root"))});
        QByteArray out;
        const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
        // Up to 100 waits of 100 ms, about ten seconds, ending as soon as the address is known.
        for (int i = 0; i < 100 && url.isEmpty(); ++i) {
            docstore.waitForReadyRead(100);
            out += docstore.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch())
                url = m.captured(1);
        }
        // When the constructor throws, ~Fixture does not run; the child is then ended by
        // QProcess's own destructor, which kills it.
        if (url.isEmpty())
            throw std::runtime_error("tarvel-docstore did not come up");
    }
    ~Fixture()
    {
        // Asks the server to stop and gives it up to ten seconds, so that it is normally gone
        // before its directory is removed.
        docstore.terminate();
        docstore.waitForFinished(10000);
    }
};

// Created on first use. Each benchmark calls it before its loop, so making the file and starting
// the server are not timed.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Reads the whole file into memory and writes it in one go. Nothing forces the data to the device,
// so the page cache takes part in the figure.
void BM_DiskCopyAnchor(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString target = f.dir.filePath(QStringLiteral("copy.bin"));
    for (auto _ : state) {
        QFile::remove(target);
        QFile in(f.source), out(target);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        const QByteArray all = in.readAll();
        out.write(all);
        out.close();
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Upload50MiB(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        TMTOMDBStoreNativeObject s(f.url);
        // The guid is empty on the first upload; later ones pass on the guid the previous upload
        // returned.
        s.KeyAtachInfo = {4, QStringLiteral("BI_ZELCU"), QStringLiteral("KBiZelcu"), {}, QStringLiteral("big.bin"), 1, f.guid};
        const T_SALIDA a = s.LoadFileOnNativeStorageFromFile(f.source);
        // DESCRIPCION_SALIDA has two uses: the error text when the code is not 0, the stored
        // file's guid when it is.
        if (a.CODIGO_SALIDA != 0) {
            state.SkipWithError(qPrintable(a.DESCRIPCION_SALIDA));
            return;
        }
        f.guid = a.DESCRIPCION_SALIDA;
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

// Needs the guid of an upload made earlier in the same process; with the upload filtered out it
// reports an error instead of a time. The attachment list is fetched once before the loop, so only
// the download itself is timed.
void BM_Download50MiB(benchmark::State& state)
{
    Fixture& f = fixture();
    TMTOMDBStoreNativeObject s(f.url);
    if (f.guid.isEmpty()) {
        state.SkipWithError("no upload ran before");
        return;
    }
    s.KeyHeaderAtachment = {4, f.guid};
    const QList<TAttachmentInfo> files = TMTOMDBStoreNativeObject::ParseAttachmentList(s.ViewListOfAttachments().DESCRIPCION_SALIDA);
    if (files.isEmpty()) {
        state.SkipWithError("the uploaded file is not listed");
        return;
    }
    for (auto _ : state) {
        TMTOMDBStoreNativeObject get(f.url);
        get.KeyDetailAtachment = {4, files.last().RAD_CONT, quint32(files.last().ADJ_CONT)};
        const QByteArray bytes = get.GetFileFromNativeStorage();
        // Only the size is checked, not the content; on a mismatch the client's own message
        // becomes the benchmark's error.
        if (bytes.size() != kSize) {
            state.SkipWithError(qPrintable(get.Salida.DESCRIPCION_SALIDA));
            return;
        }
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

// Registration order is run order, so the upload has to stand before the download. Real time is
// used because much of the work is done in the server process, which this process's CPU time would
// leave out.
BENCHMARK(BM_DiskCopyAnchor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Upload50MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Download50MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A 50 MiB file through every storage: the database (company 1), the company folder
// (company 2), the FTP server (company 3) and the document service (company 1 pointed at a
// tarvel-docstore), added and downloaded with the manager's buttons and compared byte for
// byte. Where the storage moves the file as it reads it (folder, FTP, the document service
// both ways) this process's peak memory stays far below the file's size.
#include "AttachmentsFixture.h"
#include "FtpTestServer.h"

#include "support/DocStoreProcess.h"
#include "attachments/TAdjButton.h"
#include "attachments/TFrmAdjuntar.h"
#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/UiErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// 52,428,800 bytes, written below as 50 blocks of 1 MiB.
constexpr qint64 kSize = 50LL * 1024 * 1024;

// A file of kSize bytes that no two blocks repeat, written a block at a time.
QString writeLargeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // Needs no initial content: the inner loop fills each 4-byte word, and the block size is a
    // multiple of 4.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0, n = 0; done < kSize; done += block.size(), ++n) {
        for (int i = 0; i < block.size(); i += 4) {
            // Mixes the block number with the position in the block, so a block that is lost,
            // repeated or out of place changes the digest. The casts keep the low 32 bits; in
            // block 0 the word at byte 4 is 4 * 40503 = 162012.
            const quint32 v = quint32(n * 2654435761u) ^ quint32(i * 40503u);
            memcpy(block.data() + i, &v, 4);
        }
        if (f.write(block) != block.size())
            return {};
    }
    return path;
}

// The hash reads from the device piece by piece, so checking a file does not load it whole. *size
// is left alone when the file cannot be opened, which is why callers start it at 0.
QByteArray digestOf(const QString& path, qint64* size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    *size = f.size();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// On Linux this sets the process's peak resident size back to its current size. Without it, the
// peak would still include earlier work such as the previous case.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The kernel gives the figure in kB, so "65536 kB" becomes 64. Returns -1 when the line cannot be
// read.
qint64 peakMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

// Resident memory at this moment, the base that the peaks are measured from.
qint64 currentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

// One storage to try. The company picks it, except that service also points that company at the
// document service; the two stream flags say in which direction peak memory is limited.
struct Case {
    const char* name;
    int company;
    bool service;
    bool streamsUp;
    bool streamsDown;
};

} // namespace

class AttachmentLargeFile : public AttachmentsFixture {};

TEST_P(AttachmentLargeFile, FiftyMiBGoUpAndComeBackIntactInEveryStorage)
{
    const QString source = writeLargeFile(QDir(folder()).filePath(QStringLiteral("video curso.mp4")));
    ASSERT_FALSE(source.isEmpty());
    qint64 sourceSize = 0;
    const QByteArray digest = digestOf(source, &sourceSize);
    ASSERT_EQ(sourceSize, kSize);
    const std::unique_ptr<FtpTestServer> ftp = startFtp();
    ASSERT_TRUE(ftp->running());
    QDir().mkpath(companyTwoFolder());
    execDirect(QStringLiteral("UPDATE GN_PAZOL SET PES_ARCH = 0"));
    valueDirect(QStringLiteral("SELECT COUNT(*) FROM GN_RADJU"));
    DocStoreProcess docstore({false, docStoreSuiteArguments()});
    ASSERT_TRUE(docstore.start()) << docstore.lastError().toStdString();

    // The order matters: company 1 runs first without a GN_WEBSE row, so its file goes to the
    // database, and again at the end with the row, so it goes to the service.
    const Case cases[] = {
        {"database", 1, false, false, false},
        {"directory", 2, false, true, true},
        {"FTP", 3, false, true, true},
        {"document service", 1, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.service)
            execDirect(QStringLiteral("INSERT INTO GN_WEBSE (COD_EMPR, TIP_SERV, WES_URLU) VALUES (1, 'M', ?)"), {docstore.url()});
        FixedConnection* c = connect(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), k.company);
        const CourseRecord r = freeRecords(k.company, 1).value(0);
        SClientDataSet* host = hostData(c, k.company, {r.number});
        TAdjButton* adj = button(c, host, k.company);
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        QStringList errors;
        UiErrors::Handler previous = UiErrors::setHandler([&](const Exception& e) { errors << e.message(); });
        // Gives 10, 20, 30 and 11, so the two runs of company 1 write to different files.
        const QString target = QDir(folder()).filePath(QStringLiteral("bajado-%1.mp4").arg(k.company * 10 + int(k.service)));
        dialogs.expectOpenFile(source).expectSaveFile(target);
        // The document service finishes without the message that the other storages show.
        if (!k.service)
            dialogs.expect(MsgButton::Ok);
        qint64 upMiB = -1, downMiB = -1, baseMiB = -1;
        {
            ModalRunner::DriverScope driver([&](QDialog* d) {
                auto* w = qobject_cast<TFrmAdjuntar*>(d);
                EXPECT_EQ(w->documentMode(), k.service);
                // Taken with the window already open, so that building it does not count towards
                // the transfer.
                baseMiB = currentMiB();
                resetPeak();
                clickButton(d, "BtnAdicionar");
                if (k.service)
                    clickButton(d, "BtnAdicionarTipo");
                upMiB = peakMiB() - baseMiB;
                EXPECT_EQ(w->lista()->recordCount(), 1);
                TDBGrid* grid = w->grid();
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
                resetPeak();
                clickButton(d, "BtnDescargar");
                // Uses the same base as the upload, so memory that the upload did not give back
                // counts here too.
                downMiB = peakMiB() - baseMiB;
                return int(QDialog::Accepted);
            });
            QTest::mouseClick(adj, Qt::LeftButton);
        }
        // The list of errors belongs to this pass, so the handler that refers to it is taken out
        // before the pass ends.
        UiErrors::setHandler(previous);
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(dialogs.problems(), QString());
        qint64 size = 0;
        EXPECT_EQ(digestOf(target, &size), digest);
        EXPECT_EQ(size, kSize);
        EXPECT_EQ(adj->glyphName(), "ADJB");
        // Far below the 50 MiB of the file where it is moved as it is read.
        if (k.streamsUp) {
            // Holding the whole file in memory would add about 50 MiB and fail. The database case
            // has no limit in either direction.
            EXPECT_LT(upMiB, 16) << "upload peak above the window's own";
        }
        if (k.streamsDown) {
            EXPECT_LT(downMiB, 16) << "download peak above the window's own";
        }
        // Each copy takes another 50 MiB of disk, so it goes before the next case.
        QFile::remove(target);
        // Puts company 1 back on the database; a case added after this one would otherwise still
        // use the service.
        if (k.service)
            execDirect(QStringLiteral("DELETE FROM GN_WEBSE WHERE COD_EMPR = 1"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AttachmentLargeFile, ::testing::ValuesIn(engines()), engineName);

/*
 * Checks how installed libraries are found, versioned and dated, from the name stored inside an
 * ELF file up to the modal dialog that lists the result. A shared fixture builds a temporary
 * folder tree and a made-up process maps file, points a scanner at both, and the tests either scan
 * directly or assign that scanner into the dialog. Dialog checks sit in a driver callback, which
 * has to be in place before the dialog is run. Expected rows depend on the fixture's file names,
 * dates and folder order together, so one change there can shift several tests.
 */
#include "QtPrinters.h"
#include "support/TempDir.h"

#include "dialogs/ElfSoname.h"
#include "dialogs/LinkedLibraryScanner.h"
#include "dialogs/TDlgDependInfo.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ModalRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

QString probeFile()
{
    // canonicalFilePath() resolves links and gives an empty string when the file does not exist,
    // which then makes the later open or copy fail.
    return QFileInfo(QStringLiteral(SONAME_PROBE)).canonicalFilePath();
}

// Writes a file with a modification time, and makes its folder.
void writeFile(const QString& path, const QByteArray& content, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT leaves this helper but not its caller, so the caller runs on with the test
    // already marked as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
    f.close();
    // Closing first puts the content on disk, so no later flush can move the time again. ReadWrite
    // matters here: WriteOnly alone would truncate what was just written.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

QDateTime at(int day, int hour)
{
    // Local time without milliseconds: at(3, 9) is 3 March 2023, 09:20:30.
    return QDateTime(QDate(2023, 3, day), QTime(hour, 20, 30));
}

// A workstation: two library folders, one library loaded from a third one.
class Workstation : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString lib = dir.file(QStringLiteral("lib"));
        const QString module = dir.file(QStringLiteral("module"));
        const QString loaded = dir.file(QStringLiteral("loaded"));
        // Both folders hold this name. The module folder is searched first, so its copy wins
        // although the one in lib is newer.
        writeFile(module + "/libKBiZelcu.so", "not an elf", at(1, 8));
        writeFile(lib + "/libKBiZelcu.so", "an older copy", at(2, 8));
        // Lower case on disk, yet expected under the package name libHwParams.so, so matching has
        // to ignore case.
        writeFile(lib + "/libhwparams.so.2.5.1", "x", at(3, 9));
        writeFile(lib + "/libHwError.so", "x", at(4, 10));
        writeFile(lib + "/libHwNota.so.3.1.4", "x", at(5, 11));
        ASSERT_TRUE(QFile::link(lib + "/libHwNota.so.3.1.4", lib + "/libHwNota.so"));
        // 1.10 beats 1.9 only if the parts compare as numbers. The plain .1 file has the latest
        // date of the three, so picking by date would fail too.
        writeFile(lib + "/libHwCorreo.so.1.9", "x", at(6, 12));
        writeFile(lib + "/libHwCorreo.so.1.10", "x", at(7, 12));
        writeFile(lib + "/libHwCorreo.so.1", "x", at(8, 12));
        // Neither "bak" nor "old.1" is numeric throughout, so these two files must not bring the
        // package into the list.
        writeFile(lib + "/libHwManRepo.so.bak", "x", at(9, 12));
        writeFile(lib + "/libHwManRepo.so.old.1", "x", at(9, 12));
        writeFile(lib + "/libHwrGrafica.so", "x", at(10, 13));
        writeFile(loaded + "/libHwrGrafica.so.4.0", "x", at(11, 14));
        // QFile::copy() refuses to overwrite, so a file already there has to go first; having
        // nothing to remove is fine.
        QFile::remove(lib + "/libhwsrlocal.so");
        ASSERT_TRUE(QFile::copy(probeFile(), lib + "/libhwsrlocal.so"));
        QFile f(lib + "/libhwsrlocal.so");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(at(12, 15), QFileDevice::FileModificationTime));

        maps = dir.file(QStringLiteral("maps"));
        QFile m(maps);
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        // One arg() call fills each %1. Of the mapped libraries just libHwrGrafica.so.4.0 exists
        // on disk; the deleted entry and libHwCorreo.so.5 must be passed over, so those packages
        // are reported from lib. The double mapping of one file must still give a single row.
        m.write(QStringLiteral("7f00-7f10 r--p 00000000 08:01 1234   %1/libHwrGrafica.so.4.0\n"
                               "7f10-7f20 r-xp 00001000 08:01 1234   %1/libHwrGrafica.so.4.0\n"
                               "7f20-7f30 r--p 00000000 08:01 99     %1/libHwParams.so.9 (deleted)\n"
                               "7f30-7f40 r--p 00000000 08:01 98     %1/libHwCorreo.so.5\n"
                               "7ffc-7ffd rw-p 00000000 00:00 0      [stack]\n")
                    .arg(loaded)
                    .toLocal8Bit());
        m.close();

        scanner.setFolders({module, lib});
        scanner.setMapsFile(maps);
    }

    TempDir dir;
    QString maps;
    LinkedLibraryScanner scanner;
};

} // namespace

TEST(ElfSoname, ReadsTheLinkerWrittenName)
{
    TempDir dir;
    const QString probe = probeFile();
    QFile source(probe);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray elf = source.readAll();
    const QDateTime now = QDateTime::currentDateTime();
    writeFile(dir.file("head.so"), elf.left(64), now);
    writeFile(dir.file("half.so"), elf.left(elf.size() / 2), now);
    writeFile(dir.file("text.so"), "INPUT(libc.so.6)", now);
    writeFile(dir.file("empty.so"), QByteArray(), now);

    // Truncated, non-ELF, empty and missing files give an empty name instead of an error, as does
    // the test program, an ELF file that carries no such name.
    const struct {
        QString path;
        const char* soname;
    } cases[] = {
        {probe, "libhwsrlocal.so.7"},
        {QCoreApplication::applicationFilePath(), ""},
        {dir.file("head.so"), ""},
        {dir.file("half.so"), ""},
        {dir.file("text.so"), ""},
        {dir.file("empty.so"), ""},
        {dir.file("missing.so"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ElfSoname::read(c.path), QString::fromUtf8(c.soname));
    }
}

TEST(LinkedLibraryScanner, VersionFromTheFileName)
{
    // A suffix counts only if it follows the full library name and a dot, and each part is a
    // number: "1.x" gives nothing at all, not "1".
    const struct {
        const char* file;
        const char* version;
    } cases[] = {
        {"libHwError.so.1.2.3", "1.2.3"},
        {"LIBHWERROR.SO.4", "4"},
        {"libHwError.so", ""},
        {"libHwError.so.", ""},
        {"libHwError.so.bak", ""},
        {"libHwError.so.1.x", ""},
        {"libHwErrorX.so.1", ""},
        {"libHwError.so1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(LinkedLibraryScanner::versionSuffix(QString::fromUtf8(c.file), QStringLiteral("libHwError.so")),
                  QString::fromUtf8(c.version));
    }
}

TEST_F(Workstation, FindsEachPackageWithFolderVersionAndDate)
{
    const QString lib = QDir::toNativeSeparators(dir.file("lib"));
    // Rows stand in the order scan() returns them. The version comes from the file name, from the
    // ELF name as in libhwsrlocal.so.7, or is "-" when neither has one.
    const struct {
        const char* name;
        QString folder;
        const char* version;
        QDateTime modified;
        bool loaded;
    } expected[] = {
        {"libKBiZelcu.so", QDir::toNativeSeparators(dir.file("module")), "-", at(1, 8), false},
        {"libHwParams.so", lib, "2.5.1", at(3, 9), false},
        {"libHwError.so", lib, "-", at(4, 10), false},
        {"libHwrGrafica.so", QDir::toNativeSeparators(dir.file("loaded")), "4.0", at(11, 14), true},
        {"libHwCorreo.so", lib, "1.10", at(7, 12), false},
        {"libHwNota.so", lib, "3.1.4", at(5, 11), false},
        {"libhwsrlocal.so", lib, "7", at(12, 15), false},
    };
    const QList<LinkedLibrary> found = scanner.scan();
    // Stops here on a wrong count, because the loop indexes expected by the position in found.
    ASSERT_EQ(found.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < found.size(); ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(found[i].name, QString::fromUtf8(e.name));
        EXPECT_EQ(found[i].folder, e.folder);
        EXPECT_EQ(found[i].version, QString::fromUtf8(e.version));
        EXPECT_EQ(found[i].modified, e.modified);
        EXPECT_EQ(found[i].loaded, e.loaded);
    }
}

TEST_F(Workstation, WithoutAnyPackageTheListIsEmpty)
{
    TempDir empty;
    // Replaces the fixture's folders; a folder or maps file that does not exist counts as empty.
    scanner.setFolders({empty.path(), empty.file("missing")});
    scanner.setMapsFile(empty.file("no-maps"));
    EXPECT_TRUE(scanner.scan().isEmpty());
}

TEST(LinkedLibraryScanner, LibrariesLoadedInThisProcess)
{
    LinkedLibraryScanner scanner;
    // With no folders to search and the maps file left at its default, a hit can come only from
    // the libraries mapped into the running test.
    scanner.setFolders({});
    scanner.setPackages({QStringLiteral("libQt6Widgets.so")});
    const QList<LinkedLibrary> found = scanner.scan();
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].loaded);
    EXPECT_TRUE(found[0].version.startsWith(QString::number(QT_VERSION_MAJOR) + QLatin1Char('.')))
        << found[0].version.toStdString();
    EXPECT_TRUE(QFileInfo::exists(found[0].folder));
}

TEST_F(Workstation, DialogListsTheLibrariesAndSortsByDate)
{
    TDlgDependInfo dlg;
    dlg.scanner() = scanner;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Librerías Vinculadas"));
        auto* grid = d->findChild<QTableView*>(QStringLiteral("DbgLibrerias"));
        // ASSERT_NE cannot be used here, since it returns void and this lambda returns int; hence
        // the separate null check.
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return int(QDialog::Rejected);
        QAbstractItemModel* model = grid->model();
        const QStringList titles{QStringLiteral("Nombre"), QStringLiteral("Ruta"), QStringLiteral("Versión"),
                                 QStringLiteral("Fecha")};
        for (int c = 0; c < titles.size(); ++c) {
            EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
            EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::UserRole).toString(), TDlgDependInfo::fieldNames()[c]);
        }
        EXPECT_EQ(model->rowCount(), 7);
        EXPECT_EQ(grid->currentIndex().row(), 0);
        EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("libKBiZelcu.so"));
        EXPECT_EQ(model->index(6, 0).data().toString(), QStringLiteral("libhwsrlocal.so"));
        EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral("2.5.1"));
        EXPECT_EQ(model->index(1, 3).data().toString(), FormatSettings::current().formatDateTime(at(3, 9)));

        // Dates sort as dates: day 11 comes after day 3..8 although "11/03" < "3/..." as text.
        grid->sortByColumn(3, Qt::DescendingOrder);
        // Newest first gives days 12, 11, 7, 5, 4, 3, 1, so the first row of the unsorted list
        // ends up last.
        EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("libhwsrlocal.so"));
        EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("libHwrGrafica.so"));
        EXPECT_EQ(model->index(6, 0).data().toString(), QStringLiteral("libKBiZelcu.so"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(ModalRunner::run(&dlg), QDialog::Accepted);
}

TEST_F(Workstation, ShowingAgainListsWhatIsThereNow)
{
    TDlgDependInfo dlg;
    dlg.scanner() = scanner;
    // Starts at a value no row count can have, so a driver that is never called shows up as a
    // failure.
    int rows = -1;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        rows = d->findChild<QTableView*>()->model()->rowCount();
        return int(QDialog::Accepted);
    });
    ModalRunner::run(&dlg);
    EXPECT_EQ(rows, 7);
    // This was the package's single copy, so a fresh scan on the second run drops the count from 7
    // to 6.
    ASSERT_TRUE(QFile::remove(dir.file("lib/libHwError.so")));
    ModalRunner::run(&dlg);
    EXPECT_EQ(rows, 6);
}

/*
 * Checks how a Windows library name is turned into a shared object name, found on disk and asked
 * for functions. The module folder is a setting shared by the process, so a guard object changes
 * it for one test. The loader looks there first and then on the standard library path. A probe
 * library serves the successful cases, and an empty folder the fallback and the failures.
 */
#include "platform/core/LibraryLoader.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kProbeDir = QStringLiteral(TARVEL_TEST_PROBE_DIR);

// Points the module folder somewhere for one test.
class ModuleFolder {
public:
    // The old folder is read before the new one is set, so the destructor can put it back even
    // when an ASSERT leaves the test early.
    explicit ModuleFolder(const QString& folder) : m_previous(LibraryLoader::moduleFolder())
    {
        LibraryLoader::setModuleFolder(folder);
    }
    ~ModuleFolder() { LibraryLoader::setModuleFolder(m_previous); }

private:
    QString m_previous;
};

TEST(LibraryLoader, SuiteNamesBecomeSharedObjectNames)
{
    // A folder path and the .dll ending in either case are dropped, while the name itself keeps
    // its case.
    const struct {
        const char* suite;
        const char* file;
    } cases[] = {
        {"HwError.dll", "libHwError.so"},
        {"hwsrlocal.DLL", "libhwsrlocal.so"},
        {"C:\\Windows\\System32\\HwParams.dll", "libHwParams.so"},
        {"HwNota", "libHwNota.so"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryLoader::fileName(c.suite), c.file) << c.suite;
}

TEST(LibraryLoader, DefaultModuleFolderIsTheFolderOfTheRunningBinary)
{
    // An empty name selects the default folder. The braces matter: with parentheses the line would
    // declare a function.
    ModuleFolder reset{QString()};
    EXPECT_EQ(QFileInfo(LibraryLoader::moduleFolder()).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
}

TEST(LibraryLoader, FindsTheLibraryBesideTheModuleWithoutRegardToCase)
{
    ModuleFolder folder(kProbeDir);
    for (const char* name : {"HwProbe.dll", "HWPROBE.DLL", "hwprobe"}) {
        LibraryLoader lib(QString::fromLatin1(name));
        auto answer = lib.function<int (*)()>("HwProbeAnswer");
        // The pointer is called next, so a null has to end the test here.
        ASSERT_NE(answer, nullptr) << name << ": " << lib.errorString().toStdString();
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(QFileInfo(lib.loadedFileName()).canonicalFilePath(), QFileInfo(kProbeDir + "/libHwProbe.so").canonicalFilePath());
        EXPECT_TRUE(lib.errorString().isEmpty());
    }
}

TEST(LibraryLoader, FallsBackToTheStandardLibraryPath)
{
    TempDir empty;
    ModuleFolder folder(empty.path());
    // The Qt core library is on the standard path of every machine that builds this.
    LibraryLoader lib(QStringLiteral("Qt6Core.dll"));
    // Both calls must name the same Qt version, the one this test is linked with.
    auto version = lib.function<const char* (*)()>("qVersion");
    ASSERT_NE(version, nullptr) << lib.errorString().toStdString();
    EXPECT_STREQ(version(), qVersion());
    EXPECT_FALSE(lib.loadedFileName().startsWith(empty.path()));
}

TEST(LibraryLoader, SaysWhatIsMissing)
{
    TempDir empty;
    ModuleFolder folder(empty.path());
    LibraryLoader missing(QStringLiteral("HwNoExiste.dll"));
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(missing.resolve("PGnMostrarError"), nullptr);
    const QString text = missing.errorString();
    // Only the start is compared, because the rest of the text depends on the system's own loader.
    EXPECT_TRUE(text.startsWith("Cannot load HwNoExiste.dll (libHwNoExiste.so not found in " + empty.path() + "; not on the library path: "))
        << text.toStdString();

    // Guards are undone in reverse order: this one gives back the empty folder, then the first one
    // restores the folder before it.
    ModuleFolder probe(kProbeDir);
    LibraryLoader lib(QStringLiteral("HwProbe.dll"));
    // A missing function does not unload the library, and the error names the function instead of
    // the search places.
    EXPECT_EQ(lib.resolve("PGnMostrarError"), nullptr);
    EXPECT_TRUE(lib.isLoaded());
    EXPECT_TRUE(lib.errorString().startsWith("HwProbe.dll ("));
    EXPECT_TRUE(lib.errorString().endsWith(") has no function PGnMostrarError")) << lib.errorString().toStdString();
}

} // namespace

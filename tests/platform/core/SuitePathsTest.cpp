/*
 * Checks how SuitePaths turns Windows-style suite paths into paths of the local tree. The fixture
 * builds a small tree in a temporary folder and makes it the suite home, so that tables of inputs
 * can be compared with patterns whose placeholders are filled in at run time. Paths that climb
 * above the folder they are mapped to must raise EInOutError. The last test does without the
 * fixture: it unsets the home variable to see the default, and puts the environment back before it
 * checks anything.
 */
#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class SuitePathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected paths lie under this folder, so it has to be the suite home before a test
        // body maps its first path.
        home.useAsTarvelHome();
        touch("version/Textos.ini");
        touch("Consultas/TFrmBiZelcu/SQL001.kqb");
        // On a case-sensitive file system these are two folders. "data" then matches the second
        // exactly, while "DATA" matches neither and takes Data, which sorts first because 'D'
        // comes before 'd'.
        QDir(home.path()).mkpath("Data");
        QDir(home.path()).mkpath("data");
    }

    // Creates an empty file. A failed ASSERT_TRUE leaves only this helper, so SetUp would still
    // carry on with its next line.
    void touch(const QString& relative)
    {
        const QString path = home.file(relative);
        // Opening a file for writing does not create missing folders, so they are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // {home}, {desktop}, {profile} and {temp} stand for the mapped folders.
    QString expand(QString pattern) const
    {
        pattern.replace("{home}", home.path());
        pattern.replace("{desktop}", SuitePaths::desktop());
        pattern.replace("{profile}", QDir::homePath());
        pattern.replace("{temp}", QDir::tempPath());
        return pattern;
    }

    // Each test runs on a new fixture object, so files made by one test are not seen by the next.
    TempDir home;
};

TEST_F(SuitePathsTest, MapsSuitePathsToTheLocalTree)
{
    // Parts that exist take their spelling from the disk and the others keep the one given: in
    // Consultas\TFrmOtra\SQL001.kqb the first part is matched and the rest is kept. A trailing
    // separator survives. Paths on a drive that fit no known folder go under drive_ plus the
    // lower-case letter, so D:\Datos\x.xls ends in drive_d/Datos/x.xls.
    const struct {
        const char* suitePath;
        const char* expected;
    } cases[] = {
        {"C:\\Tarvel\\Version\\Textos.ini", "{home}/version/Textos.ini"},
        {"C:\\TARVEL\\VERSION\\TEXTOS.INI", "{home}/version/Textos.ini"},
        {"c:/tarvel/version/textos.ini", "{home}/version/Textos.ini"},
        {"c:\\Tarvel\\Version\\help.ini", "{home}/version/help.ini"},      // new name kept as written
        {"c:\\Tarvel\\Consultas\\", "{home}/Consultas/"},
        {"c:\\Tarvel\\Consultas\\tfrmbizelcu\\sql001.KQB", "{home}/Consultas/TFrmBiZelcu/SQL001.kqb"},
        {"c:\\Tarvel\\Consultas\\TFrmOtra\\SQL001.kqb", "{home}/Consultas/TFrmOtra/SQL001.kqb"},
        {"C:\\TarveL\\Ayuda", "{home}/Ayuda"},
        {"C:\\Tarvel", "{home}"},
        {"C:\\Tarvel\\", "{home}/"},
        {"c:\\Tarvel\\Version\\..\\consultas", "{home}/Consultas"},
        {"c:\\Tarvel\\.\\Version\\\\Textos.ini", "{home}/version/Textos.ini"},
        {"c:\\Tarvel\\data", "{home}/data"},                                 // exact name first
        {"c:\\Tarvel\\DATA", "{home}/Data"},                                 // else first by name
        {"%USERPROFILE%\\Desktop\\Tarvel Combinacion Word\\", "{desktop}/Tarvel Combinacion Word/"},
        {"%userprofile%\\Escritorio\\CW_Data01_FrmBiZelcu.txt", "{desktop}/CW_Data01_FrmBiZelcu.txt"},
        {"C:\\Users\\ana\\Desktop\\x.txt", "{desktop}/x.txt"},
        {"C:\\Documents and Settings\\ana\\Escritorio", "{desktop}"},
        {"C:\\Users\\ana\\Documents\\x.doc", "{profile}/Documents/x.doc"},
        {"%USERPROFILE%", "{profile}"},
        {"%TEMP%\\a.txt", "{temp}/a.txt"},
        {"%tmp%\\a.txt", "{temp}/a.txt"},
        {"C:\\Windows\\Temp\\b", "{temp}/b"},
        {"C:\\Temp\\b", "{temp}/b"},
        {"C:\\Users\\ana\\AppData\\Local\\Temp\\c", "{temp}/c"},
        {"D:\\Datos\\x.xls", "{home}/drive_d/Datos/x.xls"},
        {"c:\\Otra\\y", "{home}/drive_c/Otra/y"},
        {"/home/ana/x.txt", "/home/ana/x.txt"},                             // already local
        {"relativo\\carpeta\\f.txt", "relativo/carpeta/f.txt"},
        {"%OTRA%\\x", "%OTRA%/x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SuitePaths::toLocal(QString::fromUtf8(c.suitePath)), expand(c.expected)) << c.suitePath;
}

TEST_F(SuitePathsTest, RefusesClimbingOutOfTheTree)
{
    // A ".." is accepted while it stays inside the mapped folder, as Version\..\consultas does in
    // the table above. Here the steps up outnumber the steps down: Consultas\TFrmBiZelcu goes two
    // down, and the three ".." that follow would end above the home.
    const char* cases[] = {
        "c:\\Tarvel\\..\\etc\\passwd",
        "c:\\Tarvel\\Consultas\\..\\..\\x",
        "C:\\Tarvel\\Consultas\\TFrmBiZelcu\\..\\..\\..\\x.kqb",
        "C:\\..\\..\\x",
        "%USERPROFILE%\\..\\otro",
        "%USERPROFILE%\\Desktop\\..\\..\\x",
        "%TEMP%\\..\\x",
        "C:\\Users\\..\\..\\x",
    };
    for (const char* c : cases)
        EXPECT_THROW(SuitePaths::toLocal(QString::fromUtf8(c)), EInOutError) << c;
}

TEST_F(SuitePathsTest, ResolveUnderKeepsNamesInsideTheBase)
{
    EXPECT_EQ(SuitePaths::resolveUnder(home.path(), "consultas\\TFRMBIZELCU\\"), home.path() + "/Consultas/TFrmBiZelcu/");
    // Folder "a" does not exist in the tree, yet "a/.." still cancels out and leaves "b".
    EXPECT_EQ(SuitePaths::resolveUnder(home.path(), "a/../b"), home.path() + "/b");
    EXPECT_THROW(SuitePaths::resolveUnder(home.path() + "/Consultas", "../../x"), EInOutError);
}

TEST(SuitePathsHome, DefaultsToTheDataFolder)
{
    TempDir xdg;
    // qgetenv gives an empty array both for an unset variable and for an empty one, so the flag is
    // needed to restore the right state.
    const QByteArray savedHome = qgetenv("TARVEL_HOME");
    const bool hadHome = qEnvironmentVariableIsSet("TARVEL_HOME");
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qunsetenv("TARVEL_HOME");
    qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
    // Both results are taken while the environment is changed and checked after it is restored.
    // The new folder holds no version directory to match, so "Version" keeps its capital in the
    // result.
    const QString home = SuitePaths::home();
    const QString mapped = SuitePaths::toLocal("C:\\Tarvel\\Version\\Textos.ini");
    // The environment belongs to the whole process; leaving it changed would affect the tests that
    // run afterwards.
    hadHome ? qputenv("TARVEL_HOME", savedHome) : qunsetenv("TARVEL_HOME");
    hadXdg ? qputenv("XDG_DATA_HOME", savedXdg) : qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(home, xdg.path() + "/tarvel");
    EXPECT_EQ(mapped, xdg.path() + "/tarvel/Version/Textos.ini");
}

} // namespace

// The help pages shipped with the program and where they go on a workstation: the folder
// help.ini names (or the one it gets written with), pages brought up to date, a page of the
// workstation's own kept, a folder that cannot be written not stopping the start.
#include "dialogs/SuiteHelp.h"

#include "platform/core/SuitePaths.h"
#include "platform/core/TIniFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a check that
// must tell the two apart has to look for the file itself.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stays void because ASSERT_TRUE returns from the enclosing function; a failed open ends this
// helper only, and the calling test goes on.
void write(const QString& path, const QByteArray& data)
{
    // QFile does not create folders on opening, so the parents have to exist before the open
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Reads the page out of the Qt resources built into the test program, the reference the installed
// copies are compared with.
QByteArray shipped()
{
    return contents(QStringLiteral(":/help/KBiZelcu.html"));
}

TEST(SuiteHelp, ShipsTheCourseRecordsPage)
{
    // The whole list is compared, so a page added to the resources has to be added here too.
    EXPECT_EQ(SuiteHelp::shippedPages(), QStringList{QStringLiteral("KBiZelcu.html")});
    const QString page = QString::fromUtf8(shipped());
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<html lang=\"es\">")));
    // This mark decides what happens to a page already in place: the case table further down has a
    // page with it replaced and one without it kept.
    EXPECT_TRUE(page.contains(QStringLiteral("<meta name=\"generator\" content=\"TarveL KBiZelcu\">")));
}

TEST(SuiteHelp, FirstStartNamesTheSuiteTreeAndPutsThePageThere)
{
    TempDir home;
    home.useAsTarvelHome();
    const QString ini = SuitePaths::toLocal(SuiteHelp::settingsFile());
    // The first start is only exercised while the settings file is absent, hence the check before
    // anything else asks for the folder.
    ASSERT_FALSE(QFile::exists(ini));
    EXPECT_EQ(SuiteHelp::folder(), QStringLiteral("C:\\TarveL\\Ayuda"));

    const QString page = home.file(QStringLiteral("Ayudas/KBiZelcu.html"));
    EXPECT_EQ(SuiteHelp::install(), QStringList{page});
    // Reading the entry back shows that the first start leaves a settings file behind.
    EXPECT_EQ(TIniFile(SuiteHelp::settingsFile()).readString(QStringLiteral("AYUDAS"), QStringLiteral("ServidorWeb")),
              QStringLiteral("C:\\Tarvel"));
    EXPECT_EQ(SuiteHelp::localPath(QStringLiteral("KBiZelcu.html")), page);
    EXPECT_EQ(contents(page), shipped());
    // The next start finds everything in place.
    EXPECT_EQ(SuiteHelp::install(), QStringList());
}

TEST(SuiteHelp, AFolderTheAdministratorNamedGetsThePagesAndKeepsItsOwn)
{
    TempDir home;
    home.useAsTarvelHome();
    TempDir server;
    // The entry names the parent folder; the pages go into Ayudas below it, as the path built for
    // the page shows.
    TIniFile(SuiteHelp::settingsFile()).writeString(QStringLiteral("AYUDAS"), QStringLiteral("ServidorWeb"), server.path());
    // Taken after the entry is written, so the comparison at the end shows that installing leaves
    // an existing settings file byte for byte as it was.
    const QByteArray settings = contents(SuitePaths::toLocal(SuiteHelp::settingsFile()));
    const QString page = server.file(QStringLiteral("Ayudas/KBiZelcu.html"));

    // One state of the target page before installing, and whether installing is expected to write
    // over it.
    struct Case {
        const char* label;
        QByteArray present; // empty: no page there
        bool replaced;
    };
    const Case cases[] = {
        {"no page", QByteArray(), true},
        {"an older shipped copy", QByteArrayLiteral("<html><head><meta name=\"generator\" content=\"TarveL KBiZelcu\"></head></html>"), true},
        {"a page of its own", QByteArrayLiteral("<html><body>Ayuda propia</body></html>"), false},
        {"the same page", shipped(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each round starts without a page, so the copy installed in one case cannot decide the
        // next.
        QFile::remove(page);
        if (!c.present.isEmpty())
            write(page, c.present);
        // The result lists just the pages written. An identical page gives an empty list, as does
        // a page of the workstation's own, and the content check tells what was left there.
        EXPECT_EQ(SuiteHelp::install(), c.replaced ? QStringList{page} : QStringList());
        EXPECT_EQ(contents(page), c.replaced ? shipped() : c.present);
    }
    EXPECT_EQ(contents(SuitePaths::toLocal(SuiteHelp::settingsFile())), settings);
    // A page name cannot leave the folder.
    EXPECT_ANY_THROW(SuiteHelp::localPath(QStringLiteral("..\\..\\Version\\help.ini")));
}

TEST(SuiteHelp, AFolderThatCannotBeWrittenDoesNotStopTheStart)
{
    TempDir home;
    home.useAsTarvelHome();
    TempDir server;
    TIniFile(SuiteHelp::settingsFile()).writeString(QStringLiteral("AYUDAS"), QStringLiteral("ServidorWeb"), server.path());
    // A file where the folder should be.
    write(server.file(QStringLiteral("Ayudas")), "no es una carpeta");
    // Starts with a marker, so if install() threw and never assigned, the comparison with the
    // empty list would fail as well.
    QStringList written{QStringLiteral("?")};
    EXPECT_NO_THROW(written = SuiteHelp::install());
    EXPECT_EQ(written, QStringList());
}

} // namespace

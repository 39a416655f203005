/*
 * Checks how documents, web addresses and programs are opened outside the application.
 * RecordingShell only notes the calls and returns a set result. XdgShell starts real processes,
 * with a small script in place of the desktop's opener. The script leaves its arguments in a file,
 * which received() waits for, reads and deletes, so each successful start has to be followed by
 * received() before the next.
 */
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"
#include "platform/core/XdgShell.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(Shell, RecordingShellInPlaceForItsScope)
{
    IShell* before = &Shell::instance();
    RecordingShell shell;
    {
        Shell::Scope scope(shell);
        EXPECT_TRUE(Shell::instance().openUrl("https://example.org/ayuda?x=1"));
        // Changes the answer of the calls that follow; they are recorded just the same.
        shell.setResult(false);
        EXPECT_FALSE(Shell::instance().runProgram("gnome-calculator", {"--mode", "basic"}, "/tmp"));
    }
    EXPECT_EQ(&Shell::instance(), before);
    ASSERT_EQ(shell.calls().size(), 2);
    EXPECT_EQ(shell.calls().at(0).action, RecordingShell::Action::OpenUrl);
    EXPECT_EQ(shell.calls().at(0).target, "https://example.org/ayuda?x=1");
    EXPECT_EQ(shell.calls().at(1).action, RecordingShell::Action::RunProgram);
    EXPECT_EQ(shell.calls().at(1).arguments, (QStringList{"--mode", "basic"}));
    EXPECT_EQ(shell.calls().at(1).workingFolder, "/tmp");
}

// An opener that writes each argument it gets on a line of its own.
class XdgShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = dir.file("args.txt");
        const QString script = dir.file("opener.sh");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The arguments go to a temporary file that is then renamed. Because received() waits only
        // for the final name to exist, it cannot read a half-written file. The quoted "$@" keeps
        // an argument with blanks whole.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\" && mv \"$0.tmp\" \"" + out.toUtf8() + "\"\n");
        // Closing writes out the buffered text, so the script is complete before it is run.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        opener = script;
    }

    // The arguments the opener received; waits for the detached process to finish.
    QStringList received()
    {
        // Gives up after 20 seconds. The marker text returned then makes the comparison fail
        // instead of leaving the test hanging.
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(out) && !deadline.hasExpired())
            QThread::msleep(10);
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly))
            return {"<opener did not run>"};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // The last line also ends in a line feed, so "a\nb\n" splits into "a", "b" and an empty
        // text, which is dropped.
        lines.removeLast();
        f.close();
        // Without this the next call would find the old file and return the arguments of the
        // previous process.
        QFile::remove(out);
        return lines;
    }

    TempDir dir;
    QString out;
    QString opener;
};

TEST_F(XdgShellTest, DocumentsReachTheOpenerAsOneAbsoluteArgument)
{
    XdgShell shell(opener);
    QDir().mkpath(dir.file("Tarvel Combinacion Word"));
    // The blanks, the semicolon and $HOME must arrive unchanged in one argument, which shows that
    // no command line is put together from the name.
    const QString odd = dir.file("Tarvel Combinacion Word/CW Plan; rm -rf $HOME.docx");
    // Opening for writing creates the empty file, which is needed because openDocument() refuses a
    // path that does not exist.
    QFile(odd).open(QIODevice::WriteOnly);
    ASSERT_TRUE(shell.openDocument(odd));
    EXPECT_EQ(received(), QStringList{odd});

    // A relative name that looks like an option is passed as an absolute path.
    QFile(dir.file("-h")).open(QIODevice::WriteOnly);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const bool started = shell.openDocument("-h");
    // The current folder belongs to the whole process, so it is restored before the ASSERT, which
    // may leave the test.
    QDir::setCurrent(cwd);
    ASSERT_TRUE(started);
    EXPECT_EQ(received(), QStringList{dir.file("-h")});

    ASSERT_TRUE(shell.openDocument(dir.file("Tarvel Combinacion Word")));
    EXPECT_EQ(received(), QStringList{dir.file("Tarvel Combinacion Word")});
}

TEST_F(XdgShellTest, UrlsAreEncodedAndSchemeLessTextsReadAsTyped)
{
    XdgShell shell(opener);
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://example.org/ayuda?programa=KBiZelcu&x=a b", "https://example.org/ayuda?programa=KBiZelcu&x=a%20b"},
        {"www.example.org", "http://www.example.org"},
        {"mailto:ana@example.org", "mailto:ana@example.org"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(shell.openUrl(c.url)) << c.url;
        EXPECT_EQ(received(), QStringList{c.expected}) << c.url;
    }
}

TEST_F(XdgShellTest, NothingStartsForMissingOrEmptyTargets)
{
    XdgShell shell(opener);
    EXPECT_FALSE(shell.openDocument(dir.file("no-existe.pdf")));
    EXPECT_FALSE(shell.openDocument(""));
    EXPECT_FALSE(shell.openDocument("C:\\Tarvel\\..\\..\\etc\\passwd"));
    EXPECT_FALSE(shell.openUrl(""));
    EXPECT_FALSE(shell.runProgram("", {}));
    // The address is fine here, but the opener does not exist, so the failed start has to come
    // back as false.
    EXPECT_FALSE(XdgShell(dir.file("no-such-opener")).openUrl("https://example.org"));
}

TEST_F(XdgShellTest, ProgramsGetTheirArgumentsAsAList)
{
    XdgShell shell;
    // The program is started directly with its list, so "$(id)" arrives as plain text and is not
    // run.
    ASSERT_TRUE(shell.runProgram(opener, {"a b", "$(id)", "; x"}));
    EXPECT_EQ(received(), (QStringList{"a b", "$(id)", "; x"}));
}

} // namespace

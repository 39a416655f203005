// Every program started as a process with no display at all (DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM unset): --help and --version answer in the program's language (Spanish
// for the menu and the data generator, English for the server), and a start of the menu
// says in one line that a display is missing instead of Qt's abort.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// The defaults describe a run that did not end by itself, so a caller that checks crashed first
// needs no separate flag for a timeout.
struct ProcessRun {
    int exitCode = -1;
    bool crashed = true;
    QString out;
    QString err;
};

// Runs the program to its end and collects both output streams. The rest of the environment is
// inherited; just the three display variables are taken out, which makes the result the same on a
// desktop and on a build server.
ProcessRun runWithoutDisplay(const QString& program, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    // False after 60 seconds, but also when the program could not be started at all; both return
    // the defaults, crashed with exit code -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed process to end, so that QProcess is not destroyed while its child
        // still runs.
        p.waitForFinished();
        return r;
    }
    // The exit code means something only after a normal exit, so the two are kept apart.
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The folder is a compile-time definition, so the freshly built programs are run and not whatever
// the PATH would find.
QString binary(const char* name)
{
    return QDir(QStringLiteral(TARVEL_BIN_FOLDER)).filePath(QString::fromLatin1(name));
}

// One call of one program. The foreign text catches an answer in the wrong language even when the
// expected texts are there too, for example Qt's English "Displays" beside the Spanish "Muestra
// esta ayuda.".
struct Case {
    const char* program;
    const char* argument;
    // Texts stdout must hold, and one it must not (the other language's).
    QStringList expected;
    const char* foreign;
};

} // namespace

TEST(ProgramCommandLineTest, HelpAndVersionAnswerWithoutADisplayInTheProgramsLanguage)
{
    const QString version = QStringLiteral(TARVEL_VERSION);
    const Case cases[] = {
        {"tarvel-menu", "--help", {"Uso:", "Opciones:", "Muestra esta ayuda.", "--demo", "--protocol <protocolo>",
                                   "Código del usuario."}, "Displays"},
        {"tarvel-menu", "-h", {"Uso:", "--open <código>"}, "Displays"},
        {"tarvel-menu", "--version", {"tarvel-menu " + version}, "Usage"},
        {"tarvel-datagen", "--help", {"Uso:", "Muestra esta ayuda.", "--rows <n>", "Semilla"}, "Displays"},
        {"tarvel-datagen", "--version", {"tarvel-datagen " + version}, "Usage"},
        {"tarvel-appserver", "--help", {"Usage:", "Options:", "Displays help", "--listen <host:port>", "--init-db"},
         "Uso:"},
        {"tarvel-appserver", "--version", {"tarvel-appserver " + version}, "Uso:"},
    };
    for (const Case& c : cases) {
        // Names the program and argument in the failures below, which by themselves show just the
        // output.
        SCOPED_TRACE(std::string(c.program) + " " + c.argument);
        const ProcessRun r = runWithoutDisplay(binary(c.program), {QString::fromLatin1(c.argument)});
        // Stops the whole test, since the output of a crashed or unstarted program would only add
        // misleading failures.
        ASSERT_FALSE(r.crashed) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& text : c.expected)
            EXPECT_TRUE(r.out.contains(text)) << "missing \"" << text.toStdString() << "\" in:\n" << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QString::fromLatin1(c.foreign))) << r.out.toStdString();
        // These words belong to the message Qt prints before it aborts for lack of a display, so
        // their absence shows that the answer came without that attempt.
        EXPECT_FALSE(r.err.contains(QLatin1String("platform plugin"))) << r.err.toStdString();
    }
}

TEST(ProgramCommandLineTest, MenuWithoutADisplaySaysSoInOneLineAndAWrongOptionIsNamed)
{
    // --demo is a real start and not a question, so the program gets as far as needing the
    // display.
    const ProcessRun start = runWithoutDisplay(binary("tarvel-menu"), {QStringLiteral("--demo")});
    ASSERT_FALSE(start.crashed) << start.err.toStdString();
    EXPECT_EQ(start.exitCode, 1);
    // One newline means one finished line; Qt's own report would add more.
    EXPECT_EQ(start.err.count(QLatin1Char('\n')), 1) << start.err.toStdString();
    EXPECT_TRUE(start.err.startsWith(QStringLiteral("tarvel-menu: no hay pantalla gráfica"))) << start.err.toStdString();

    // A wrong option must be reported before the display is looked at: the message names the
    // option and says nothing of the missing screen, although that is missing here too.
    const ProcessRun wrong = runWithoutDisplay(binary("tarvel-menu"), {QStringLiteral("--no-such-option")});
    ASSERT_FALSE(wrong.crashed) << wrong.err.toStdString();
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QLatin1String("no-such-option"))) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains(QLatin1String("pantalla"))) << wrong.err.toStdString();
}

TEST(ProgramCommandLineTest, RunProgramWithoutADisplaySaysSoInOneLine)
{
    // The run program takes the build folder as its argument. Its message goes to stderr and
    // stdout stays empty, so a caller reading the output gets nothing by mistake.
    const ProcessRun r = runWithoutDisplay(QStringLiteral(TARVEL_RUN_PROGRAM), {QStringLiteral(TARVEL_BUILD_FOLDER)});
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("no display"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

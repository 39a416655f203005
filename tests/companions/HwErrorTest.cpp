// libHwError.so: the error report, written where no window could be answered.
#include "CompanionHandle.h"
#include "support/TempDir.h"
#include "tarvel/HwError.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QMessageBox>
#include <QObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loads the error-report library at run time, resolves its one entry point and checks the text it
// leaves behind. The fixture points an environment variable at a log inside its own temporary
// folder, the tests call the function with a hand-built error structure, and log() reads the
// result back for comparison. Reports accumulate in that log, so tests that loop over cases delete
// it before each call. The last test drops the variable and catches the report on standard error
// instead.
class HwError : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test calls through a null
        // pointer.
        ASSERT_NE(show, nullptr);
        qputenv("TARVEL_HWERROR_LOG", QFile::encodeName(logFile()));
    }
    void TearDown() override { qunsetenv("TARVEL_HWERROR_LOG"); }

    QString logFile() const { return m_dir.file(QStringLiteral("errors.log")); }
    // An unopenable file reads as empty text, so a report that was never written shows up as a
    // failed comparison.
    QString log() const
    {
        QFile file(logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The size field holds the full structure size, which lets the library read the members; the
    // last pointer stays null unless a test sets a time text. The texts are passed by pointer, so
    // they must outlive the call, as string literals do.
    static HwErrorInfo info(const char16_t* className, const char16_t* message, const char16_t* program,
                            const char16_t* user)
    {
        return HwErrorInfo{sizeof(HwErrorInfo), className, message, program, user, nullptr};
    }

    TempDir m_dir;
    // Must stay above the function pointer, whose initialiser uses it; members are initialised in
    // declaration order.
    CompanionHandle m_library{TARVEL_HWERROR_LIBRARY};
    HwMostrarErrorFunction show = m_library.function<HwMostrarErrorFunction>("PGnMostrarError");
};

TEST_F(HwError, ReportCarriesWhatSupportNeeds)
{
    QObject form;
    const HwErrorInfo error = info(u"EDatabaseError", u"Violación de llave primaria", u"KBiZelcu", u"ADMIN");
    show(&form, u"Educación No Formal", u"D", 0, &error);

    const QString report = log();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Only the label and the date are compared, 14 + 10 = 24 characters, because the time that
    // follows changes from run to run.
    EXPECT_EQ(report.section(u'\n', 0, 0).left(24), QStringLiteral("Fecha y hora: ") + today);
    // Takes everything from the second line to the end, so an extra line or a missing closing
    // separator fails as well.
    EXPECT_EQ(report.section(u'\n', 1), QStringLiteral("Programa: KBiZelcu\n"
                                                       "Usuario: ADMIN\n"
                                                       "Formulario: Educación No Formal\n"
                                                       "Tipo: D (Error de base de datos)\n"
                                                       "Clase: EDatabaseError\n"
                                                       "Mensaje: Violación de llave primaria\n"
                                                       "----\n"));

    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(logFile()).constData(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, mode_t(0600));
}

TEST_F(HwError, ReportDatesTheErrorAsTheSessionDoes)
{
    HwErrorInfo error = info(u"EConvertError", u"'abc' no es un número válido", u"KBiZelcu", u"ANA");
    // A supplied time text is printed as it stands, here day first, in place of the clock's
    // year-first date.
    error.timeText = u"25/12/2026 02:22:37";
    show(nullptr, u"Cursos", u"C", 0, &error);
    EXPECT_EQ(log().section(u'\n', 0, 0), QStringLiteral("Fecha y hora: 25/12/2026 02:22:37"));
}

TEST_F(HwError, KindLetterIsExplained)
{
    // An unlisted letter and an empty kind share one explanation; the empty one leaves two blanks
    // after the colon.
    const struct {
        const char16_t* kind;
        const char* line;
    } cases[] = {
        {u"R", "Tipo: R (Recursos del sistema insuficientes)"},
        {u"D", "Tipo: D (Error de base de datos)"},
        {u"C", "Tipo: C (Error de conversión de datos)"},
        {u"X", "Tipo: X (Error de la aplicación)"},
        {u"Q", "Tipo: Q (Tipo de error desconocido)"},
        {u"", "Tipo:  (Tipo de error desconocido)"},
    };
    const HwErrorInfo error = info(u"Exception", u"m", u"KBiZelcu", nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts from no file, so the line found below can only come from this case.
        QFile::remove(logFile());
        show(nullptr, u"Cursos", c.kind, 0, &error);
        // The added line break makes the explanation match up to the end of its line.
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.line) + u'\n'));
    }
}

TEST_F(HwError, ReportsAreAppended)
{
    const HwErrorInfo first = info(u"EConvertError", u"'abc' no es un entero", u"KBiZelcu", u"ANA");
    const HwErrorInfo second = info(u"EDatabaseError", u"sin conexión", u"KBiZelcu", u"ANA");
    show(nullptr, u"Cursos", u"C", 0, &first);
    show(nullptr, u"Cursos", u"D", 0, &second);

    // Two reports end in two separators, which split into three parts; the empty last one is
    // skipped.
    const QStringList blocks = log().split(QStringLiteral("----\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_TRUE(blocks[0].contains(QStringLiteral("Mensaje: 'abc' no es un entero\n")));
    EXPECT_TRUE(blocks[1].contains(QStringLiteral("Mensaje: sin conexión\n")));
}

TEST_F(HwError, MissingPartsAreLeftOutOrFilledIn)
{
    // With withError false the call gets a null error pointer. The size of 4 in the shorter
    // structure hides its texts, so the message line stays empty. In the line-break case a lone \r
    // and a \r\n pair each become one \n.
    const struct {
        const char* name;
        const char16_t* kind;
        bool withError;
        HwErrorInfo error;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"no error object", u"G", false, {},
         {"Programa: " + QCoreApplication::applicationName() + "\n", "Tipo: G (Error sin información adicional)\n",
          "Mensaje: \n"},
         {"Usuario:", "Clase:"}},
        {"no user, no program", u"X", true, info(u"Exception", u"falló", nullptr, u""),
         {"Programa: " + QCoreApplication::applicationName() + "\n", "Clase: Exception\n"},
         {"Usuario:"}},
        // A caller built against a shorter structure: nothing past its size is read.
        {"shorter structure", u"X", true, HwErrorInfo{4, u"Exception", u"falló", u"KBiZelcu", u"ANA", nullptr},
         {"Mensaje: \n"},
         {"Clase:", "Usuario:", "falló"}},
        {"suite line breaks", u"X", true, info(u"Exception", u"TarveL\rNo Existe Usuario\r\nfin", u"P", nullptr),
         {"Mensaje: TarveL\nNo Existe Usuario\nfin\n"},
         {"\r"}},
    };
    // With an empty name the expected program line would be blank too and could not prove that the
    // name was filled in.
    ASSERT_FALSE(QCoreApplication::applicationName().isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(logFile());
        show(nullptr, u"Cursos", c.kind, 0, c.withError ? &c.error : nullptr);
        const QString report = log();
        for (const QString& text : c.present)
            EXPECT_TRUE(report.contains(text)) << text.toStdString() << " missing in\n" << report.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(report.contains(text)) << text.toStdString() << " found in\n" << report.toStdString();
    }
}

TEST_F(HwError, OffscreenReportGoesToStandardErrorWithoutAWindow)
{
    qunsetenv("TARVEL_HWERROR_LOG");
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));

    const QString captured = m_dir.file(QStringLiteral("stderr.txt"));
    // Keeps a second descriptor to the real standard error, the only way back once descriptor 2 is
    // replaced.
    const int saved = dup(STDERR_FILENO);
    const int fd = open(QFile::encodeName(captured).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Redirecting the descriptor itself catches the output whichever stream layer the library
    // writes through.
    dup2(fd, STDERR_FILENO);
    const HwErrorInfo error = info(u"EDatabaseError", u"tabla bloqueada", u"KBiZelcu", u"ANA");
    show(nullptr, u"Cursos", u"D", 0, &error);
    // Put back before the checks, so later messages reach the real stream and not the captured
    // file.
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(fd);

    QFile file(captured);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Mensaje: tabla bloqueada\n")));
    // The cast gives null for other kinds of widget, so only a message box still alive fails this.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(w), nullptr);
}

} // namespace

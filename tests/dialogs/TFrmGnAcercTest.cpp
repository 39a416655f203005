/*
 * Checks the about box from its text helpers up to the dialog as shown, and the reading of the
 * memory figures it displays. The tests hand the box fixed workstation figures and program data,
 * then run it through ModalRunner with a driver that reads the labels by object name and ends the
 * dialog. Number and date formats and the clock are shared by the whole process, so the tests that
 * depend on them set them first and put them back through scope objects or by hand. The
 * expectations inside a driver count only if the dialog is really run.
 */
#include "QtPrinters.h"

#include "dialogs/TFrmGnAcerc.h"
#include "dialogs/WorkstationInfo.h"
#include "platform/core/Clock.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ModalRunner.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Session formats with '.' grouping, as a Spanish-speaking installation has them.
class GroupingScope {
public:
    // Copies the session formats before changing them. The decimal separator takes the other sign,
    // so the two never coincide: '.' for thousands gives ',' for decimals, and ',' gives '.'.
    explicit GroupingScope(QChar separator) : m_saved(FormatSettings::current())
    {
        FormatSettings fs = m_saved;
        fs.thousandSeparator = separator;
        fs.decimalSeparator = separator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        FormatSettings::setCurrent(fs);
    }
    // Restoring in the destructor also covers a test left early by a failed ASSERT, so later tests
    // find the formats they expect.
    ~GroupingScope() { FormatSettings::setCurrent(m_saved); }

private:
    FormatSettings m_saved;
};

// A label that is not found yields a text naming it, so the failed comparison says which one is
// missing and no null pointer is followed.
QString text(QDialog* d, const char* name)
{
    auto* l = d->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

// Finds the caption from the value's side: the caption is the label whose buddy is the named
// widget. It therefore relies on the dialog tying its captions to their values with buddies.
QString captionOf(QDialog* d, const char* name)
{
    for (QLabel* l : d->findChildren<QLabel*>())
        if (l->buddy() && l->buddy()->objectName() == QLatin1String(name))
            return l->text();
    return QStringLiteral("<no caption>");
}

} // namespace

// The values sit around the grouping boundary: 999 has no separator, 1000 becomes 1.000. Zero
// prints no digit at all, just the blank and the unit.
TEST(TFrmGnAcerc, FiguresInTheSessionFormats)
{
    GroupingScope dots(QLatin1Char('.'));
    const struct {
        qint64 value;
        const char* memory;
        const char* free;
    } cases[] = {
        {16318440, "16.318.440 KB", "16.318.440 MB libres"},
        {1000, "1.000 KB", "1.000 MB libres"},
        {999, "999 KB", "999 MB libres"},
        {7, "7 KB", "7 MB libres"},
        {0, " KB", " MB libres"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TFrmGnAcerc::memoriaTotalText(c.value), QString::fromUtf8(c.memory));
        EXPECT_EQ(TFrmGnAcerc::libreText(c.value), QString::fromUtf8(c.free));
    }
    EXPECT_EQ(TFrmGnAcerc::memoriaUsadaText(37), QStringLiteral("37 %"));
}

// The title is what follows the last dash, with blanks trimmed at both ends. A name without a dash
// is taken whole, and one that ends in a dash gives an empty title.
TEST(TFrmGnAcerc, ProgramTitleIsTheLastPieceOfTheName)
{
    const struct {
        const char* appName;
        const char* title;
    } cases[] = {
        {"TARVEL HCM - Registro de Educación No Formal ", "Registro de Educación No Formal"},
        {"  Cursos  ", "Cursos"},
        {"TARVEL - HCM - Cursos", "Cursos"},
        {"Cursos -", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appName);
        EXPECT_EQ(TFrmGnAcerc::programTitle(QString::fromUtf8(c.appName)), QString::fromUtf8(c.title));
    }
}

TEST(TFrmGnAcerc, ShowsTheProgramVersionsAndWorkstation)
{
    GroupingScope commas(QLatin1Char(','));
    // Holds the clock in 2031 so that the year in the notice line can be checked whatever the real
    // date is.
    Clock::Scope fixed(QDateTime(QDate(2031, 5, 4), QTime(9, 0)));
    TFrmGnAcerc about;
    // Fixed figures keep the three workstation rows independent of the machine running the test.
    about.setWorkstationInfo(WorkstationInfo{8123456, 42, 51234});
    // The server's version and date come before the client's. All six arguments are strings, so a
    // swap would compile; the distinct values in the rows below would catch it.
    about.pGnAcercade(QStringLiteral("TARVEL HCM - Registro de Cursos "), QStringLiteral("KBiZelcu"),
                      QStringLiteral("9.4.0"), QStringLiteral("02/05/2031"), QStringLiteral("9.3.7"),
                      QStringLiteral("28/04/2031"));

    // Counts the driver's calls, because the expectations inside it would pass unnoticed if the
    // dialog were never shown.
    int shownCount = 0;
    // Takes the user's place while the box is open, and has to be alive when run() is called
    // below.
    ModalRunner::DriverScope driver([&](QDialog* d) {
        ++shownCount;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Acerca de TARVEL HCM"));
        const struct {
            const char* name;
            const char* caption;
            const char* value;
        } rows[] = {
            {"LblCaption", "Título:", "Registro de Cursos"},
            {"lblArchivo", "Nombre del Archivo:", "KBiZelcu"},
            {"LblFechaCliente", "Fecha Archivo Cliente:", "28/04/2031"},
            {"LblFechaServidor", "Fecha Archivo Servidor:", "02/05/2031"},
            {"nVersionCliente", "Versión Cliente:", "9.3.7"},
            {"nVersionServidor", "Versión Servidor:", "9.4.0"},
            {"LblMemoriaTotal", "Memoria Sistema", "8,123,456 KB"},
            {"LblMemoriaUsada", "Memoria Usada", "42 %"},
            {"lblLibre", "Libre:", "51,234 MB libres"},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(captionOf(d, r.name), QString::fromUtf8(r.caption));
            EXPECT_EQ(text(d, r.name), QString::fromUtf8(r.value));
        }
        EXPECT_TRUE(text(d, "LblCprght").contains(QStringLiteral("2031")));
        d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        // Returns what the click left in the dialog, so the Accepted expected below comes from the
        // button and not from a constant.
        return d->result();
    });
    EXPECT_EQ(ModalRunner::run(&about), QDialog::Accepted);
    EXPECT_EQ(shownCount, 1);
}

// The host hands its file date over as "yyyy-MM-dd HH:mm:ss": the box shows it, the server's
// date and the figures in the session's formats (the workstation's Colombian Spanish).
TEST(TFrmGnAcerc, HostDateAndFiguresInTheSessionFormats)
{
    // Put back by hand on the last line. A failed EXPECT does not leave the test, so that line is
    // still reached after a mismatch.
    const FormatSettings saved = FormatSettings::current();
    // Takes only the number signs from the locale; the date format is set separately on the next
    // line.
    FormatSettings fs = saved.withNumbersOf(QLocale(QLocale::Spanish, QLocale::Colombia));
    fs.dateFormat = QStringLiteral("dd/MM/yyyy");
    FormatSettings::setCurrent(fs);
    TFrmGnAcerc about;
    about.setWorkstationInfo(WorkstationInfo{24678060, 42, 51234});
    about.pGnAcercade(QStringLiteral("Cursos"), QStringLiteral("KBiZelcu"), QStringLiteral("9.4.0"),
                      QStringLiteral("25/12/2026"), QStringLiteral("1.0.0"), QStringLiteral("2026-12-25 02:22:37"));
    ModalRunner::DriverScope driver([&](QDialog* d) {
        // The host's date is rearranged into the session's order and its time is kept: 2026-12-25
        // 02:22:37 becomes 25/12/2026 02:22:37.
        EXPECT_EQ(text(d, "LblFechaCliente"), QStringLiteral("25/12/2026 02:22:37"));
        EXPECT_EQ(text(d, "LblFechaServidor"), QStringLiteral("25/12/2026"));
        EXPECT_EQ(text(d, "LblMemoriaTotal"), QStringLiteral("24.678.060 KB"));
        EXPECT_EQ(text(d, "lblLibre"), QStringLiteral("51.234 MB libres"));
        return int(QDialog::Accepted);
    });
    ModalRunner::run(&about);
    // Text that cannot be read as a date is passed through unchanged instead of being blanked.
    EXPECT_EQ(TFrmGnAcerc::dateText(QStringLiteral("no es fecha")), QStringLiteral("no es fecha"));
    FormatSettings::setCurrent(saved);
}

TEST(TFrmGnAcerc, WithoutFileNameShowsTheRunningProgram)
{
    TFrmGnAcerc about;
    about.setWorkstationInfo(WorkstationInfo{});
    about.pGnAcercade(QStringLiteral("TARVEL HCM - Cursos"), QString(), QString(), QString(), QString(), QString());
    ModalRunner::DriverScope driver([&](QDialog* d) {
        // An empty file name is replaced by the path of the running program, in lower case.
        EXPECT_EQ(text(d, "lblArchivo"), QCoreApplication::applicationFilePath().toLower());
        // The title stays blank too, although the name passed in has a last piece, Cursos.
        EXPECT_EQ(text(d, "LblCaption"), QString());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ModalRunner::run(&about), QDialog::Rejected);
}

TEST(TFrmGnAcerc, NoticeLineFollowsTheCurrentYear)
{
    // One minute before the year ends, so a small step of the clock changes the year.
    Clock::Scope fixed(QDateTime(QDate(2029, 12, 31), QTime(23, 59)));
    TFrmGnAcerc about;
    EXPECT_TRUE(text(&about, "LblCprght").contains(QStringLiteral("2029")));
    // The box is already built at this point; filling it again has to refresh the notice, not keep
    // the year found at construction.
    fixed.fixedClock()->setNow(QDateTime(QDate(2030, 1, 1), QTime(0, 1)));
    about.pGnAcercade(QStringLiteral("Cursos"), QStringLiteral("KBiZelcu"), {}, {}, {}, {});
    EXPECT_TRUE(text(&about, "LblCprght").contains(QStringLiteral("2030")));
    EXPECT_FALSE(text(&about, "LblCprght").contains(QStringLiteral("2029")));
}

// The load is the share of memory that is not available, in whole percent: (16318440 - 9790000) /
// 16318440 gives 40. MemFree plays no part in it. Without a MemAvailable line nothing counts as
// available, so the load is 100, and an unreadable or absent total gives zero for both figures.
TEST(WorkstationInfo, MemoryFromMemInfo)
{
    const struct {
        const char* what;
        const char* text;
        qint64 total;
        int load;
    } cases[] = {
        {"usual", "MemTotal:       16318440 kB\nMemFree:  1000 kB\nMemAvailable:    9790000 kB\n", 16318440, 40},
        {"all free", "MemTotal: 1000 kB\nMemAvailable: 1000 kB\n", 1000, 0},
        {"no available figure", "MemTotal: 1000 kB\n", 1000, 100},
        {"garbage", "MemTotal: lots\n", 0, 0},
        {"empty", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WorkstationInfo info = WorkstationInfo::fromMemInfo(QByteArray(c.text));
        EXPECT_EQ(info.totalMemoryKb, c.total);
        EXPECT_EQ(info.memoryLoad, c.load);
    }
}

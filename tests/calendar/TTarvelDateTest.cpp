/*
 * Runs the calendar dialog through the modal runner and checks its result text, starting date,
 * window mask and colours. The fixture fixes the clock and the short date format, so the day that
 * counts as today and the dd/MM/yyyy texts do not depend on the machine. Tests that need the
 * window shown hand a callback to runWith, which acts on the open dialog and then yields its
 * result text. Values seen while the window is up are captured by reference and compared either
 * there or after the run.
 */
#include "calendar/TTarvelDate.h"
#include "platform/core/Clock.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ModalRunner.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A leap day, used both as the clock's date and as the expected fallback selection.
const QDate kToday(2024, 2, 29);

class TarvelDateTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Saved before the overwrite so that TearDown can put it back; the current settings are
        // shared beyond this fixture.
        saved = FormatSettings::current();
        FormatSettings fs;
        fs.dateFormat = QStringLiteral("dd/MM/yyyy");
        FormatSettings::setCurrent(fs);
    }
    void TearDown() override { FormatSettings::setCurrent(saved); }

    // Shows the window through the modal runner, lets `act` answer, gives the result text.
    template <typename F>
    QString runWith(TTarvelDate& dlg, F act)
    {
        // The scope must exist before run is called. The cast holds because the only dialog run
        // here is dlg.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            act(static_cast<TTarvelDate*>(d));
            // The dialog's own result code is the answer, so whatever act did by clicking or
            // typing decides the outcome.
            return d->result();
        });
        ModalRunner::run(&dlg);
        return dlg.resultText();
    }

    FormatSettings saved;
    // Set up with the fixture object, before SetUp and before the test body creates a dialog.
    Clock::Scope clock{QDateTime(kToday, QTime(16, 0))};
};

TEST_F(TarvelDateTest, IsTheSmallCalendarWindow)
{
    TTarvelDate dlg;
    EXPECT_EQ(dlg.windowTitle(), "Tarvel Calendario");
    EXPECT_EQ(dlg.size(), QSize(220, 228));
    ASSERT_NE(dlg.findChild<QCalendarWidget*>("MnthClndrTarvel"), nullptr);
    ASSERT_NE(dlg.findChild<QPushButton*>("BitBtnAceptar"), nullptr);
    EXPECT_EQ(dlg.findChild<QPushButton*>("BitBtnAceptar")->text(), "&Aceptar");
    ASSERT_NE(dlg.findChild<QToolButton*>("BtnCerrar"), nullptr);
    EXPECT_EQ(dlg.findChild<QToolButton*>("BtnCerrar")->text(), "X");
    EXPECT_EQ(dlg.resultText(), "Unknown");
}

TEST_F(TarvelDateTest, AcceptingGivesTheSelectedDateInTheShortDateFormat)
{
    TTarvelDate dlg;
    // Day and month are both below 13 on purpose: dd/MM gives 3 April, while MM/dd would give 4
    // March, so a wrong reading order shows up.
    dlg.setStartText("03/04/2021");
    QDate shown;
    const QString result = runWith(dlg, [&](TTarvelDate* d) {
        shown = d->calendar()->selectedDate();
        // Moving to another day proves that the result comes from the selection and not from the
        // starting text.
        d->calendar()->setSelectedDate(QDate(2021, 4, 9));
        d->findChild<QPushButton*>("BitBtnAceptar")->click();
    });
    EXPECT_EQ(shown, QDate(2021, 4, 3));
    EXPECT_EQ(dlg.calendar()->monthShown(), 4);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(result, "09/04/2021");
}

TEST_F(TarvelDateTest, ADoubleClickOnTheSelectedDayAccepts)
{
    TTarvelDate dlg;
    dlg.setStartText("15/02/2024");
    const QString result = runWith(dlg, [&](TTarvelDate* d) {
        // The object name is the one Qt gives the day table inside QCalendarWidget.
        auto* view = d->calendar()->findChild<QTableView*>("qt_calendar_calendarview");
        // A fatal assertion here leaves only the lambda; the checks after runWith still run.
        ASSERT_NE(view, nullptr);
        const QModelIndex cell = view->currentIndex();
        ASSERT_TRUE(cell.isValid());
        EXPECT_EQ(cell.data().toInt(), 15);
        // Item views take mouse events on their viewport, and visualRect is in viewport
        // coordinates, so the click must go there to hit the cell.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    });
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(result, "15/02/2024");
}

// Every way out other than accepting gives "Unknown", also after an earlier acceptance.
TEST_F(TarvelDateTest, ClosingWithoutAcceptingGivesUnknown)
{
    struct Case {
        const char* name;
        std::function<void(TTarvelDate*)> close;
    };
    const Case cases[] = {
        {"close button", [](TTarvelDate* d) { d->findChild<QToolButton*>("BtnCerrar")->click(); }},
        {"escape", [](TTarvelDate* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"left open", [](TTarvelDate*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTarvelDate dlg;
        dlg.setStartText("01/01/2024");
        // Accepting first leaves a real date in the result. The "Unknown" expected from the second
        // run therefore cannot be just the value a new dialog starts with.
        runWith(dlg, [](TTarvelDate* d) { d->findChild<QPushButton*>("BitBtnAceptar")->click(); });
        ASSERT_EQ(dlg.resultText(), "01/01/2024");
        EXPECT_EQ(runWith(dlg, [&](TTarvelDate* d) { c.close(d); }), "Unknown");
    }
}

TEST_F(TarvelDateTest, AStartingTextThatIsNotADateOpensOnToday)
{
    // Covers no text, the dialog's own answer when nothing was accepted, a day February lacks, a
    // plain word, and another layout with month 13.
    for (const char* text : {"", "Unknown", "30/02/2024", "hoy", "2024-13-01"}) {
        SCOPED_TRACE(text);
        TTarvelDate dlg;
        dlg.setStartText(text);
        QDate shown;
        runWith(dlg, [&](TTarvelDate* d) { shown = d->calendar()->selectedDate(); });
        EXPECT_EQ(shown, kToday);
    }
}

// The region: corners cut by a tenth of the size when created, by 17 pixels once shown.
TEST_F(TarvelDateTest, TheWindowIsARoundedRectangle)
{
    TTarvelDate dlg;
    struct Probe {
        QPoint at;
        bool created;
        bool shown;
    };
    // Taking the corner as a quarter circle, (4,8) lies about 15.8 from the centre (17,17), inside
    // radius 17, but about 22.8 from (22,22), outside radius 22. It is the one probe whose answer
    // changes between the two columns.
    const Probe probes[] = {
        {{110, 114}, true, true},  // the middle
        {{0, 0}, false, false},    // the very corner
        {{110, 0}, true, true},    // middle of the top edge
        {{219, 114}, true, true},  // middle of the right edge
        {{4, 8}, false, true},     // inside a 17-pixel corner, outside a 22-pixel one
        {{4, 2}, false, false},    // outside both
        {{216, 224}, false, false} // the opposite corner
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.at.x() << "," << p.at.y());
        EXPECT_EQ(dlg.mask().contains(p.at), p.created);
    }
    // The mask is read again from inside the run, because the shown values apply only once the
    // window is up.
    runWith(dlg, [&](TTarvelDate* d) {
        for (const Probe& p : probes) {
            SCOPED_TRACE(testing::Message() << "shown " << p.at.x() << "," << p.at.y());
            EXPECT_EQ(d->mask().contains(p.at), p.shown);
        }
    });
}

// What the calendar draws for a day comes from its model: trailing days in silver, the
// month on white, everything in bold, no red weekend.
TEST_F(TarvelDateTest, TheCalendarIsDrawnInTheSuitesColours)
{
    TTarvelDate dlg;
    dlg.setStartText("15/02/2024");
    runWith(dlg, [&](TTarvelDate* d) {
        auto* view = d->calendar()->findChild<QTableView*>("qt_calendar_calendarview");
        ASSERT_NE(view, nullptr);
        QAbstractItemModel* model = view->model();
        const QColor text = d->palette().color(QPalette::Text);

        // Row 0 of Qt's model holds the weekday names, so row 1 is the first week. 1 February 2024
        // is a Thursday, so column 0 is 29 January with Monday first, or 28 January with Sunday
        // first.
        const QModelIndex trailing = model->index(1, 0); // a day of January
        ASSERT_GT(trailing.data().toInt(), 20);
        EXPECT_EQ(trailing.data(Qt::ForegroundRole).value<QColor>(), TTarvelDate::trailingText());

        // Row 3 is 12 to 18 February, or 11 to 17 with Sunday first, so all seven cells belong to
        // the month. Going through every column takes in the weekend, which QCalendarWidget
        // colours red by default.
        for (int col = 0; col < 7; ++col) {
            const QModelIndex day = model->index(3, col); // a week inside February
            SCOPED_TRACE(day.data().toInt());
            EXPECT_EQ(day.data(Qt::ForegroundRole).value<QColor>(), text);
            EXPECT_EQ(day.data(Qt::BackgroundRole).value<QColor>(), TTarvelDate::monthBackground());
            EXPECT_TRUE(day.data(Qt::FontRole).value<QFont>().bold());
        }

        auto* title = d->calendar()->findChild<QWidget*>("qt_calendar_navigationbar");
        ASSERT_NE(title, nullptr);
        // Grabbing the bar checks the colour really painted, not just the one set in a palette.
        const QImage painted = title->grab().toImage();
        EXPECT_EQ(QColor(painted.pixel(1, 1)), TTarvelDate::titleBackground());
        EXPECT_EQ(title->palette().color(QPalette::HighlightedText), QColor(Qt::white));
    });
    // The mask drops the alpha byte that rgb() carries on top, leaving red, green and blue.
    EXPECT_EQ(TTarvelDate::titleBackground().rgb() & 0xFFFFFF, 0x2F7CBBu);
}

} // namespace

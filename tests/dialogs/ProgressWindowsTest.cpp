/*
 * Exercises two progress windows: one that counts items, errors and times for a loop and lets the
 * user stop it, and a simpler one that shows a message and a running clock. A run goes from
 * Inicializar through pairs of NombreItemActual and ItemActualTerminado to Finalizar, with
 * continuar telling the loop whether to go on. Hidden windows update their labels on each call,
 * which lets many tests check them directly, while shown ones redraw only when due. Time checks
 * replace the clock with a fixed one that moves only when advanced.
 */
#include "dialogs/TFrmEspera.h"
#include "dialogs/TFrmInfoP50.h"
#include "platform/core/Clock.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A label that is not found yields a text naming it, so the comparison fails with a readable
// message instead of crashing on a null pointer.
QString label(QWidget* w, const char* name)
{
    auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

QPushButton* button(QWidget* w, const QString& caption)
{
    // The caption must match exactly, including the mnemonic ampersand, as in "&Salir".
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

const QDateTime kStart(QDate(2026, 3, 2), QTime(8, 0));

} // namespace

TEST(TFrmInfoP50, OneItemPutsTheBarPastHalfAtOnce)
{
    TFrmInfoP50 info;
    // Has to come before Inicializar, which otherwise shows the window.
    info.setShowOnInitialize(false);
    info.Inicializar(1, true);
    // Red and green together cover 2 * 255 = 510 steps of colour, divided by the number of items,
    // here one.
    EXPECT_DOUBLE_EQ(info.colorStep(), 510.0);
    EXPECT_EQ(info.barColor(), QColor(0, 255, 0));
    info.NombreItemActual(QStringLiteral("único"));
    info.ItemActualTerminado();
    // After the single item the bar is at 1 of 1, past half, so green drops by 510 and is held at
    // 0. Red never had its turn to grow, which leaves black.
    EXPECT_DOUBLE_EQ(info.green(), 0.0);
    EXPECT_DOUBLE_EQ(info.red(), 0.0);
    EXPECT_EQ(info.barColor(), QColor(0, 0, 0));
}

TEST(TFrmInfoP50, BarGoesFromGreenThroughYellowToRed)
{
    TFrmInfoP50 info;
    info.setShowOnInitialize(false);
    info.Inicializar(10, true);
    // 510 / 10 = 51 per item. Item 5 is exactly half and still adds red, reaching 255; item 6 is
    // the first to take from green, 255 - 51 = 204.
    ASSERT_DOUBLE_EQ(info.colorStep(), 51.0);
    // After item k: red grows while the bar is at most half full, then green shrinks.
    const struct {
        int red;
        int green;
    } after[] = {{51, 255}, {102, 255}, {153, 255}, {204, 255}, {255, 255},
                 {255, 204}, {255, 153}, {255, 102}, {255, 51}, {255, 0}};
    auto* bar = info.findChild<QProgressBar*>(QStringLiteral("GBarraDeAvance"));
    ASSERT_NE(bar, nullptr);
    for (int k = 0; k < 10; ++k) {
        info.NombreItemActual(QStringLiteral("item %1").arg(k + 1));
        // Naming an item already moves the counter on, while the bar below advances only when the
        // item is finished.
        EXPECT_EQ(label(&info, "LItemActual"), QStringLiteral("%1 de 10").arg(k + 1));
        info.ItemActualTerminado();
        EXPECT_EQ(bar->value(), k + 1);
        EXPECT_EQ(info.barColor(), QColor(after[k].red, after[k].green, 0)) << "after item " << k + 1;
    }
    // An extra item past the end keeps the colours inside 0..255.
    info.ItemActualTerminado();
    EXPECT_EQ(info.barColor(), QColor(255, 0, 0));
    info.Finalizar();
    // Finalizar paints the bar blue whatever colour the run had reached.
    EXPECT_EQ(info.barColor(), QColor(0, 0, 255));
    EXPECT_EQ(label(&info, "LMensajeDelProceso"), QStringLiteral("PROCESO TERMINADO"));
    EXPECT_TRUE(button(&info, QStringLiteral("&Salir"))->isEnabled());
    EXPECT_FALSE(button(&info, QStringLiteral("Detener Proceso"))->isEnabled());
}

TEST(TFrmInfoP50, ItemAndRunTimesFollowTheClock)
{
    // The fixed clock is installed before the window exists, so the start of the run is taken from
    // it.
    Clock::Scope fixed(kStart);
    TFrmInfoP50 info;
    info.setShowOnInitialize(false);
    info.Inicializar(3, true);
    EXPECT_EQ(label(&info, "LUltimoTiempo"), QStringLiteral("00m:00s:00ms"));
    EXPECT_EQ(label(&info, "LTiempoTranscurrido"), QStringLiteral("0h:00m:00s"));
    info.NombreItemActual(QStringLiteral("primero"));
    fixed.fixedClock()->advance(1250);
    info.ItemActualTerminado();
    EXPECT_EQ(label(&info, "LUltimoTiempo"), QStringLiteral("00m:01s:250ms"));
    EXPECT_EQ(label(&info, "LTiempoTranscurrido"), QStringLiteral("0h:00m:01s"));
    info.NombreItemActual(QStringLiteral("segundo"));
    // 3,723,007 ms. The item time has no hours, so its minutes run past 59 to 62, and milliseconds
    // are padded to two digits at least. The run total is 1,250 ms more, 3,724,257 ms, with the
    // fraction cut off to 1h:02m:04s.
    fixed.fixedClock()->advance(((1 * 60 + 2) * 60 + 3) * 1000 + 7);
    info.ItemActualTerminado();
    EXPECT_EQ(label(&info, "LUltimoTiempo"), QStringLiteral("62m:03s:07ms"));
    EXPECT_EQ(label(&info, "LTiempoTranscurrido"), QStringLiteral("1h:02m:04s"));
    // A second run without reset keeps the start of the whole run.
    info.Inicializar(2, false);
    info.NombreItemActual(QStringLiteral("otra"));
    fixed.fixedClock()->advance(1000);
    // Finalizar brings the elapsed time up to date itself, even though the last item was not
    // marked as finished.
    info.Finalizar();
    EXPECT_EQ(label(&info, "LTiempoTranscurrido"), QStringLiteral("1h:02m:05s"));
}

TEST(TFrmInfoP50, EmployeesErrorsAndMessages)
{
    TFrmInfoP50 info;
    info.setShowOnInitialize(false);
    info.Inicializar(2, true);
    // The number is passed as a double but shown without decimals, and together with the name it
    // becomes the item text that error messages start with.
    info.EmpleadoActual(QStringLiteral("ANA PÉREZ"), 79123456.0);
    EXPECT_EQ(label(&info, "LNombreItemActual"), QStringLiteral("79123456   ANA PÉREZ"));
    info.UltimoError(QStringLiteral("sin contrato"));
    EXPECT_EQ(label(&info, "LUltimoError"), QStringLiteral("79123456   ANA PÉREZ: sin contrato"));
    // An explicit number replaces the automatic count and is not limited to the total, hence "7 de
    // 2".
    info.NombreItemActual(QStringLiteral("B"), 7);
    EXPECT_EQ(label(&info, "LItemActual"), QStringLiteral("7 de 2"));
    info.UltimoError(QStringLiteral("otro"));
    EXPECT_EQ(info.errores(), 2);
    EXPECT_EQ(label(&info, "LNumeroDeErroresProducidos"), QStringLiteral("2"));
    // Without a text the call clears the error label but neither counts as an error nor resets the
    // count.
    info.UltimoError();
    EXPECT_EQ(label(&info, "LUltimoError"), QString());
    EXPECT_EQ(info.errores(), 2);
    info.MensajeDelProceso(QStringLiteral("copiando"));
    EXPECT_EQ(label(&info, "LMensajeDelProceso"), QStringLiteral("copiando"));

    // click() calls the handler directly, so the stop takes effect although this window was never
    // shown.
    button(&info, QStringLiteral("Detener Proceso"))->click();
    EXPECT_FALSE(info.continuar());
    EXPECT_EQ(label(&info, "LMensajeDelProceso"), QStringLiteral("DETENIENDO EL PROCESO..."));
    // Once a stop is requested, later messages are dropped so that the stopping notice stays
    // readable.
    info.MensajeDelProceso(QStringLiteral("no se ve"));
    EXPECT_EQ(label(&info, "LMensajeDelProceso"), QStringLiteral("DETENIENDO EL PROCESO..."));

    // A new run with reset clears everything and may continue again.
    info.Inicializar(4, true);
    EXPECT_TRUE(info.continuar());
    EXPECT_EQ(info.errores(), 0);
    EXPECT_EQ(label(&info, "LNumeroDeErroresProducidos"), QStringLiteral("0"));
    EXPECT_EQ(label(&info, "LMensajeDelProceso"), QString());
    EXPECT_FALSE(button(&info, QStringLiteral("&Salir"))->isEnabled());
    EXPECT_TRUE(button(&info, QStringLiteral("Detener Proceso"))->isEnabled());
}

TEST(TFrmInfoP50, StopClickReachesTheLoopThroughTheShownWindow)
{
    TFrmInfoP50 info;
    info.Inicializar(1000000, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    QPushButton* stop = button(&info, QStringLiteral("Detener Proceso"));
    // The click arrives as a mouse event while the loop runs, as a user's would; the loop
    // runs until it hears it (bounded, so a deaf window fails instead of hanging).
    QTimer::singleShot(0, stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); });
    QElapsedTimer watchdog;
    watchdog.start();
    int done = 0;
    // The timer above fires only when events are processed, so the calls inside the loop must do
    // that for the click to arrive. Running out of items or time leaves continuar() true and fails
    // the check after the loop.
    while (info.continuar() && done < 1000000 && watchdog.elapsed() < 10000) {
        info.NombreItemActual(QStringLiteral("item %1").arg(done));
        info.ItemActualTerminado();
        ++done;
    }
    EXPECT_FALSE(info.continuar());
    EXPECT_LT(done, 1000000);
    EXPECT_EQ(label(&info, "LMensajeDelProceso"), QStringLiteral("DETENIENDO EL PROCESO..."));
    // Closing the window while the loop has not finished does not hide it.
    info.close();
    EXPECT_TRUE(info.isVisible());
    // Until this call the window refuses to close; afterwards the exit button is enabled and hides
    // it.
    info.Finalizar();
    QTest::mouseClick(button(&info, QStringLiteral("&Salir")), Qt::LeftButton);
    EXPECT_FALSE(info.isVisible());
}

// Escape in a running window stops the loop like the button (it neither hides the window
// nor leaves the loop running unseen); once the run is over it leaves the window.
TEST(TFrmInfoP50, EscapeStopsARunningLoopAndLeavesAFinishedWindow)
{
    TFrmInfoP50 info;
    info.Inicializar(10, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    info.NombreItemActual(QStringLiteral("item 1"));
    QTest::keyClick(&info, Qt::Key_Escape);
    EXPECT_TRUE(info.isVisible());
    EXPECT_FALSE(info.continuar());
    EXPECT_EQ(label(&info, "LMensajeDelProceso"), QStringLiteral("DETENIENDO EL PROCESO..."));
    // The same key now has the other effect, because Finalizar marks the run as over.
    info.Finalizar();
    QTest::keyClick(&info, Qt::Key_Escape);
    EXPECT_FALSE(info.isVisible());
}

// A shown window does not redraw itself for every item: its widgets follow the state when
// due, and the state, the final labels and the bar are exact.
TEST(TFrmInfoP50, ShownWindowFollowsManyItemsWithoutRedrawingEachAndEndsExact)
{
    TFrmInfoP50 info;
    // An hour between refreshes means that none falls due during the test, however slow the
    // machine is.
    info.setRefreshMsecs(3600 * 1000);
    info.Inicializar(5000, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    auto* bar = info.findChild<QProgressBar*>(QStringLiteral("GBarraDeAvance"));
    info.NombreItemActual(QStringLiteral("item 1"));
    info.ItemActualTerminado();
    // Read after the first item, so redraws caused by showing the window and starting the run are
    // not counted.
    const int refreshes = info.refreshes();
    for (int i = 2; i <= 5000; ++i) {
        info.NombreItemActual(QStringLiteral("item %1").arg(i));
        // Reported between naming and finishing the item, so the error is attached to that item.
        // Items 1000 to 5000 give five errors.
        if (i % 1000 == 0)
            info.UltimoError(QStringLiteral("falla %1").arg(i));
        info.ItemActualTerminado();
    }
    EXPECT_EQ(info.refreshes(), refreshes) << "not due within the hour";
    EXPECT_EQ(info.itemActual(), 5000);
    EXPECT_EQ(info.errores(), 5);
    // barColor() reports the state, not the widget. The step is 510 / 5000 = 0.102, so 2500 items
    // fill red and the other 2500 empty green.
    EXPECT_EQ(info.barColor(), QColor(255, 0, 0));
    // Proves that the label really lags behind; Finalizar then has to bring it up to date without
    // waiting for the interval.
    EXPECT_NE(label(&info, "LItemActual"), QStringLiteral("5000 de 5000"));
    info.Finalizar();
    EXPECT_EQ(label(&info, "LItemActual"), QStringLiteral("5000 de 5000"));
    EXPECT_EQ(label(&info, "LNombreItemActual"), QStringLiteral("item 5000"));
    EXPECT_EQ(label(&info, "LUltimoError"), QStringLiteral("item 5000: falla 5000"));
    EXPECT_EQ(label(&info, "LNumeroDeErroresProducidos"), QStringLiteral("5"));
    EXPECT_EQ(label(&info, "LMensajeDelProceso"), QStringLiteral("PROCESO TERMINADO"));
    EXPECT_EQ(bar->value(), 5000);
    EXPECT_EQ(bar->palette().color(QPalette::Highlight), QColor(0, 0, 255));
}

// The last state of a burst reaches the shown window by itself once the loop waits for
// events, without another call.
TEST(TFrmInfoP50, ShownWindowCatchesUpWithTheLastItem)
{
    TFrmInfoP50 info;
    info.Inicializar(300, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    auto* bar = info.findChild<QProgressBar*>(QStringLiteral("GBarraDeAvance"));
    for (int i = 1; i <= 120; ++i) {
        info.NombreItemActual(QStringLiteral("item %1").arg(i));
        info.ItemActualTerminado();
    }
    // qWaitFor() runs the event loop, which lets a pending refresh happen, and returns as soon as
    // the label matches or after five seconds. The checks that follow do not wait, so that one
    // refresh must update name, bar and colour as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label(&info, "LItemActual") == QStringLiteral("120 de 300"); }, 5000));
    EXPECT_EQ(label(&info, "LNombreItemActual"), QStringLiteral("item 120"));
    EXPECT_EQ(bar->value(), 120);
    EXPECT_EQ(bar->palette().color(QPalette::Highlight), info.barColor());
    info.Finalizar();
}

TEST(TFrmInfoP50, DetailsButtonHidesAndShowsThePanels)
{
    TFrmInfoP50 info;
    info.Inicializar(2, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    // Measured once the window is exposed; showing the panels again must return to exactly this
    // height.
    const int full = info.height();
    auto* upper = info.findChild<QWidget*>(QStringLiteral("PnlSuperior"));
    auto* times = info.findChild<QWidget*>(QStringLiteral("PnlTiempos"));
    QPushButton* details = button(&info, QStringLiteral("&Ver Detalles"));
    EXPECT_TRUE(info.showDetails());
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_FALSE(info.showDetails());
    // isVisible() is also false for a child of a hidden window, so these checks mean something
    // only because the window is shown.
    EXPECT_FALSE(upper->isVisible());
    EXPECT_FALSE(times->isVisible());
    EXPECT_LT(info.height(), full);
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_TRUE(upper->isVisible());
    EXPECT_TRUE(times->isVisible());
    EXPECT_EQ(info.height(), full);
    info.Finalizar();
}

TEST(TFrmEspera, ClockTicksFromTheStart)
{
    Clock::Scope fixed(kStart);
    TFrmEspera wait(nullptr, QStringLiteral("Exportando a Excel, espere por favor."));
    EXPECT_EQ(wait.message(), QStringLiteral("Exportando a Excel, espere por favor."));
    EXPECT_EQ(wait.size(), QSize(267, 75));
    EXPECT_EQ(TFrmEspera().message(), QStringLiteral("Exportando a Excel, espere un momento por favor."));
    wait.start();
    EXPECT_EQ(wait.elapsedText(), QStringLiteral("0h:00m:00s"));
    // 3,500 ms shows as 3 seconds, cut off and not rounded. The dropped half second is kept in the
    // total: 7,500 s more makes 7,503.5 s, which is 2h:05m:03s.
    fixed.fixedClock()->advance(3500);
    // Called by hand, so this test needs neither a shown window nor real waiting.
    wait.tick();
    EXPECT_EQ(wait.elapsedText(), QStringLiteral("0h:00m:03s"));
    fixed.fixedClock()->advance((2 * 3600 + 5 * 60) * 1000);
    wait.tick();
    EXPECT_EQ(wait.elapsedText(), QStringLiteral("2h:05m:03s"));
    EXPECT_FALSE(wait.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(TFrmEspera, ShownWindowRunsItsTimerAndStaysUntilFreed)
{
    Clock::Scope fixed(kStart);
    TFrmEspera wait;
    wait.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wait));
    // Showing the window is enough to start its clock; start() is not called here. The 61 seconds
    // pass on the fixed clock only.
    fixed.fixedClock()->advance(61000);
    // Real time for the window's own timer to fire, two periods plus a margin. The fixed clock
    // stands still meanwhile, so the expected text is exact.
    QTest::qWait(TFrmEspera::kTickMsecs * 2 + 100);
    EXPECT_EQ(wait.elapsedText(), QStringLiteral("0h:01m:01s"));
    // Neither closing nor Escape may hide this window; it goes away when the object is destroyed
    // at the end of the test.
    wait.close();
    QTest::keyClick(&wait, Qt::Key_Escape);
    EXPECT_TRUE(wait.isVisible());
}

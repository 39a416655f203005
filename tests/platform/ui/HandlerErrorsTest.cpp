// Errors raised by the handlers the framework connects: each kind of handler fails once
// under real events inside a running event loop; the error reaches the error display and
// the next use of the same control works.
#include "DataAwareFixture.h"

#include "platform/core/Exception.h"
#include "platform/ui/TBitBtn.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBNavigator.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// The test compares the displayed text with this one, so the message has to reach the display
// unaltered.
const QString kFailure = QStringLiteral("Dato rechazado por el manejador");

// Gives the scenario functions below a window, a handler that fails once and a list of the
// displayed errors. Those functions are free functions that take the fixture by reference, so its
// members have to be public.
class HandlerErrorsTest : public DataAwareTest {
public:
    void SetUp() override
    {
        DataAwareTest::SetUp();
        window.resize(400, 300);
        new QVBoxLayout(&window);
    }

    // The handler under test: raises the first time it runs, counts every run.
    void handler()
    {
        // Counted before the throw, so the failed run is included: two uses of a control must end
        // with runs at 2.
        ++runs;
        if (runs == 1)
            throw Exception(kFailure);
    }

    // Runs drive from inside an event loop, as the program's handlers run; the loop must
    // come back to quit.
    bool runInEventLoop(const std::function<void()>& drive)
    {
        QEventLoop loop;
        bool finished = false;
        // The zero timer fires once exec is running, so drive works under a live loop. Capturing
        // by reference holds because exec does not return before the locals are done with.
        QTimer::singleShot(0, &loop, [&] {
            drive();
            finished = true;
            loop.quit();
        });
        // If the quit after drive is never reached, this limit ends exec and finished is still
        // false, which the test reports instead of hanging.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return finished;
    }

    // Waits for activation, not just visibility: the shortcut and focus scenarios need the active
    // window to receive their keys.
    void showWindow()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // As a member of the derived fixture, the window and the controls in it are destroyed before
    // the base fixture's data source and dataset.
    QWidget window;
    int runs = 0;
    QStringList shown;
    // Declared after shown because its callback writes there: members are destroyed in reverse
    // order, so the scope ends while the list still exists.
    UiErrors::Scope errors{[this](const Exception& e) { shown << e.message(); }};
};

struct HandlerCase {
    const char* name;
    // Builds the control in the window, connects the fixture's handler and uses the
    // control twice as a user does.
    std::function<void(HandlerErrorsTest&)> useTwice;
};

// Uses WithParamInterface and not TestWithParam, because the fixture already has a gtest Test base
// through DataAwareTest.
class HandlerErrorsCase : public HandlerErrorsTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(HandlerErrorsCase, IsShownAndTheProgramGoesOn)
{
    const bool loopWentOn = runInEventLoop([this] { GetParam().useTwice(*this); });
    EXPECT_TRUE(loopWentOn);
    // Exactly one entry: the first run's error was displayed once, not twice, and the second run
    // displayed nothing.
    EXPECT_EQ(shown, QStringList{kFailure});
    EXPECT_EQ(runs, 2);
}

void clickSpeedButton(HandlerErrorsTest& t)
{
    auto* b = new TSpeedButton(&t.window);
    // The button is not added to the window's layout, so it gets its size by hand to be clickable.
    b->resize(28, 28);
    b->OnClick = [&t] { t.handler(); };
    t.showWindow();
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
}

void clickNavigator(HandlerErrorsTest& t)
{
    auto* nav = new TDBNavigator(&t.window);
    nav->setDataSource(t.source.get());
    nav->resize(300, 28);
    nav->OnClick = [&t](TDBNavigator*, TNavigateBtn) { t.handler(); };
    t.showWindow();
    QTest::mouseClick(nav->button(TNavigateBtn::nbNext), Qt::LeftButton);
    QTest::mouseClick(nav->button(TNavigateBtn::nbNext), Qt::LeftButton);
    // Two steps from record 1 end on 3, so the first click's move stands although its handler
    // raised.
    EXPECT_EQ(t.ds->recNo(), 3);
}

void pressActionShortcut(HandlerErrorsTest& t)
{
    auto* action = new QAction(QStringLiteral("Exportar"), &t.window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // A shortcut responds only once its action belongs to a widget; being a child object of the
    // window is not enough.
    t.window.addAction(action);
    UiErrors::connect(action, &QAction::triggered, &t.window, [&t] { t.handler(); });
    t.showWindow();
    QTest::keyClick(&t.window, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&t.window, Qt::Key_K, Qt::ControlModifier);
}

void doubleClickGrid(HandlerErrorsTest& t)
{
    auto* grid = new TDBGrid(&t.window);
    t.window.layout()->addWidget(grid);
    grid->setDataSource(t.source.get());
    grid->OnDblClick = [&t](TDBGrid*) { t.handler(); };
    t.showWindow();
    const QModelIndex cell = grid->model()->index(1, 0);
    grid->setCurrentIndex(cell);
    // visualRect answers in viewport coordinates, so the double clicks go to the viewport and not
    // to the grid itself.
    const QPoint at = grid->visualRect(cell).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

void leaveChangedEditor(HandlerErrorsTest& t)
{
    auto* edit = new TDBEdit(&t.window);
    edit->setDataSource(t.source.get());
    edit->setDataField(QStringLiteral("NOM_CURS"));
    auto* next = new QLineEdit(&t.window);
    t.window.layout()->addWidget(edit);
    t.window.layout()->addWidget(next);
    // The handler hangs on the field, not on the editor: it runs when leaving the editor hands the
    // changed text to the field.
    t.field("NOM_CURS")->OnValidate = [&t](TField*) { t.handler(); };
    t.showWindow();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("X"));
    QTest::keyClick(edit, Qt::Key_Tab);
    // The rejected text keeps the focus in the editor, from a deferred call.
    EXPECT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
    // Nothing is typed again. The X of the first attempt is still in the editor, and this second
    // exit passes validation and stores ALGEBRAX.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(t.field("NOM_CURS")->asString(), QStringLiteral("ALGEBRAX"));
}

void runDeferredCall(HandlerErrorsTest& t)
{
    UiErrors::later(&t.window, [&t] { t.handler(); });
    UiErrors::later(&t.window, [&t] { t.handler(); });
    // Both calls are queued before either runs. If the first one's error stopped the queue, runs
    // would stay at 1 and this wait would time out.
    EXPECT_TRUE(QTest::qWaitFor([&t] { return t.runs == 2; }));
}

void acceptDialog(HandlerErrorsTest& t)
{
    auto* dialog = new QDialog(&t.window);
    auto* ok = new TBitBtn(dialog);
    ok->setKind(TBitBtn::Kind::Ok);
    ok->resize(80, 28);
    // Runs before the dialog is accepted, so raising here prevents the close, and the second
    // click, which does not raise, lets it through.
    ok->OnClick = [&t] { t.handler(); };
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTest::mouseClick(ok, Qt::LeftButton);
    // A failed accept leaves the dialog open, without a result.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 0);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
}

// The lambda turns each case name into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Handlers, HandlerErrorsCase,
                         ::testing::Values(HandlerCase{"SpeedButtonClick", clickSpeedButton},
                                           HandlerCase{"NavigatorClick", clickNavigator},
                                           HandlerCase{"ActionShortcut", pressActionShortcut},
                                           HandlerCase{"GridDoubleClick", doubleClickGrid},
                                           HandlerCase{"EditorChange", leaveChangedEditor},
                                           HandlerCase{"DeferredCall", runDeferredCall},
                                           HandlerCase{"DialogAccept", acceptDialog}),
                         [](const ::testing::TestParamInfo<HandlerCase>& info) { return std::string(info.param.name); });

} // namespace

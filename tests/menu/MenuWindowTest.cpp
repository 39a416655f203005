// The launch hand-off and the menu window with the real module docked into it.
#include "MenuEnvironment.h"

#include "menu/host/TLaunchHandOff.h"
#include "menu/host/TMenuWindow.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"

#include "tarvel/HwParams.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <gtest/gtest.h>

namespace {

// The launch text the parameters library holds, taken as a program takes it.
QString takeParams()
{
    QLibrary lib(QDir(menutest::libraryFolder()).filePath(QStringLiteral("libHwParams.so")));
    auto get = reinterpret_cast<HwGetParamsFunction>(lib.resolve("GetParams"));
    if (!get)
        return QStringLiteral("<no GetParams: %1>").arg(lib.errorString());
    const char16_t* text = nullptr;
    get(&text);
    return text ? QString::fromUtf16(text) : QString();
}

class MenuHandOff : public ::testing::Test {
protected:
    static void SetUpTestSuite() { menutest::useTestFolders(); }
};

TEST_F(MenuHandOff, LeavesTheLaunchTextInBothPlacesAndWithdrawsIt)
{
    const QString text = TLaunchHandOff::newLaunchText(QStringLiteral("KBiZelcu"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("KBiZelcu ")));
    EXPECT_NE(text, TLaunchHandOff::newLaunchText(QStringLiteral("KBiZelcu")));

    const TLaunchHandOff::Result r = TLaunchHandOff::leave(text, menutest::libraryFolder());
    EXPECT_TRUE(r.parameters) << r.problem.toStdString();
    EXPECT_TRUE(r.registry) << r.problem.toStdString();
    EXPECT_EQ(TLaunchHandOff::registryText(), text);
    EXPECT_TRUE(TLaunchHandOff::registryFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_EQ(takeParams(), text);
    EXPECT_EQ(takeParams(), QString());

    TLaunchHandOff::leave(text, menutest::libraryFolder());
    TLaunchHandOff::withdraw(menutest::libraryFolder());
    EXPECT_EQ(TLaunchHandOff::registryText(), QString());
    EXPECT_EQ(takeParams(), QString());
}

class MenuWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { menutest::useTestFolders(); }
    void SetUp() override { scope = std::make_unique<DialogService::Scope>(dialogs); }
    void TearDown() override
    {
        scope.reset();
        EXPECT_EQ(dialogs.pending(), 0);
    }

    RecordingDialogService dialogs;
    std::unique_ptr<DialogService::Scope> scope;
};

TEST_F(MenuWindow, DocksTheProgramResizesItAndUnloadsIt)
{
    TMenuWindow window(menutest::libraryFolder());
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(window.loginDirectly(LoginSettings::demo()));
    EXPECT_FALSE(window.isProgramOpen());

    ASSERT_TRUE(window.openProgram(QStringLiteral("KBiZelcu"))) << window.lastError().toStdString();
    QPointer<QWidget> form = window.programForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmBiZelcu"));
    EXPECT_EQ(form->parentWidget(), window.dockArea());
    EXPECT_FALSE(form->isWindow());
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(window.programWindowId(), 0u);
    // The module took the launch text the menu left.
    EXPECT_EQ(TLaunchHandOff::registryText(), QString());
    EXPECT_EQ(takeParams(), QString());

    const QSize area = window.dockArea()->size();
    EXPECT_EQ(form->maximumSize(), QSize(area.width() - 2, area.height() - 18));
    EXPECT_EQ(form->geometry(), QRect(QPoint(0, 0), form->maximumSize()));
    window.resize(900, 600);
    QApplication::processEvents();
    const QSize smaller = window.dockArea()->size();
    ASSERT_NE(smaller, area);
    EXPECT_EQ(form->maximumSize(), QSize(smaller.width() - 2, smaller.height() - 18));

    window.closeProgram();
    EXPECT_FALSE(form);
    EXPECT_FALSE(window.isProgramOpen());
    EXPECT_EQ(window.programWindowId(), 0u);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();

    // The program opens again after it was closed.
    ASSERT_TRUE(window.openProgram(QStringLiteral("KBiZelcu"))) << window.lastError().toStdString();
    form = window.programForm();
    window.close();
    EXPECT_FALSE(form);
}

TEST_F(MenuWindow, ProgramsOpenOnlyAfterTheLogin)
{
    TMenuWindow window(menutest::libraryFolder());
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(window.openProgram(QStringLiteral("KBiZelcu")));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Ingrese con su usuario antes de abrir un programa.")});
}

TEST_F(MenuWindow, ModuleThatCannotBeLoadedIsReported)
{
    TMenuWindow window(QStringLiteral("/nonexistent"));
    ASSERT_TRUE(window.loginDirectly(LoginSettings::demo()));
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(window.openProgram(QStringLiteral("KBiZelcu")));
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("Educación No Formal"));
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith(QStringLiteral("No fue posible cargar el programa /nonexistent/libKBiZelcu.so")))
        << dialogs.calls()[0].text.toStdString();
    EXPECT_FALSE(window.isProgramOpen());
    // A start that failed leaves no launch text behind.
    EXPECT_EQ(TLaunchHandOff::registryText(), QString());
}

TEST_F(MenuWindow, UnknownProgramIsRefused)
{
    TMenuWindow window(menutest::libraryFolder());
    ASSERT_TRUE(window.loginDirectly(LoginSettings::demo()));
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(window.openProgram(QStringLiteral("KNmContr")));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("El programa KNmContr no está en el menú.")});
}

} // namespace

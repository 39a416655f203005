// Information help keys: which location a field opens and how, the labels' look as the
// locations change, clicks, and labels that go away.
#include "CompanionScope.h"
#include "components/TKsInfoAyuda.h"

#include "session/THwParamsLibrary.h"
#include "platform/core/Exception.h"
#include "platform/core/LibraryLoader.h"
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"
#include "platform/ui/UiErrors.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The event goes straight to the label, so the point may lie outside its rectangle, where real
// mouse input would find another widget. The held buttons are none, as they are once a single
// pressed button has been let go.
void sendRelease(QLabel* label, Qt::MouseButton button, QPoint at)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), label->mapToGlobal(QPointF(at)), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &release);
}

// Sends a release alone, with no press before it. The centre of the rectangle keeps the point
// inside the label.
void click(QLabel* label, Qt::MouseButton button = Qt::LeftButton)
{
    sendRelease(label, button, label->rect().center());
}

// A form with the two help labels, a suite tree with a help page and the real parameters
// library; nothing is started, the shell only records.
class InfoAyudaTest : public ::testing::Test {
protected:
    // The skip returns from SetUp before any label exists, and GoogleTest then leaves out the test
    // body, so no test sees the null label pointers.
    void SetUp() override
    {
        if (CompanionScope::companionFolder().isEmpty())
            GTEST_SKIP() << "the parameters library is not built";
        library = std::make_unique<CompanionScope>(CompanionScope::companionFolder());
        // The temporary folder becomes the suite's home; the targets expected for relative paths
        // therefore start with home.path().
        home.useAsTarvelHome();
        QDir(home.path()).mkpath(QStringLiteral("Ayuda"));
        // An empty file is enough. It gives the folder a real name, Contratos.htm, which a
        // location typed in another case has to be matched to.
        QFile page(home.file(QStringLiteral("Ayuda/Contratos.htm")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        form.resize(300, 100);
        identificacion = new QLabel(QStringLiteral("Identificación"), &form);
        modalidad = new QLabel(QStringLiteral("Modalidad Académica"), &form);
        identificacion->setGeometry(0, 0, 120, 20);
        modalidad->setGeometry(0, 30, 160, 20);
        form.show();
        // The last argument is the element of the location list that belongs to the field, counted
        // from 0. The two codes are given in different case, while the tests ask for them in
        // either.
        ayuda.asignar(identificacion, QStringLiteral("cod_empl"), 0);
        ayuda.asignar(modalidad, QStringLiteral("COD_MODI"), 1);
    }

    // Demands four signs at once: a cursor of its own, the hand shape, the underline and a
    // tooltip. A false result only says that at least one is missing, so a test for the plain look
    // has to check them one by one.
    static bool looksLinked(const QLabel* label)
    {
        return label->testAttribute(Qt::WA_SetCursor) && label->cursor().shape() == Qt::PointingHandCursor
            && label->font().underline() && !label->toolTip().isEmpty();
    }

    // Members are destroyed in reverse order: ayuda goes first, then the form with its labels,
    // then the scopes, and the library scope last. Keep ayuda below the form and each scope below
    // the object it refers to.
    std::unique_ptr<CompanionScope> library;
    TempDir home;
    RecordingShell shell;
    Shell::Scope shellScope{shell};
    QStringList errors;
    // Gathers the messages of errors reported through UiErrors. The lambda writes to errors, which
    // is declared above it so that it outlives the scope.
    UiErrors::Scope errorScope{[this](const Exception& e) { errors << e.message(); }};
    QWidget form;
    // The form owns both labels as their parent; these pointers only give access to them.
    QLabel* identificacion = nullptr;
    QLabel* modalidad = nullptr;
    TKsInfoAyuda ayuda;
};

TEST_F(InfoAyudaTest, EachFieldTakesItsElementOfTheList)
{
    // The leading comma makes element 0 empty. It still counts as an element, so the path stays
    // with COD_MODI at 1 instead of sliding to COD_EMPL.
    ayuda.setLocalizaciones(QStringLiteral(",modules/libKBiModac.so"));
    EXPECT_EQ(ayuda.localizacion(QStringLiteral("cod_empl")), QString());
    EXPECT_EQ(ayuda.localizacion(QStringLiteral("cod_modi")), QStringLiteral("modules/libKBiModac.so"));
    EXPECT_EQ(ayuda.localizacion(QStringLiteral("Cod_Modi")), QStringLiteral("modules/libKBiModac.so"));
    // A code that was never assigned gives an empty string, the same answer as an empty element.
    EXPECT_EQ(ayuda.localizacion(QStringLiteral("NOM_CURS")), QString());

    // Blanks around each element are dropped, while the address itself stays as written.
    ayuda.setLocalizaciones(QStringLiteral(" Ayuda/Contratos.htm , https://srv/modalidad.aspx "));
    EXPECT_EQ(ayuda.localizacion(QStringLiteral("COD_EMPL")), QStringLiteral("Ayuda/Contratos.htm"));
    EXPECT_EQ(ayuda.localizacion(QStringLiteral("COD_MODI")), QStringLiteral("https://srv/modalidad.aspx"));

    // A list shorter than the codes asked leaves the rest without a location.
    ayuda.setLocalizaciones(QStringLiteral("Ayuda/Contratos.htm"));
    EXPECT_EQ(ayuda.localizacion(QStringLiteral("COD_MODI")), QString());
    // Having no location is not an error: abrir returns false, throws nothing and leaves the shell
    // alone.
    EXPECT_FALSE(ayuda.abrir(QStringLiteral("COD_MODI")));
    EXPECT_TRUE(shell.calls().isEmpty());
}

// Each row ends in one of three ways: a blank location is ignored, a good one reaches the shell
// once, and one that climbs too far raises EInOutError. In the first and last the shell must
// record nothing.
TEST_F(InfoAyudaTest, LocationsOpenAsUrlsOrSuitePathsAndNeverLeaveTheTree)
{
    const QString h = home.path();
    // Where opens is false, action and target are fillers that no check reads. The rows show the
    // path rules: C:\Tarvel stands for the home folder and D: for drive_d below it.
    // "./Ayuda/x/../Contratos.htm" steps down and back up, so it stays inside, but
    // "Ayuda/../../secreto.txt" goes one level down and two up and is refused. An absolute path
    // without ".." is passed on unchanged.
    struct Case {
        QString location;
        bool opens;              // something is asked of the shell
        RecordingShell::Action action;
        QString target;          // what the shell is given
        bool refused;            // EInOutError, nothing opened
    } cases[] = {
        {QString(), false, {}, {}, false},
        {QStringLiteral("   "), false, {}, {}, false},
        {QStringLiteral("ayuda\\CONTRATOS.htm"), true, RecordingShell::Action::OpenDocument, h + "/Ayuda/Contratos.htm", false},
        {QStringLiteral("modules/libKBiModac.so"), true, RecordingShell::Action::OpenDocument, h + "/modules/libKBiModac.so", false},
        {QStringLiteral("./Ayuda/x/../Contratos.htm"), true, RecordingShell::Action::OpenDocument, h + "/Ayuda/Contratos.htm", false},
        {QStringLiteral("C:\\Tarvel\\Ayuda\\Contratos.htm"), true, RecordingShell::Action::OpenDocument, h + "/Ayuda/Contratos.htm", false},
        {QStringLiteral("D:\\Manuales\\a.pdf"), true, RecordingShell::Action::OpenDocument, h + "/drive_d/Manuales/a.pdf", false},
        {QStringLiteral("/usr/share/doc/a.pdf"), true, RecordingShell::Action::OpenDocument, QStringLiteral("/usr/share/doc/a.pdf"), false},
        {QStringLiteral("https://srv/ayuda.aspx?p=KNmContr"), true, RecordingShell::Action::OpenUrl, QStringLiteral("https://srv/ayuda.aspx?p=KNmContr"), false},
        {QStringLiteral("HTTP://srv/ayuda"), true, RecordingShell::Action::OpenUrl, QStringLiteral("HTTP://srv/ayuda"), false},
        {QStringLiteral("file:///usr/share/doc/a.html"), true, RecordingShell::Action::OpenUrl, QStringLiteral("file:///usr/share/doc/a.html"), false},
        {QStringLiteral("../secreto.txt"), false, {}, {}, true},
        {QStringLiteral("Ayuda/../../secreto.txt"), false, {}, {}, true},
        {QStringLiteral("..\\..\\etc\\passwd"), false, {}, {}, true},
        {QStringLiteral("C:\\Tarvel\\..\\secreto.txt"), false, {}, {}, true},
        {QStringLiteral("/usr/share/../../etc/passwd"), false, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        // Forgets the calls of the previous row, so the count below belongs to this one.
        shell.clear();
        // The location under test is element 0, the one of COD_EMPL. A comma inside it would split
        // it, so no row may contain one.
        ayuda.setLocalizaciones(c.location + QStringLiteral(",x"));
        // Stays false when abrir throws, which lets the comparison after the catch serve the
        // refused rows as well.
        bool opened = false;
        try {
            opened = ayuda.abrir(QStringLiteral("COD_EMPL"));
            EXPECT_FALSE(c.refused) << "no error";
        } catch (const EInOutError&) {
            EXPECT_TRUE(c.refused);
        }
        EXPECT_EQ(opened, c.opens);
        // Fatal on purpose: with no recorded call, the index 0 used below would be out of range.
        ASSERT_EQ(shell.calls().size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(shell.calls()[0].action, c.action);
            EXPECT_EQ(shell.calls()[0].target, c.target);
        }
    }
}

TEST_F(InfoAyudaTest, OpeningHandsTheBrowserTextToTheParametersLibrary)
{
    ayuda.setLocalizaciones(QStringLiteral(",https://srv/modalidad.aspx"));
    // Shows that no text was waiting beforehand, so the one found after abrir comes from this
    // opening.
    EXPECT_EQ(THwParamsLibrary::takeLaunchText(), QString());
    EXPECT_TRUE(ayuda.abrir(QStringLiteral("COD_MODI")));
    EXPECT_EQ(THwParamsLibrary::takeLaunchText(), THwParamsLibrary::browserHandOffText());
}

TEST_F(InfoAyudaTest, ALeftClickOnALabelWithALocationOpensIt)
{
    ayuda.setLocalizaciones(QStringLiteral(",https://srv/modalidad.aspx"));

    // Three releases that must open nothing: a label whose element is empty, the wrong button, and
    // a left release beyond the right edge, at x = 165 on a label 160 wide.
    click(identificacion);
    click(modalidad, Qt::RightButton);
    sendRelease(modalidad, Qt::LeftButton, QPoint(modalidad->width() + 5, 5));
    EXPECT_TRUE(shell.calls().isEmpty());

    // This one is a full press and release made by QTest, unlike the lone releases above.
    QTest::mouseClick(modalidad, Qt::LeftButton);
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls()[0].action, RecordingShell::Action::OpenUrl);
    EXPECT_EQ(shell.calls()[0].target, QStringLiteral("https://srv/modalidad.aspx"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(InfoAyudaTest, ClickErrorsReachTheUserAndOpenNothing)
{
    // Element 0 climbs out of the home folder. On a click the exception has to end in UiErrors,
    // with the location in its message, rather than leave the event handler.
    ayuda.setLocalizaciones(QStringLiteral("../../etc/passwd,Ayuda/Contratos.htm"));
    click(identificacion);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("../../etc/passwd")));
    EXPECT_TRUE(shell.calls().isEmpty());

    errors.clear();
    // The recording shell now reports failure. The same EInOutError shows up in two ways: as a
    // collected message after a click, and as a thrown exception when abrir is called directly.
    shell.setResult(false);
    click(modalidad);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Ayuda/Contratos.htm")));
    EXPECT_THROW(ayuda.abrir(QStringLiteral("COD_MODI")), EInOutError);
}

TEST_F(InfoAyudaTest, AMissingParametersLibraryStopsTheOpening)
{
    TempDir empty;
    // Points the library search at an empty folder for the rest of the test, in place of the
    // folder chosen in SetUp.
    CompanionScope none(empty.path());
    ayuda.setLocalizaciones(QStringLiteral("Ayuda/Contratos.htm,https://srv/modalidad.aspx"));
    // The click tries a web address and the direct call below a document; both must fail on the
    // library before anything is asked of the shell.
    click(modalidad);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], THwParamsLibrary::loadErrorMessage());
    EXPECT_THROW(ayuda.abrir(QStringLiteral("COD_EMPL")), EOSError);
    EXPECT_TRUE(shell.calls().isEmpty());
}

TEST_F(InfoAyudaTest, EveryNewListUpdatesTheLook)
{
    // The label gets a tooltip of its own before it is assigned again. The end of the test expects
    // this text back once the location is gone.
    modalidad->setToolTip(QStringLiteral("Modalidad del curso"));
    ayuda.asignar(modalidad, QStringLiteral("COD_MODI"), 1);
    EXPECT_FALSE(looksLinked(identificacion));
    // The tooltip alone does not make the label look linked, since cursor and underline are still
    // missing.
    EXPECT_FALSE(looksLinked(modalidad));

    ayuda.setLocalizaciones(QStringLiteral("Ayuda/Contratos.htm,https://srv/modalidad.aspx"));
    EXPECT_TRUE(looksLinked(identificacion));
    EXPECT_TRUE(looksLinked(modalidad));
    EXPECT_TRUE(identificacion->toolTip().contains(QStringLiteral("Ayuda/Contratos.htm")));
    EXPECT_TRUE(modalidad->toolTip().contains(QStringLiteral("https://srv/modalidad.aspx")));

    // Element 0 is empty now, so the first label must lose each sign separately, while the second
    // only changes the address in its tooltip.
    ayuda.setLocalizaciones(QStringLiteral(",https://srv/otra.aspx"));
    EXPECT_FALSE(looksLinked(identificacion));
    EXPECT_FALSE(identificacion->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(identificacion->font().underline());
    EXPECT_EQ(identificacion->toolTip(), QString());
    EXPECT_TRUE(modalidad->toolTip().contains(QStringLiteral("https://srv/otra.aspx")));

    // An empty list takes the location from both labels.
    ayuda.setLocalizaciones(QString());
    EXPECT_FALSE(looksLinked(modalidad));
    EXPECT_EQ(modalidad->toolTip(), QStringLiteral("Modalidad del curso"));
    click(identificacion);
    click(modalidad);
    EXPECT_TRUE(shell.calls().isEmpty());
}

TEST_F(InfoAyudaTest, AssigningALabelAgainReplacesItsField)
{
    ayuda.setLocalizaciones(QStringLiteral("Ayuda/Contratos.htm,https://srv/modalidad.aspx"));
    // No new list is set after these two calls, so asignar itself must apply the current one.
    // Element 1 now belongs to the first label, and the second asks for element 2 of a list that
    // has only 0 and 1.
    ayuda.asignar(identificacion, QStringLiteral("COD_MODI"), 1);
    ayuda.asignar(modalidad, QStringLiteral("NOM_CURS"), 2);
    // Element 0 is still in the list, but no label carries this code any more, so there is no
    // location to give.
    EXPECT_EQ(ayuda.localizacion(QStringLiteral("cod_empl")), QString());
    EXPECT_FALSE(looksLinked(modalidad));
    EXPECT_TRUE(identificacion->toolTip().contains(QStringLiteral("https://srv/modalidad.aspx")));

    click(identificacion);
    click(modalidad);
    // Both labels were clicked and only the first has a location, hence a single call.
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls()[0].target, QStringLiteral("https://srv/modalidad.aspx"));
}

TEST_F(InfoAyudaTest, ADestroyedLabelIsForgotten)
{
    ayuda.setLocalizaciones(QStringLiteral("Ayuda/Contratos.htm,https://srv/modalidad.aspx"));
    // Deleting a child widget takes it out of its parent, so the form will not delete it a second
    // time.
    delete identificacion;
    identificacion = nullptr;
    // Setting a list updates the look of the assigned labels. The deleted one must be out of the
    // component by now, or this call would touch freed memory.
    ayuda.setLocalizaciones(QStringLiteral("Ayuda/Contratos.htm,https://srv/otra.aspx"));
    // The code went away with its label, although element 0 still holds a path.
    EXPECT_EQ(ayuda.localizacion(QStringLiteral("COD_EMPL")), QString());
    EXPECT_FALSE(ayuda.abrir(QStringLiteral("COD_EMPL")));
    EXPECT_TRUE(ayuda.abrir(QStringLiteral("COD_MODI")));
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls()[0].target, QStringLiteral("https://srv/otra.aspx"));

    // A label can be assigned again after another one went away.
    auto* nueva = new QLabel(QStringLiteral("Identificación"), &form);
    // The list set earlier still applies, so the new label looks linked at once.
    ayuda.asignar(nueva, QStringLiteral("cod_empl"), 0);
    EXPECT_TRUE(looksLinked(nueva));
}

} // namespace

// Works without the fixture because the label has to live longer than the component. The inner
// block ends the component's life while the list is still set, so restoring the look falls to its
// destructor.
TEST(InfoAyuda, LabelsOutliveTheComponentAndLookPlainAgain)
{
    QLabel label(QStringLiteral("Identificación"));
    label.resize(100, 20);
    RecordingShell shell;
    Shell::Scope shellScope(shell);
    {
        TKsInfoAyuda ayuda;
        ayuda.asignar(&label, QStringLiteral("cod_empl"), 0);
        ayuda.setLocalizaciones(QStringLiteral("https://srv/ayuda.aspx"));
        EXPECT_TRUE(label.font().underline());
    }
    EXPECT_FALSE(label.font().underline());
    EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(label.toolTip(), QString());
    // The click comes after the component is gone and must find nothing that still opens the
    // address.
    click(&label);
    EXPECT_TRUE(shell.calls().isEmpty());
}

/*
 * Drives the master form through a small program form, from login and permissions to company
 * change, menus, hints and host criteria. A test sets up the session from the host's arguments,
 * builds the form on a recording server and shows it, and that first show performs the login. The
 * checks then read the form, the session and the list of calls the server received. Message boxes
 * go to a recording service that answers from a script and reports what did not match it. The
 * session is shared by the whole module, so a newly started form replaces the one before it. The
 * designer tests share one form and have to leave it as they found it.
 */
#include "MasterFormFixture.h"

#include "audit/TKDatasetLog.h"
#include "data/SDCOMConnection.h"
#include "platform/core/SuitePaths.h"
#include "components/TKNavegador.h"
#include "components/TKPField.h"
#include "components/TKsDivPol.h"
#include "components/TKsFecha.h"
#include "components/TKsCmbCodigo.h"
#include "components/TTarvelDBgrid.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "session/TSessionContext.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/TDBNavigator.h"
#include "platform/ui/TSpeedButton.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace masterfixture;

namespace {

// Keeps the user's real registry file and suite tree out of the tests.
class ConfigHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Both variables point into one temporary directory and must be set before the first form
        // starts. Test environments are set up ahead of all tests, which guarantees that order.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("TARVEL_HOME", m_dir.filePath(QStringLiteral("tarvel")).toUtf8());
    }
    // Removes its tree when destroyed, so it has to live as long as the tests do.
    QTemporaryDir m_dir;
};
// Registered during static initialisation, so no main() of its own is needed. The framework takes
// ownership of the object and deletes it at the end.
const auto* const g_configHome = ::testing::AddGlobalTestEnvironment(new ConfigHome);

struct Started {
    // Declared before the form and so released after it. The test keeps its own reference, which
    // lets it read the recorded calls while the form uses the same server.
    std::shared_ptr<RecordingServer> server;
    std::unique_ptr<TestProgramForm> form;
};

// Logs a demo user in through the form's start-up (as the first show does).
Started startForm(const HostLoadArguments& arguments,
                  std::function<void(QVariant&, QVariantList&)> editLogin = {})
{
    // The session must be in place before the form is built and shown, because the login takes its
    // user, company and program from it.
    startSession(arguments);
    Started s;
    s.server = std::make_shared<RecordingServer>(localServer());
    // Has to be set before show(), which is when the login runs. The function may change both the
    // result code and the answer list that the form is about to read.
    s.server->editLogin = std::move(editLogin);
    s.form = std::make_unique<TestProgramForm>(s.server);
    s.form->show();
    return s;
}

// Asks whether the button belongs to the navigator's visible set. That holds or not regardless of
// whether the form is on the screen.
bool visible(const TDBNavigator* nav, TNavigateBtn b) { return nav->visibleButtons().contains(b); }

// ---------------------------------------------------------------------------------------
// A designer user, logged in once for the suite.

class MasterFormAsDesigner : public ::testing::Test {
protected:
    // Logs in once for all tests of this fixture. The dialog service is a local one, since the
    // fixture's own member exists only while a test runs.
    static void SetUpTestSuite()
    {
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        s_started = new Started(startForm(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"))));
        ASSERT_EQ(dialogs.problems(), QString());
    }
    static void TearDownTestSuite()
    {
        // Deleted here and not left to the end of the process, because widgets must be gone before
        // the application object is.
        delete s_started;
        s_started = nullptr;
    }
    // Only the call log is cleared between tests. The selected company, the query and the menus
    // stay as the previous test left them, so a test that changes them has to put them back.
    void SetUp() override
    {
        ASSERT_TRUE(s_started->form->accessGranted()) << s_started->form->errors.join('\n').toStdString();
        form = s_started->form.get();
        server = s_started->server.get();
        server->calls.clear();
    }
    void selectCompany(const QString& code)
    {
        // A code missing from the combo, such as "0" for all companies, is appended once and found
        // again on later calls, because the form is shared.
        int index = form->cmbEmpresa()->indexOfCodigo(code);
        if (index < 0) {
            form->cmbEmpresa()->addItemCodigo(QStringLiteral("Todas"), code);
            index = form->cmbEmpresa()->count() - 1;
        }
        form->cmbEmpresa()->setCurrentIndex(index);
        // Selecting the index does not tell the server by itself. The handler is called by hand,
        // and the company test relies on this giving exactly one AsignaEmpresa for each selection.
        form->cmbEmpresaChange();
    }

    static Started* s_started;
    TestProgramForm* form = nullptr;
    RecordingServer* server = nullptr;
    // Must stand before the scope: members are built in order and destroyed in reverse, so the
    // service exists for as long as the scope refers to it.
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
};
Started* MasterFormAsDesigner::s_started = nullptr;

// Covers the state right after the login, before a query, and then the first query. It expects
// company 1 still to be selected, so the other tests of the fixture return to it.
TEST_F(MasterFormAsDesigner, LogsInAndShowsData)
{
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    EXPECT_FALSE(form->terminateRequested());
    const TSessionContext& s = sessionContext();
    EXPECT_EQ(s.gStTipoUsuario, QStringLiteral("D"));
    EXPECT_EQ(form->pnlPrograma()->text(), QStringLiteral("KBiZelcu"));
    EXPECT_EQ(form->pnlUsuario()->text(), s.gStUsuarioWindows + QStringLiteral(":TARVEL"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Registro de Cursos"));
    EXPECT_GE(form->cmbEmpresa()->count(), 4);
    EXPECT_EQ(form->cmbEmpresa()->codigo(), QStringLiteral("1"));
    EXPECT_EQ(form->CdsGnEmpre()->fieldByName(QStringLiteral("COD_EMPR"))->asInteger(), 1);
    // The expected caption is built from elements 0 and 1 of the login answer, shown as Motor and
    // Base, so the test does not depend on which engine serves it. For the local protocol the
    // server reads "base local".
    EXPECT_EQ(form->InfoBde()->text(),
              TfrmFormaMaestro::infoBdeCaption(var::toString(form->loginAnswer().value(0)),
                                               var::toString(form->loginAnswer().value(1)), QStringLiteral("base local"),
                                               QStringLiteral("LOCAL")));
    EXPECT_TRUE(form->InfoBde()->text().endsWith(QStringLiteral("     Protocolo: LOCAL")));
    EXPECT_TRUE(form->Bandera());
    EXPECT_EQ(form->KDtstLgFrm()->dataSet(), form->qry);
    EXPECT_EQ(form->KDtstLgFrm()->usua(), QStringLiteral("TARVEL"));
    EXPECT_TRUE(form->KDtstLgFrm()->enabled());
    EXPECT_EQ(form->KDtstLgFrm()->closeTime(), 60000);
    EXPECT_GE(form->gSmCantHilos(), 1);

    // Until the user queries, the grid is empty; a query then shows the company's rows.
    EXPECT_TRUE(form->qry->active());
    // The dataset is open but holds no rows, and editing by typing is off until there are some.
    EXPECT_EQ(form->qry->recordCount(), 0);
    EXPECT_FALSE(form->dtsFrm()->autoEdit());
    // An empty text adds no condition, so the query returns the rows of the selected company.
    form->qbe().kquery(QString());
    EXPECT_GT(form->qry->recordCount(), 0);
    EXPECT_EQ(form->Panel4()->text(), QString::number(form->qry->recordCount()));
    EXPECT_TRUE(form->dtsFrm()->autoEdit());
    EXPECT_EQ(form->qry->fieldByName(QStringLiteral("COD_EMPR"))->asInteger(), 1);
    EXPECT_GT(form->DBGFrm()->tableModel()->rowCount(), 0);
}

TEST_F(MasterFormAsDesigner, CompanyChangeIncludingZero)
{
    TDBNavigator* nav = form->KNvgdrFrm();
    // A precondition: if the insert button were missing from the start, finding it hidden for
    // company 0 would prove nothing.
    ASSERT_TRUE(visible(nav, TNavigateBtn::nbInsert));
    // The panel's colours are compared with the form's own palette and not with fixed values,
    // which differ between desktop styles.
    const QColor buttonFace = form->palette().color(QPalette::Button);
    const QColor infoTip = form->palette().color(QPalette::ToolTipBase);

    selectCompany(QStringLiteral("2"));
    EXPECT_EQ(form->applicationTag(), 2);
    EXPECT_EQ(sessionContext().gStCodiEmpr, QStringLiteral("2"));
    EXPECT_EQ(form->qbe().codEmpr(), QStringLiteral("2"));
    EXPECT_EQ(form->CdsGnEmpre()->fieldByName(QStringLiteral("COD_EMPR"))->asInteger(), 2);
    EXPECT_EQ(form->Panel4()->palette().color(QPalette::Window), infoTip);
    // After the change the query carries a condition that no row meets, so the rows of the
    // previous company do not stay on view under the new one.
    EXPECT_TRUE(form->qry->commandText().contains(QStringLiteral("1=0"))) << form->qry->commandText().toStdString();

    // Company 0 stands for all of them. It becomes the current number, while the session's company
    // code stays at "2". Inserting is taken away, and the tag on the navigator marks that state.
    selectCompany(QStringLiteral("0"));
    EXPECT_EQ(form->applicationTag(), 0);
    EXPECT_EQ(sessionContext().gSmEmpresaActual, 0);
    EXPECT_EQ(sessionContext().gStCodiEmpr, QStringLiteral("2")) << "0 is no company of the session";
    EXPECT_FALSE(visible(nav, TNavigateBtn::nbInsert));
    EXPECT_EQ(component::tag(nav), 1);
    EXPECT_TRUE(form->qry->commandText().contains(QStringLiteral(" WHERE 1=0"))) << form->qry->commandText().toStdString();
    EXPECT_EQ(form->qry->recordCount(), 0);

    // Returning to company 1 brings back the insert button and the plain colour, and also leaves
    // the shared form on the company that the other tests expect.
    selectCompany(QStringLiteral("1"));
    EXPECT_TRUE(visible(nav, TNavigateBtn::nbInsert));
    EXPECT_EQ(form->Panel4()->palette().color(QPalette::Window), buttonFace);

    // Other calls may come between, so only AsignaEmpresa is collected. Comparing the whole list
    // checks the order, the numeric type and that no company was sent twice.
    QList<QVariantList> assigned;
    for (const auto& c : server->calls) {
        if (c.method == QLatin1String("AsignaEmpresa"))
            assigned << c.args.value(0).toList();
    }
    EXPECT_EQ(assigned, (QList<QVariantList>{{2}, {0}, {1}}));
}

TEST_F(MasterFormAsDesigner, VexflagsAreReadAndEnableTheirItem)
{
    EXPECT_TRUE(form->menuItem(QStringLiteral("MnuIGnVexif"))->isEnabled());
    EXPECT_EQ(sessionContext().gLsVexflags, (QStringList{QStringLiteral("BIZ_VERIFICA"), QStringLiteral("BIZ_ADJUNTOS")}));
    const QString program = sessionContext().gStNombProg;
    // The flags belong to a program name and are read again on a company change. A name without
    // flags must empty the list and disable the menu item.
    sessionContext().gStNombProg = QStringLiteral("KSinFlags");
    selectCompany(QStringLiteral("1"));
    EXPECT_FALSE(form->menuItem(QStringLiteral("MnuIGnVexif"))->isEnabled());
    EXPECT_TRUE(sessionContext().gLsVexflags.isEmpty());
    // The real name goes back first and the company is selected again after it, so the flags are
    // reloaded for the tests that follow.
    sessionContext().gStNombProg = program;
    selectCompany(QStringLiteral("1"));
}

TEST_F(MasterFormAsDesigner, DeclinedDeleteKeepsTheRow)
{
    form->qbe().kquery(QString());
    const int before = form->qry->recordCount();
    ASSERT_GT(before, 0);
    // The answer is queued before the delete, because the question is asked from inside it.
    // Cancelling raises EAbort, which stops the delete before the row is removed.
    dialogs.expect(MsgButton::Cancel);
    EXPECT_THROW(form->qry->deleteRecord(), EAbort);
    EXPECT_EQ(form->qry->recordCount(), before);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Eliminar Registro ?"));
    EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("Registro de Cursos"));
    EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Confirmation);
    EXPECT_EQ(dialogs.calls()[0].buttons, MsgButtons::OkCancel);
    EXPECT_FALSE(form->KNvgdrFrm()->confirmDelete()) << "the navigator asks no second time";
}

TEST_F(MasterFormAsDesigner, GuardsChainToTheProgramsHandlers)
{
    // An allowed user's edit passes the guard.
    form->qbe().kquery(QString());
    // The guard runs inside edit() and would throw for a user without the permission. Reaching the
    // Edit state shows that it let the call through.
    form->qry->edit();
    EXPECT_EQ(form->qry->state(), TDataSetState::Edit);
    form->qry->cancel();

    // The optional before-post hook sets the audit time from the server first.
    int previous = 0;
    // Assigned before the registration below, so that the form finds a handler to chain to. The
    // counter shows that it runs, and that it runs once.
    form->qry->BeforePost = [&](TDataSet* d) {
        ++previous;
        EXPECT_FALSE(d->fieldByName(QStringLiteral("ACT_HORA"))->isNull());
    };
    form->registrarBeforePost(form->qry);
    form->qry->edit();
    // Emptied on purpose: the handler above finds the field filled only if the form has set the
    // server's time before passing control on.
    form->qry->fieldByName(QStringLiteral("ACT_HORA"))->setValue(var::null());
    server->calls.clear();
    // Called directly and not through post(), so no row is written. The cancel() further down then
    // drops the edit.
    form->BeforePostMaestro(form->qry);
    EXPECT_EQ(previous, 1);
    EXPECT_TRUE(server->methods().contains(QStringLiteral("BuscarFechaServidor")));
    form->qry->cancel();

    // Datasets never registered are left alone.
    TClientDataSet other;
    form->BeforePostMaestro(&other);
    EXPECT_EQ(previous, 1);
}

namespace {

// Opaque pixels of an image that are not grey.
int colouredPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Partly transparent pixels are left out, since blending at the edges of a glyph would
            // blur the result. Equal red, green and blue means grey, and that includes black and
            // white.
            if (qAlpha(px) == 255 && !(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px)))
                ++n;
        }
    return n;
}

} // namespace

TEST_F(MasterFormAsDesigner, ButtonsOfWorkToComeLookDisabled)
{
    form->show();
    for (const char* name : {"spbReporte", "spbPreview"}) {
        SCOPED_TRACE(name);
        TSpeedButton* b = form->speedButton(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr);
        ASSERT_FALSE(b->isEnabled());
        const QImage disabled = b->grab().toImage();
        // Enabled only long enough to capture the second picture and disabled again at once,
        // because the form is shared and the layout test expects these buttons disabled.
        b->setEnabled(true);
        const QImage enabled = b->grab().toImage();
        b->setEnabled(false);
        // The disabled look is the glyph's grey image, the whole glyph in both states.
        EXPECT_NE(disabled, enabled);
        // The disabled picture may contain no colour and the enabled one must contain some.
        // Together with the comparison above, this rules out a blank button in either state.
        EXPECT_EQ(colouredPixels(disabled), 0);
        EXPECT_GT(colouredPixels(enabled), 0);
        EXPECT_EQ(b->iconSize(), QSize(16, 16));
        // The second image of the glyph, at index 1, must be the very one the icon uses when
        // disabled, not a grey version worked out by Qt.
        EXPECT_EQ(b->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage(),
                  Glyphs::image(b->glyphName(), 1).toImage());
    }
}

TEST_F(MasterFormAsDesigner, ResizingFromTheHost)
{
    // The height comes first and the width second. The form keeps 2 of the width and 9 of the
    // height, so 800 becomes 798 and 600 becomes 591. CambiarAltura takes off 18: 600 gives 582.
    form->CambiarTamano(600, 800);
    EXPECT_EQ(form->maximumSize(), QSize(798, 591));
    form->CambiarAltura(600);
    EXPECT_EQ(form->maximumHeight(), 582);
}

TEST_F(MasterFormAsDesigner, LayoutAndMenus)
{
    struct Item {
        const char* name;
        const char* caption;
    };
    // Items are looked up by object name, and their text is compared exactly, accents and the & of
    // the shortcut letters included.
    const QList<Item> items{
        {"Imprimir3", "Presentacion Preliminar"}, {"PrepararPgina1", "Preparar Página ..."},
        {"Imprimir1", "Imprimir ..."},            {"GenerarReportes1", "Generar Reportes"},
        {"Cortar1", "Cortar Registro"},           {"Copiar1", "Copiar Registro"},
        {"Pegar1", "Pegar Registro"},             {"QBE1", "QBE"},
        {"Tabla1", "Tabla"},                      {"BorradoenGrupo1", "Borrado en Grupo"},
        {"LogRegistro1", "Log Registro"},         {"LogGeneral1", "Log General"},
        {"ActualizacionenGrupo1", "Actualizacion en Grupo"},
        {"LogRegistro2", "Log Registro"},         {"LogGeneral2", "Log General"},
        {"Texto1", "Texto"},                      {"MnuIExportXML", "XML"},
        {"Correo1", "Herramientas"},              {"N1", "?"},
        {"Ayuda1", "Ayuda"},                      {"zzz1", "Calculadora"},
        {"AcercadeTarveL1", "Acerca de TarveL"},  {"MnuParametros", "&Parámetros"},
        {"MnuIGnVexif", "Vex&Flags"},             {"MnuParametrosDependInfo", "Librerías Vinculadas"},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.name);
        QAction* a = form->menuItem(QString::fromLatin1(i.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(i.caption));
    }
    // Work that comes later stays disabled even with every permission.
    for (const char* name : {"Imprimir3", "Imprimir1"})
        EXPECT_FALSE(form->menuItem(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char* name : {"QBE1", "Copiar1", "Pegar1", "Ayuda1", "AcercadeTarveL1"})
        EXPECT_TRUE(form->menuItem(QString::fromLatin1(name))->isEnabled()) << name;
    // The item exists and has its caption, as checked above, but is not shown.
    EXPECT_FALSE(form->menuItem(QStringLiteral("Cortar1"))->isVisible());
    // The calculator of "?" and the separator before it are there but hidden.
    QAction* calculator = form->menuItem(QStringLiteral("zzz1"));
    EXPECT_FALSE(calculator->isVisible());
    const QList<QAction*> helpItems = form->findChild<QMenu*>(QStringLiteral("N1"))->actions();
    const qsizetype at = helpItems.indexOf(calculator);
    // Guards the index below: indexOf() gives -1 for a missing item, and 0 would leave no place
    // for a separator before it.
    ASSERT_GT(at, 0);
    EXPECT_TRUE(helpItems[at - 1]->isSeparator());
    EXPECT_FALSE(helpItems[at - 1]->isVisible());
    // The other items must stay visible, so hiding the calculator may not take its neighbours
    // along. Separators are passed over here.
    for (QAction* a : helpItems) {
        if (a != calculator && !a->isSeparator()) {
            EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
        }
    }
    for (const char* name : {"spbReporte", "spbPreview"})
        EXPECT_FALSE(form->speedButton(QString::fromLatin1(name))->isEnabled()) << name;

    // "Parámetros" stands just before "?".
    const QList<QAction*> top = form->MMnFrm()->actions();
    const qsizetype help = top.indexOf(form->menuItem(QStringLiteral("N1")));
    ASSERT_GT(help, 0);
    EXPECT_EQ(top[help - 1], form->menuItem(QStringLiteral("MnuParametros")));

    // Grid and record view in one place: the view switch swaps them.
    const bool recordView = form->ScBFrm()->isVisible();
    form->SpeedButton1Click();
    EXPECT_NE(form->ScBFrm()->isVisible(), recordView);
    form->SpeedButton1Click();
    EXPECT_EQ(form->ScBFrm()->isVisible(), recordView);
    EXPECT_EQ(form->ScBFrm()->geometry(), form->DBGFrm()->geometry());

    // Hints of entered buttons show in the status line; leaving restores the notice.
    TSpeedButton* first = form->KNvgdrFrm()->button(TNavigateBtn::nbFirst);
    EXPECT_EQ(first->hint(), QStringLiteral("Primer Registro"));
    // Entering and leaving are triggered directly, so no pointer has to move. The hints under a
    // real pointer have their own test.
    first->OnMouseEnter();
    EXPECT_EQ(form->PD()->text(), QStringLiteral("Primer Registro"));
    first->OnMouseLeave();
    EXPECT_EQ(form->PD()->text(), TfrmFormaMaestro::idleHint());
}

// ---------------------------------------------------------------------------------------
// Status-line hints under the mouse, in the record view of a program form.

TEST(MasterFormHints, TheStatusLineShowsTheHintUnderTheMouse)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    startSession(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")));
    // Built here without startForm(), which would show the form at once. The widgets below have to
    // be in the record view before the first show.
    TestProgramForm form(std::make_shared<RecordingServer>(localServer()));
    // The record view as a program form lays it out, before the first show.
    QWidget* view = form.ScBFrm()->widget();
    // Gets no hint from the test, and neither does the date field below. The expected "Lupa" and
    // "Fecha" are the texts these components bring along.
    auto* lupa = new TKPField(view);
    lupa->setObjectName(QStringLiteral("KPModalidad"));
    lupa->move(10, 10);
    auto* employees = new TKPField(view);
    employees->setObjectName(QStringLiteral("KPEmpleado"));
    employees->setHint(QStringLiteral("Lupa de Ayuda Empleados"));
    employees->move(50, 10);
    auto* division = new TKsDivPol(view);
    division->setHint(QString::fromUtf8("División Política"));
    division->move(90, 10);
    auto* fecha = new TKsFecha(view);
    fecha->move(130, 10);
    auto* plain = new QLabel(QStringLiteral("Sin ayuda"), view);
    plain->setObjectName(QStringLiteral("LblSinAyuda"));
    plain->move(10, 60);
    auto* described = new QLabel(QStringLiteral("Con ayuda"), view);
    // A plain Qt widget has no hint of its own kind, so the status line has to take the tooltip.
    described->setToolTip(QStringLiteral("Fecha de inicio del curso"));
    described->move(10, 100);
    view->resize(300, 200);
    form.show();
    ASSERT_TRUE(form.accessGranted()) << form.errors.join('\n').toStdString();
    // The grid and the record view share one place. If the grid is showing, the pointer would meet
    // it and not the fields, so the view is switched first.
    if (!form.ScBFrm()->isVisible())
        form.SpeedButton1Click();
    // Mouse moves count only once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    struct Case {
        QWidget* widget;
        QString shown;
    };
    // The order matters: the label without help comes after widgets with a hint, and must bring
    // back the idle notice instead of keeping the last text. Other steps go straight from one hint
    // to the next.
    const QList<Case> cases{
        {lupa, QStringLiteral("Lupa")},
        {plain, TfrmFormaMaestro::idleHint()},
        {employees, QStringLiteral("Lupa de Ayuda Empleados")},
        {described, QStringLiteral("Fecha de inicio del curso")},
        {division, QString::fromUtf8("División Política")},
        {plain, TfrmFormaMaestro::idleHint()},
        {fecha, QStringLiteral("Fecha")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        QTest::mouseMove(c.widget, c.widget->rect().center());
        // The hint arrives through the event loop, so the check waits for up to a second instead
        // of reading the text straight after the move.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.PD()->text() == c.shown; }, 1000)) << form.PD()->text().toStdString();
    }
    EXPECT_EQ(lupa->hint(), QStringLiteral("Lupa"));
    EXPECT_EQ(dialogs.problems(), QString());
}

// ---------------------------------------------------------------------------------------
// The permission model, one login per row.

struct PermissionCase {
    // Also becomes the name of the generated test, so it may hold only letters, digits and
    // underscores.
    const char* label;
    const char* user;
    const char* password;
    // The company number followed by the letter of the user type: "2C" is company 2 for a
    // consulting user.
    const char* companyType;
    // The rows fill these by position, so inserting or moving a flag here means changing each row
    // in the same way.
    bool edit, insert, remove, moves, postCancel, readOnly, print, deleteMenu, updateMenu, autoEdit;
};

class PermissionModel : public ::testing::TestWithParam<PermissionCase> {};

// Each row logs in with a form of its own, because the permissions are fixed by the login. The
// visible effects are checked first, and then the guards behind them by calling the dataset
// directly.
TEST_P(PermissionModel, EffectsOnNavigatorMenusAndDatasets)
{
    const PermissionCase& c = GetParam();
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    Started s = startForm(load(QString::fromLatin1(c.user), QString::fromLatin1(c.password), QString::fromLatin1(c.companyType)));
    TestProgramForm& form = *s.form;
    ASSERT_TRUE(form.accessGranted()) << form.errors.join('\n').toStdString();
    const TDBNavigator* nav = form.KNvgdrFrm();
    EXPECT_EQ(visible(nav, TNavigateBtn::nbEdit), c.edit);
    EXPECT_EQ(visible(nav, TNavigateBtn::nbInsert), c.insert);
    EXPECT_EQ(visible(nav, TNavigateBtn::nbDelete), c.remove);
    for (TNavigateBtn b : {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast})
        EXPECT_EQ(visible(nav, b), c.moves);
    EXPECT_EQ(visible(nav, TNavigateBtn::nbPost), c.postCancel);
    EXPECT_EQ(visible(nav, TNavigateBtn::nbCancel), c.postCancel);
    // The form's record of the allowed buttons must agree with what the navigator shows.
    EXPECT_EQ(form.BtnNavigator(), nav->visibleButtons());
    EXPECT_EQ(form.qry->readOnly(), c.readOnly);
    // Printing is not built yet: its items stay disabled whatever the print letter says.
    EXPECT_FALSE(form.speedButton(QStringLiteral("spbReporte"))->isEnabled()) << "print " << c.print;
    EXPECT_FALSE(form.speedButton(QStringLiteral("spbPreview"))->isEnabled()) << "print " << c.print;
    EXPECT_FALSE(form.menuItem(QStringLiteral("Imprimir3"))->isEnabled()) << "print " << c.print;
    // The dynamic reports follow the print letter.
    EXPECT_EQ(form.speedButton(QStringLiteral("SpdBttnReportes"))->isEnabled(), c.print) << "print " << c.print;
    EXPECT_EQ(form.menuItem(QStringLiteral("BorradoenGrupo1"))->isVisible(), c.deleteMenu);
    EXPECT_EQ(form.menuItem(QStringLiteral("ActualizacionenGrupo1"))->isVisible(), c.updateMenu);

    // The guards follow the same permissions, silently.
    form.qbe().kquery(QString());
    // Edit and delete need a row to work on. With an empty dataset, a refusal could come from that
    // and not from the permission.
    ASSERT_GT(form.qry->recordCount(), 0);
    EXPECT_EQ(form.dtsFrm()->autoEdit(), c.autoEdit);
    if (!c.edit) {
        EXPECT_THROW(form.qry->edit(), Exception);
        EXPECT_EQ(form.qry->state(), TDataSetState::Browse);
    }
    // Only the refused delete is tried. An allowed one would ask for confirmation and then remove
    // a row.
    if (!c.remove) {
        const int rows = form.qry->recordCount();
        EXPECT_THROW(form.qry->deleteRecord(), Exception);
        EXPECT_EQ(form.qry->recordCount(), rows);
    }
    if (!c.insert) {
        EXPECT_THROW(form.qry->insert(), Exception);
    }
    // A refusal is reported by the exception alone. A message box as well would appear in this
    // list.
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

// The two consulting rows use the same user with different companies: company 2 adds editing and
// printing that company 1 withholds. Only the auditor gets a read-only dataset, with nothing but
// the movement buttons left.
INSTANTIATE_TEST_SUITE_P(
    UserTypes, PermissionModel,
    ::testing::Values(
        // label, user, password, company+type; edit insert delete moves post/cancel read-only print, menus, auto-edit
        PermissionCase{"designer", "TARVEL", "tarvel", "1D", true, true, true, true, true, false, true, true, true, true},
        PermissionCase{"consult_and_insert", "CONSULTA", "consulta", "1C", false, true, false, true, true, false, false,
                       false, false, false},
        PermissionCase{"consult_edit_print", "CONSULTA", "consulta", "2C", true, true, false, true, true, false, true,
                       false, false, true},
        PermissionCase{"auditor", "AUDITOR", "auditor", "1A", false, false, false, true, false, true, true, false,
                       false, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PermissionModelRules, DesignerWithoutGroupLettersAndConsultWithoutQuery)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // The server answers a permission text without F6..F9, and one without the consult letter.
    Started d = startForm(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")),
                          [](QVariant&, QVariantList& out) { out[11] = QStringLiteral("1DSSSSS"); });
    // Element 11 of the login answer is the permission text: company, user type, then one letter
    // for each permission. "1DSSSSS" ends after five letters, and the missing group permissions
    // count as refused even for a designer.
    ASSERT_TRUE(d.form->accessGranted());
    EXPECT_FALSE(d.form->menuItem(QStringLiteral("BorradoenGrupo1"))->isVisible());
    EXPECT_FALSE(d.form->menuItem(QStringLiteral("ActualizacionenGrupo1"))->isVisible());
    EXPECT_TRUE(visible(d.form->KNvgdrFrm(), TNavigateBtn::nbEdit));

    // Started only after the first form has been checked, since the new login replaces the shared
    // session. The fourth permission letter is N here, and without consulting the movement, edit
    // and query controls go too.
    Started c = startForm(load(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), QStringLiteral("1C")),
                          [](QVariant&, QVariantList& out) { out[11] = QStringLiteral("1CSSSNSNNNN"); });
    ASSERT_TRUE(c.form->accessGranted());
    const TDBNavigator* nav = c.form->KNvgdrFrm();
    EXPECT_FALSE(visible(nav, TNavigateBtn::nbEdit)) << "no consult, no edit";
    EXPECT_FALSE(visible(nav, TNavigateBtn::nbFirst));
    EXPECT_FALSE(c.form->qbeEnabled());
    EXPECT_FALSE(c.form->DBQbe1()->isEnabled());
    EXPECT_FALSE(c.form->menuItem(QStringLiteral("QBE1"))->isEnabled());
    EXPECT_FALSE(c.form->speedButton(QStringLiteral("spbReporte"))->isEnabled());
}

// ---------------------------------------------------------------------------------------
// Access denied, blocked and failed start-ups.

// The session is the module's one: a second form replaces it, so this runs apart from the
// shared designer form.
TEST(StartUp, CallsTheServerInOrder)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    Started other = startForm(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("2D")));
    const QStringList calls = other.server->methods();
    // Makes sure that the calls picked by index below exist.
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls.mid(0, 3), (QStringList{QStringLiteral("Set_Appserver"), QStringLiteral("ProgramLogin"),
                                            QStringLiteral("AsignaEmpresa")}));
    // Call 1 is the login. "2D" has been split for it: the type letter "D" is element 3 and the
    // company, as a number, is element 4. The program name and the protocol are elements 5 and 7.
    const QVariantList in = other.server->calls[1].args.value(0).toList();
    ASSERT_EQ(in.size(), 8);
    EXPECT_EQ(in[1], QStringLiteral("TARVEL"));
    EXPECT_EQ(in[3], QStringLiteral("D"));
    EXPECT_EQ(in[4], 2);
    EXPECT_EQ(in[5], QStringLiteral("KBiZelcu"));
    EXPECT_EQ(in[7], QStringLiteral("LOCAL"));
    EXPECT_EQ(other.server->calls[2].args.value(0).toList(), QVariantList{2});
    EXPECT_EQ(other.form->cmbEmpresa()->codigo(), QStringLiteral("2"));
    // Closing the form reports the program's exit to the server. It must be the last call, and its
    // first argument is the bare program name, not a list.
    other.form->close();
    EXPECT_EQ(other.server->methods().last(), QStringLiteral("ActualizarSalidas"));
    EXPECT_EQ(other.server->calls.last().args.value(0), QStringLiteral("KBiZelcu"));
}

// Without a server of its own the form connects by class: the workstation's local component,
// told by "Set_Appserver" to serve LOCAL on the suite tree's database.
TEST(StartUp, ThroughTheWorkstationsLocalComponent)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    startSession(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")));
    // The empty pointer means that no server is supplied. Braces are needed: with round brackets
    // the line would declare a function instead of a form.
    TestProgramForm form{AppServerPtr()};
    form.show();
    ASSERT_TRUE(form.accessGranted()) << form.errors.join('\n').toStdString();
    SDCOMConnection* c = form.DCOMCnction();
    EXPECT_EQ(c->name(), QStringLiteral("DCOMCnction"));
    EXPECT_TRUE(c->connected());
    EXPECT_TRUE(c->computerName().isEmpty()) << "created on the workstation";
    EXPECT_EQ(c->serverNameNet(), sessionContext().gStServerNameNet);
    EXPECT_TRUE(QFile::exists(QDir(SuitePaths::home()).filePath(QStringLiteral("data/tarvel.db"))));
    // A real query shows that the connection carries data and was not merely opened.
    form.qbe().kquery(QString());
    EXPECT_GT(form.qry->recordCount(), 0);
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST(StartUp, DeniedBlockedAndFailed)
{
    struct Case {
        const char* label;
        const char* user;
        const char* password;
        const char* companyType;
        std::function<void(QVariant&, QVariantList&)> edit;
        bool granted;
        bool terminate;
        QStringList messages;
        QString error;  // kind|class|message prefix shown through the error library
    };
    // Two kinds of refusal are told apart. Some show a message and ask the program to end; others
    // raise an exception that lands in the form's error list and do not. A user without companies
    // is a third kind: access is granted, but with a message.
    const QList<Case> cases{
        // A server that reports a block (ours answers a blocked user as a wrong password).
        {"blocked", "TARVEL", "tarvel", "1C",
         [](QVariant&, QVariantList& answer) {
             // Element 3 of the answer holds the text for the user and element 4 tells that the
             // user is blocked. The login counts as blocked although the user and password are
             // right.
             answer[3] = QStringLiteral("Usuario bloqueado por el administrador.");
             answer[4] = true;
         },
         false, true, {QStringLiteral("TarveL\rUsuario bloqueado por el administrador.")}, QString()},
        {"blocked on our server", "BLOQUEAD", "bloqueado", "1C", {}, false, false, {},
         QString::fromUtf8("X|Exception|Error al iniciar sesión: ")},
        {"no user", "", "", "1C", [](QVariant& rc, QVariantList&) { rc = 0; }, false, true,
         {QString::fromUtf8("TarveL\rNo Existe Usuario de Conexión a TarveL!!")}, QString()},
        {"no companies", "SINEMPRE", "sinempresa", "1C", {}, true, false,
         {QStringLiteral("El Usuario \"SINEMPRE\" no tiene permisos para la(s) empresa(s) del sistema.")}, QString()},
        {"wrong password", "TARVEL", "equivocada", "1D", {}, false, false, {},
         QString::fromUtf8("X|Exception|Error al iniciar sesión: ")},
        {"not from the menu", "TARVEL", "tarvel", "1D", [](QVariant& rc, QVariantList&) { rc = 2; }, false, false, {},
         QString::fromUtf8("X|Exception|No ha ejecutado el programa a través del Menú TARVEL HCM o el tiempo de sesión ha sido superado.")},
        {"invalid type", "TARVEL", "tarvel", "1X", {}, false, false, {},
         QStringLiteral("X|Exception|Tipo de Usuario Invalido")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        // One OK is queued for each expected message. A message too many or too few is reported by
        // problems() at the end of the case.
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            dialogs.expect(MsgButton::Ok);
        Started s = startForm(load(QString::fromLatin1(c.user), QString::fromLatin1(c.password),
                                   QString::fromLatin1(c.companyType)), c.edit);
        EXPECT_EQ(s.form->accessGranted(), c.granted);
        EXPECT_EQ(s.form->terminateRequested(), c.terminate);
        EXPECT_EQ(dialogs.messages(), c.messages);
        for (const auto& call : dialogs.calls())
            EXPECT_EQ(call.icon, MsgIcon::Error);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(s.form->errors.isEmpty()) << s.form->errors.join('\n').toStdString();
        } else {
            // Stops the test unless there is exactly one error, because the next line reads the
            // first entry.
            ASSERT_EQ(s.form->errors.size(), 1);
            // Only the beginning is compared: after the login error's colon comes text that the
            // table leaves open.
            EXPECT_TRUE(s.form->errors[0].startsWith(c.error)) << s.form->errors[0].toStdString();
        }
        EXPECT_EQ(dialogs.problems(), QString());
        // A refused login must not open the main dataset, or rows could be seen without access.
        if (!c.granted) {
            EXPECT_FALSE(s.form->qry->active());
        }
    }
}

TEST(StartUp, ShortAnswerAndTrace)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // Fourteen elements leave 14 and 15 missing, the thread count and the trace flag. The form
    // must then use one thread and no trace instead of reading past the end.
    Started shortAnswer = startForm(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")),
                                    [](QVariant&, QVariantList& out) { out = out.mid(0, 14); });
    ASSERT_TRUE(shortAnswer.form->accessGranted());
    EXPECT_EQ(shortAnswer.form->gSmCantHilos(), 1);
    EXPECT_FALSE(shortAnswer.form->TrazaActiva());

    Started traced = startForm(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")),
                               [](QVariant&, QVariantList& out) {
                                   out[0] = QStringLiteral("ORA");
                                   // A count of 0 is raised to 1. It is sent as a 16-bit value, so
                                   // the form also has to accept that integer type.
                                   out[14] = QVariant::fromValue<qint16>(0);
                                   out[15] = true;
                               });
    EXPECT_EQ(traced.form->gSmCantHilos(), 1) << "0 threads count as one";
    EXPECT_TRUE(traced.form->TrazaActiva());
    EXPECT_EQ(traced.form->pnlMotor()->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0x06));
    EXPECT_TRUE(traced.form->InfoBde()->text().startsWith(QStringLiteral("    Motor :ORA  Base :  Servidor : ")));
}

TEST(EngineColours, ByCodeAndTrace)
{
    // The values are written blue, green, red: 0x0000FF is red and 0xFF0000 is blue. An active
    // trace wins over the engine, and its 0x06FFFF is the yellow that the panel shows in the test
    // before.
    EXPECT_EQ(TfrmFormaMaestro::engineColor(QStringLiteral("ORA"), false), 0x0000FFu);
    EXPECT_EQ(TfrmFormaMaestro::engineColor(QStringLiteral("MSSQL"), false), 0xFF0000u);
    EXPECT_EQ(TfrmFormaMaestro::engineColor(QStringLiteral("PG"), false), 0x008000u);
    EXPECT_EQ(TfrmFormaMaestro::engineColor(QStringLiteral("PG"), true), 0x06FFFFu);
    // The runs of blanks belong to the caption and are compared exactly.
    EXPECT_EQ(TfrmFormaMaestro::infoBdeCaption(QStringLiteral("PG"), QStringLiteral("tarvel"), QStringLiteral("db1"),
                                               QStringLiteral("HTTP")),
              QStringLiteral("    Motor :PG  Base :tarvel  Servidor : db1     Protocolo: HTTP"));
}

// The header names the server as the user reaches it: the application server's address when
// the database is on the application server's own machine.
TEST(HeaderServer, NamesTheServerTheClientReaches)
{
    struct Case {
        const char* engine;
        const char* reported;
        const char* protocol;
        const char* appServer;
        const char* shown;
    };
    const Case cases[] = {
        {"SQLITE", "localhost", "HTTP", "127.0.0.1:38417", "127.0.0.1:38417"},
        {"SQLITE", "localhost", "HTTPS", "rrhh.example.co:8443", "rrhh.example.co:8443"},
        {"SQLITE", "localhost", "LOCAL", "", "base local"},
        {"PG", "localhost", "HTTP", "10.0.0.5:8211", "10.0.0.5:8211"},
        {"PG", "127.0.0.1", "HTTP", "10.0.0.5:8211", "10.0.0.5:8211"},
        {"PG", "", "HTTP", "10.0.0.5:8211", "10.0.0.5:8211"},
        {"PG", "db1.example.co", "HTTP", "10.0.0.5:8211", "db1.example.co"},
        {"PG", "localhost", "LOCAL", "", "localhost"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfrmFormaMaestro::shownServer(QLatin1String(c.engine), QLatin1String(c.reported),
                                                QLatin1String(c.protocol), QLatin1String(c.appServer)),
                  QLatin1String(c.shown))
            << c.engine << " " << c.reported << " " << c.protocol;
}

// ---------------------------------------------------------------------------------------
// Host criteria.

TEST(HostCriteria, NamingAndNotNamingAField)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // No course of that modality exists: a new row is started from the criteria.
    Started named = startForm(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"),
                                   QStringLiteral("x \"AND UPPER(MOD_ACAD) = 'ZZ' AND ANO_CURS = 1999\"")));
    ASSERT_TRUE(named.form->errors.isEmpty()) << named.form->errors.join('\n').toStdString();
    TClientDataSet* q = named.form->qry;
    // The company condition stays in place and the host's criteria are added to it, so they cannot
    // reach rows of another company.
    EXPECT_TRUE(q->commandText().contains(QStringLiteral("WHERE COD_EMPR = 1")));
    EXPECT_TRUE(q->commandText().contains(QStringLiteral("AND UPPER(MOD_ACAD) = 'ZZ'"))) << q->commandText().toStdString();
    // No row matched, so the form goes into insert and fills the fields named in the criteria:
    // 'ZZ' loses its quotes and 1999 arrives as a number.
    EXPECT_EQ(q->state(), TDataSetState::Insert);
    EXPECT_EQ(q->fieldByName(QStringLiteral("MOD_ACAD"))->asString(), QStringLiteral("ZZ"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("ANO_CURS"))->asInteger(), 1999);
    EXPECT_FALSE(sessionContext().gBoFiltroInicial);
    // Gives up the started row, so nothing is pending when the form is destroyed.
    q->cancel();

    // Criteria that match rows open them.
    Started matching = startForm(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"),
                                      QStringLiteral("\"AND MOD_ACAD = 'CU'\"")));
    EXPECT_EQ(matching.form->qry->state(), TDataSetState::Browse);
    // Without this check the loop below would pass on an empty result, having compared nothing.
    EXPECT_GT(matching.form->qry->recordCount(), 0);
    for (matching.form->qry->first(); !matching.form->qry->eof(); matching.form->qry->next())
        EXPECT_EQ(matching.form->qry->fieldByName(QStringLiteral("MOD_ACAD"))->asString(), QStringLiteral("CU"));

    // Criteria naming no field of the dataset are ignored: the grid starts empty.
    Started ignored = startForm(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"),
                                     QStringLiteral("\"AND XYZ_QWE = 5\"")));
    // XYZ_QWE is no field of the dataset, so the query keeps its impossible condition. The state
    // stays Browse, because a new row is started only from criteria that name a field.
    EXPECT_TRUE(ignored.form->qry->commandText().contains(QStringLiteral("1=0")));
    EXPECT_EQ(ignored.form->qry->recordCount(), 0);
    EXPECT_EQ(ignored.form->qry->state(), TDataSetState::Browse);
}

// A call cuts the first condition off the text and returns its field in capitals and its value
// without quotes or UPPER(). The same text and flag are passed on from call to call, so the calls
// walk through the conditions from left to right.
TEST(HallarVariyValor, TakesConditionsOneByOne)
{
    QString criteria = QStringLiteral("AND UPPER(NOM_CURS) = UPPER('Excel Basico') and cod_empl = 1234 AND X=1");
    bool more = true;
    QString field, value;
    TfrmFormaMaestro::HallarVariyValor(criteria, more, field, value);
    EXPECT_TRUE(more);
    EXPECT_EQ(field, QStringLiteral("NOM_CURS"));
    // Blanks inside the value are dropped as well: 'Excel Basico' comes back as ExcelBasico.
    EXPECT_EQ(value, QStringLiteral("ExcelBasico"));
    // The remainder begins with the connecting word of the next condition, in its original letter
    // case.
    EXPECT_TRUE(criteria.startsWith(QStringLiteral("and cod_empl")));
    TfrmFormaMaestro::HallarVariyValor(criteria, more, field, value);
    EXPECT_TRUE(more);
    EXPECT_EQ(field, QStringLiteral("COD_EMPL"));
    EXPECT_EQ(value, QStringLiteral("1234"));
    TfrmFormaMaestro::HallarVariyValor(criteria, more, field, value);
    // The flag tells whether conditions remain, not whether one was found. The last condition
    // clears it and still delivers field and value, so a loop has to use them before it stops.
    EXPECT_FALSE(more);
    EXPECT_EQ(field, QStringLiteral("X"));
    EXPECT_EQ(value, QStringLiteral("1"));
}

TEST(MainTableAlias, FromTheFromList)
{
    struct Case {
        const char* sql;
        const char* table;
        const char* alias;
    };
    // The table name is matched without regard to case and at any place in the list, and the alias
    // comes back as written: "bi_emple e, bi_zelcu z" gives z for BI_ZELCU. A table without an
    // alias, an absent table and an empty table name all give an empty text.
    const QList<Case> cases{
        {"SELECT * FROM BI_ZELCU", "BI_ZELCU", ""},
        {"SELECT A.* FROM BI_ZELCU A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL", "BI_ZELCU", "A"},
        {"select z.* from bi_emple e, bi_zelcu z order by 1", "BI_ZELCU", "z"},
        {"SELECT * FROM BI_EMPLE E", "BI_ZELCU", ""},
        {"SELECT * FROM BI_ZELCU A", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(TfrmFormaMaestro::mainTableAlias(QString::fromLatin1(c.sql), QString::fromLatin1(c.table)),
                  QString::fromLatin1(c.alias));
    }
}

TEST(AuditorGrid, AuditColumnsAppended)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    Started a = startForm(load(QStringLiteral("AUDITOR"), QStringLiteral("auditor"), QStringLiteral("1A")));
    ASSERT_TRUE(a.form->accessGranted());
    TDBGridColumns* cols = a.form->DBGFrm()->columns();
    // Ensures that the positions counted back from the end are valid.
    ASSERT_GE(cols->count(), 3);
    // Counted from the end because the audit columns follow the program's own, whose number does
    // not matter here.
    EXPECT_EQ(cols->items(cols->count() - 3)->fieldName(), QStringLiteral("act_usua"));
    EXPECT_EQ(cols->items(cols->count() - 2)->fieldName(), QStringLiteral("act_hora"));
    EXPECT_EQ(cols->items(cols->count() - 1)->fieldName(), QStringLiteral("act_esta"));
    EXPECT_TRUE(sessionContext().gBoUsuaAudi);
}

} // namespace

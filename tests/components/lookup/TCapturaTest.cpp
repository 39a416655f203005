// The capture dialog over the demo modalities of company 1 (CU Curso, SE Seminario,
// DI Diplomado, TA Taller, CO Congreso, CE Certificación), driven through the modal runner.
#include "LookupServer.h"

#include "components/TCaptura.h"
#include "components/TKPField.h"
#include "components/TKsCmbCodigo.h"
#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/TComponent.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TBitBtn.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKQBE.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

using namespace lookuptest;

namespace {

// A local dataset with the list's columns and a destination of its own (MOD_ACAD),
// holding `rows` rows, in browse state.
std::unique_ptr<TClientDataSet> destination(int rows)
{
    // The dataset has no link to the server, so the tests can break, lock or destroy it without
    // touching the demo data.
    auto ds = std::make_unique<TClientDataSet>();
    ds->setName(QStringLiteral("QryDestino"));
    ds->fieldDefs().append(FieldDef{QStringLiteral("MOD_ACAD"), FieldType::String, 2});
    ds->fieldDefs().append(FieldDef{QStringLiteral("NOM_MODI"), FieldType::String, 50});
    ds->createDataSet();
    for (int i = 0; i < rows; ++i) {
        ds->append();
        // "XX" and "Antes" match no row of the modality list, so a copied row can be told from an
        // untouched one.
        ds->fieldByName(QStringLiteral("MOD_ACAD"))->setAsString(QStringLiteral("XX"));
        ds->fieldByName(QStringLiteral("NOM_MODI"))->setAsString(QStringLiteral("Antes"));
        ds->post();
    }
    return ds;
}

// Each test sets up the lookup component, calls run() with a function that plays the user, and
// then checks the component, the destination dataset and the captura member, which is the dialog
// the lookup shows.
class CapturaTest : public ServerFixture {
protected:
    void SetUp() override
    {
        lupa = std::make_unique<TKPField>();
        lupa->setObjectName(QStringLiteral("KPModalidad"));
        lupa->setServidor(connection());
        lupa->setSQL(modalitySql());
        // Lower case and the blanks around nom_modi are deliberate input: the names must still
        // match the columns COD_MODI and NOM_MODI.
        lupa->setVariables({QStringLiteral("cod_modi"), QStringLiteral(" nom_modi ")});
    }
    void TearDown() override
    {
        // The permissions are static members of the dialog class, so an "S" left behind would let
        // the next test's dataset go into edit.
        TCaptura::lupaPermiteEditar.clear();
        TCaptura::lupaPermiteInsertar.clear();
        // Tests that provoke a message announce it with dialogs.expect() first; at the end the
        // recorder must have no problem to report.
        EXPECT_EQ(dialogs.problems(), QString());
    }

    // Runs the lookup with a driver for the capture dialog; other dialogs are rejected.
    bool run(const std::function<int(TCaptura*)>& drive)
    {
        // The driver runs in place of the user's interaction with a dialog. The scope lives until
        // this function returns, so it covers dialogs opened before the capture dialog as well.
        ModalRunner::DriverScope scope([&](QDialog* d) {
            if (auto* c = qobject_cast<TCaptura*>(d))
                return drive(c);
            // The class name is kept so that a test can tell which other dialog appeared, or that
            // none did.
            others.append(d->metaObject()->className());
            return int(QDialog::Rejected);
        });
        return FBoAbrirLupa(lupa.get());
    }

    static QString current(TCaptura* c, const char* field)
    {
        return c->cdsTmp()->fieldByName(QString::fromLatin1(field))->asString();
    }

    static int accept(TCaptura* c)
    {
        c->findChild<TBitBtn*>(QStringLiteral("BitBtnAceptar"))->click();
        // The result is read after the click instead of being assumed, because the accept handler
        // may leave the dialog open.
        return c->result();
    }

    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
    TCaptura captura;
    std::unique_ptr<TKPField> lupa;
    QStringList others;
};

TEST_F(CapturaTest, ListsEveryRowAndSearchesIncrementallyAndByValue)
{
    int rows = -1;
    QStringList codes;
    QString afterTyping, afterValue;
    bool acceptEnabled = false;
    // Values are copied out while the dialog is up and checked later, because the list dataset is
    // closed once the lookup returns.
    const bool accepted = run([&](TCaptura* c) {
        rows = c->cdsTmp()->recordCount();
        auto* cmb = c->findChild<TKsCmbCodigo*>(QStringLiteral("CmbCampos"));
        codes = cmb->codigos();
        acceptEnabled = c->findChild<TBitBtn*>(QStringLiteral("BitBtnAceptar"))->isEnabled();
        cmb->setCurrentIndex(1);
        // Changing the index in code does not emit activated, which Qt reserves for a user's
        // choice, so the signal is sent by hand to switch the search to NOM_MODI.
        emit cmb->activated(1);
        // Keys are sent one at a time to exercise the incremental search; "tal" must reach
        // "Taller" regardless of case.
        QTest::keyClicks(c->findChild<QLineEdit*>(QStringLiteral("edtBusqueda")), QStringLiteral("tal"));
        afterTyping = current(c, "NOM_MODI");
        // The second search works from a whole value and the button: "SEMI" moves from Taller to
        // Seminario, which is then the row accepted.
        c->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("SEMI"));
        c->findChild<TSpeedButton*>(QStringLiteral("SpeedButton1"))->click();
        afterValue = current(c, "NOM_MODI");
        return accept(c);
    });
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(others.isEmpty()) << others.join(u',').toStdString();
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(codes, (QStringList{QStringLiteral("COD_MODI"), QStringLiteral("NOM_MODI")}));
    EXPECT_TRUE(acceptEnabled);
    EXPECT_EQ(afterTyping, QStringLiteral("Taller"));
    EXPECT_EQ(afterValue, QStringLiteral("Seminario"));
    // The values follow the order of the variables: the code first, then the name.
    EXPECT_EQ(lupa->valores(), (QStringList{QStringLiteral("SE"), QStringLiteral("Seminario")}));
    EXPECT_FALSE(captura.cdsTmp()->active());
    EXPECT_EQ(captura.windowTitle(), TKPField::kDefaultTitulo);
}

TEST_F(CapturaTest, ANonNumericKeyInANumericColumnRestoresTheSearch)
{
    // Without a WHERE the empty first opening adds one.
    lupa->setSQL({QStringLiteral("SELECT COD_EMPR, COD_MODI FROM BI_MODAC")});
    QString search, value;
    int rows = -1;
    run([&](TCaptura* c) {
        rows = c->cdsTmp()->recordCount();
        auto* edt = c->findChild<QLineEdit*>(QStringLiteral("edtBusqueda"));
        auto* val = c->findChild<QLineEdit*>(QStringLiteral("edtValor"));
        val->setText(QStringLiteral("kept until the bad key"));
        // The first column, COD_EMPR, is numeric, so "2" is a usable key but "2x" is not. The
        // search box goes back to "2" and the value box ends up empty.
        QTest::keyClicks(edt, QStringLiteral("2"));
        QTest::keyClicks(edt, QStringLiteral("x"));
        search = edt->text();
        value = val->text();
        return int(QDialog::Rejected);
    });
    // Without the company filter the list must hold more than the six rows of company 1.
    EXPECT_GT(rows, 6);
    EXPECT_EQ(search, QStringLiteral("2"));
    EXPECT_EQ(value, QString());
}

TEST_F(CapturaTest, AStatementTheServerRefusesIsShownWithoutOpeningTheDialog)
{
    lupa->setSQL({QStringLiteral("SELECT NO_SUCH_COLUMN FROM BI_MODAC")});
    // The refusal comes up as a message, which needs an answer prepared before the lookup runs.
    dialogs.expect(MsgButton::Ok);
    bool shown = false;
    // The driver would accept if it were called, so both the false result and the unset flag show
    // that the dialog did not open.
    EXPECT_FALSE(run([&](TCaptura*) {
        shown = true;
        return int(QDialog::Accepted);
    }));
    EXPECT_FALSE(shown);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("NO_SUCH_COLUMN")))
        << dialogs.messages().first().toStdString();
}

TEST_F(CapturaTest, CancelReturnsNothing)
{
    // An earlier value is put in first, so the test can tell "left alone" from "cleared".
    lupa->setValores({QStringLiteral("old")});
    const bool accepted = run([](TCaptura* c) {
        c->findChild<TBitBtn*>(QStringLiteral("BitBtn2"))->click();
        return c->result();
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(lupa->valores(), QStringList{QStringLiteral("old")});
}

TEST_F(CapturaTest, TitlesForFewerColumnsShowTheErrorAndKeepFieldNames)
{
    // One title for two columns is an error as a whole: the message appears and even COD_MODI,
    // which had a title, keeps its field name as label.
    lupa->setTitulos({QStringLiteral("Código")});
    dialogs.expect(MsgButton::Ok);
    QString label;
    run([&](TCaptura* c) {
        label = c->cdsTmp()->fieldByName(QStringLiteral("COD_MODI"))->displayLabel();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("[Error en TITULOS][Falta definicion de titulos]")});
    EXPECT_EQ(label, QStringLiteral("COD_MODI"));
}

TEST_F(CapturaTest, TitlesBecomeLabelsAndColumnChoices)
{
    lupa->setTitulos({QStringLiteral("Código"), QStringLiteral("Modalidad")});
    lupa->setTitulo(QStringLiteral("Modalidades"));
    QString label, title, version;
    QStringList items;
    run([&](TCaptura* c) {
        label = c->cdsTmp()->fieldByName(QStringLiteral("NOM_MODI"))->displayLabel();
        version = c->findChild<QLabel*>(QStringLiteral("LblVersion"))->text();
        items = c->findChild<TKsCmbCodigo*>(QStringLiteral("CmbCampos"))->items();
        title = c->windowTitle();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(label, QStringLiteral("Modalidad"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("Código"), QStringLiteral("Modalidad")}));
    EXPECT_EQ(title, QStringLiteral("Modalidades"));
    const QDate today = QDate::currentDate();
    // The version text is built from the current year, with its last two digits padded to two
    // places: 2024 gives "Versión 24.0 2024", and 2105 would give "Versión 05.0 2105".
    EXPECT_EQ(version, QString::fromUtf8("Versión %1.0 %2")
                           .arg(today.year() % 100, 2, 10, QLatin1Char('0'))
                           .arg(today.year()));
}

TEST_F(CapturaTest, ANonZeroTagOpensTheQueryDialogFirst)
{
    // The tag makes the lookup show TKQBE before the list. run() rejects that dialog, and the
    // capture dialog still opens afterwards, but without rows and with accept disabled.
    component::setTag(lupa.get(), 1);
    int rows = -1;
    bool acceptEnabled = true;
    run([&](TCaptura* c) {
        rows = c->cdsTmp()->recordCount();
        acceptEnabled = c->findChild<TBitBtn*>(QStringLiteral("BitBtnAceptar"))->isEnabled();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(others, QStringList{QStringLiteral("TKQBE")});
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(acceptEnabled);
}

// One starting situation of the destination dataset, with the permissions in force. A permission
// is granted by "S" and withheld by an empty string.
struct AcceptCase {
    const char* name;
    int rows;           // rows of the destination dataset
    bool startsEditing; // the dataset edits before the dialog opens
    const char* editPermission;
    const char* insertPermission;
    bool copied; // the chosen row reaches the destination fields
};

class CapturaAcceptTest : public CapturaTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(CapturaAcceptTest, TheChosenRowReachesTheDestinationOnlyWhileItEdits)
{
    const AcceptCase& c = GetParam();
    TCaptura::lupaPermiteEditar = QString::fromLatin1(c.editPermission);
    TCaptura::lupaPermiteInsertar = QString::fromLatin1(c.insertPermission);
    auto ds = destination(c.rows);
    if (c.startsEditing)
        ds->edit();
    lupa->setDataSet(ds.get());
    // Variables are upper case and destinations lower case here, so the match with the field names
    // has to ignore case on that side too.
    lupa->setVariables({QStringLiteral("COD_MODI"), QStringLiteral("NOM_MODI")});
    lupa->setDestino({QStringLiteral("mod_acad"), QStringLiteral("nom_modi")});
    lupa->setLookUpField(QStringLiteral("NOM_MODI"));

    const bool accepted = run([](TCaptura* cap) {
        cap->cdsTmp()->locate(QStringLiteral("COD_MODI"), QStringLiteral("DI"));
        return accept(cap);
    });
    EXPECT_TRUE(accepted);
    // The component collects the chosen values in every case; the permissions decide just whether
    // they go on to the dataset.
    EXPECT_EQ(lupa->valores(), (QStringList{QStringLiteral("DI"), QStringLiteral("Diplomado")}));
    const bool editing = ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert;
    // A copied row is not posted: the dataset remains in Edit or Insert, so saving or cancelling
    // is left to the form.
    EXPECT_EQ(editing, c.copied);
    if (c.copied) {
        EXPECT_EQ(ds->fieldByName(QStringLiteral("MOD_ACAD"))->asString(), QStringLiteral("DI"));
        EXPECT_EQ(ds->fieldByName(QStringLiteral("NOM_MODI"))->asString(), QStringLiteral("Diplomado"));
        EXPECT_EQ(lupa->lookUpValue(), QStringLiteral("Diplomado"));
    } else {
        EXPECT_EQ(lupa->lookUpValue(), QString());
        // An empty dataset has no earlier value to compare with, so the check for "XX" applies
        // only when there is a row.
        if (c.rows > 0) {
            EXPECT_EQ(ds->fieldByName(QStringLiteral("MOD_ACAD"))->asString(), QStringLiteral("XX"));
        }
    }
}

// The permission has to fit the dataset: with a row, "S" for editing is enough, while an empty
// dataset needs the insert permission. One that is already editing needs neither.
INSTANTIATE_TEST_SUITE_P(
    States, CapturaAcceptTest,
    ::testing::Values(AcceptCase{"BrowseWithoutPermissions", 1, false, "", "", false},
                      AcceptCase{"EmptyBrowseWithOnlyEditPermission", 0, false, "S", "", false},
                      AcceptCase{"BrowseWithEditPermission", 1, false, "S", "", true},
                      AcceptCase{"EmptyWithInsertPermission", 0, false, "", "S", true},
                      AcceptCase{"AlreadyEditing", 1, true, "", "", true}),
    [](const ::testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

// A faulty setup of variables and destinations, with the message it gives and the values gathered
// before processing stopped.
struct AcceptErrorCase {
    const char* name;
    QStringList variables;
    QStringList destino;
    const char* message;
    QStringList valores; // collected up to the stop
};

class CapturaAcceptErrorTest : public CapturaTest, public ::testing::WithParamInterface<AcceptErrorCase> {};

TEST_P(CapturaAcceptErrorTest, StopsWithTheMessageAndKeepsWhatWasCollected)
{
    const AcceptErrorCase& c = GetParam();
    auto ds = destination(1);
    ds->edit();
    lupa->setDataSet(ds.get());
    lupa->setVariables(c.variables);
    lupa->setDestino(c.destino);
    dialogs.expect(MsgButton::Ok);
    const bool accepted = run([](TCaptura* cap) {
        cap->cdsTmp()->locate(QStringLiteral("COD_MODI"), QStringLiteral("TA"));
        return accept(cap);
    });
    // A setup error does not turn the choice into a cancel: the lookup still reports acceptance
    // and keeps the partial values.
    EXPECT_TRUE(accepted);
    EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(lupa->valores(), c.valores);
}

// Line numbers in the messages count from 1, so a blank second variable is "Linea (2)". "TA" is
// kept in each case because the first variable was read before the stop, even when its own
// destination is the blank one.
INSTANTIATE_TEST_SUITE_P(
    Parametrization, CapturaAcceptErrorTest,
    ::testing::Values(
        AcceptErrorCase{"EmptyVariable",
                        {QStringLiteral("COD_MODI"), QStringLiteral("  ")},
                        {QStringLiteral("MOD_ACAD"), QStringLiteral("NOM_MODI")},
                        "[Error en VARIABLES][Linea (2) vacia ]",
                        {QStringLiteral("TA")}},
        AcceptErrorCase{"VariableMissingInTheList",
                        {QStringLiteral("cod_modi"), QStringLiteral("tip_educ")},
                        {QStringLiteral("MOD_ACAD"), QStringLiteral("NOM_MODI")},
                        "[Error en VARIABLES][no existe variable <TIP_EDUC> en Query ]",
                        {QStringLiteral("TA")}},
        AcceptErrorCase{"EmptyDestination",
                        {QStringLiteral("COD_MODI")},
                        {QStringLiteral("")},
                        "[Error en DESTINO][Linea (1) vacia ]",
                        {QStringLiteral("TA")}}),
    [](const ::testing::TestParamInfo<AcceptErrorCase>& info) { return std::string(info.param.name); });

TEST_F(CapturaTest, OutlivesADestinationDatasetDestroyedWhileItShows)
{
    // With edit permission granted, accepting would write to the dataset if it still existed, so
    // the test covers the path that uses the destination.
    TCaptura::lupaPermiteEditar = QStringLiteral("S");
    auto ds = destination(1);
    lupa->setDataSet(ds.get());
    lupa->setDestino({QStringLiteral("MOD_ACAD"), QStringLiteral("NOM_MODI")});
    // The form of the destination closes under the dialog; the user still accepts a row.
    const bool accepted = run([&](TCaptura* cap) {
        cap->cdsTmp()->locate(QStringLiteral("COD_MODI"), QStringLiteral("DI"));
        // The values come from the dialog's own list, so they are still collected, while both the
        // component and the dialog must have let go of the destroyed dataset.
        ds.reset();
        return accept(cap);
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(lupa->valores(), (QStringList{QStringLiteral("DI"), QStringLiteral("Diplomado")}));
    EXPECT_EQ(lupa->dataSet(), nullptr);
    EXPECT_EQ(captura.fDataSet(), nullptr);

    // The same dialog serves the next lookup of another form.
    auto next = destination(1);
    // The destinations and the edit permission are still set from the first lookup, so this one
    // writes "TA" into the new dataset.
    lupa->setDataSet(next.get());
    run([](TCaptura* cap) {
        cap->cdsTmp()->locate(QStringLiteral("COD_MODI"), QStringLiteral("TA"));
        return accept(cap);
    });
    EXPECT_EQ(next->fieldByName(QStringLiteral("MOD_ACAD"))->asString(), QStringLiteral("TA"));
    EXPECT_EQ(captura.fDataSet(), next.get());
    // This time the dataset goes after the dialog has finished, which must clear the dialog's
    // reference as well.
    next.reset();
    EXPECT_EQ(captura.fDataSet(), nullptr) << "the dialog does not keep a dataset it showed";
}

TEST_F(CapturaTest, DoubleClickAcceptsAndCloses)
{
    bool visibleAfter = true;
    const bool accepted = run([&](TCaptura* c) {
        c->cdsTmp()->locate(QStringLiteral("COD_MODI"), QStringLiteral("CO"));
        auto* grid = c->findChild<TDBGrid*>(QStringLiteral("DBGrid1"));
        // The handler is called directly, without a mouse event; it has to accept the row and hide
        // the dialog by itself.
        grid->OnDblClick(grid);
        visibleAfter = c->isVisible();
        // Although the driver returns Rejected, the lookup must report acceptance, so the outcome
        // depends on what the dialog recorded and not on this value.
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(visibleAfter);
    EXPECT_EQ(lupa->valores(), (QStringList{QStringLiteral("CO"), QStringLiteral("Congreso")}));
}

struct RefusedWriteCase {
    const char* name;
    // Accepts the current row as the user does (the accept button, a double click on it).
    void (*accept)(TCaptura*);
};

// A mouse event is sent instead of calling click(), so an exception in the handler takes the same
// route as with a real user.
void clickAccept(TCaptura* c)
{
    QTest::mouseClick(c->findChild<TBitBtn*>(QStringLiteral("BitBtnAceptar")), Qt::LeftButton);
}

void doubleClickRow(TCaptura* c)
{
    auto* grid = c->findChild<TDBGrid*>(QStringLiteral("DBGrid1"));
    // If the grid has no current cell yet, the first one is used. The event goes to the viewport,
    // which receives the mouse input of an item view, at the centre of that cell.
    const QModelIndex cell = grid->currentIndex().isValid() ? grid->currentIndex() : grid->model()->index(0, 0);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

class CapturaRefusedWriteTest : public CapturaTest, public ::testing::WithParamInterface<RefusedWriteCase> {};

TEST_P(CapturaRefusedWriteTest, ShowsTheErrorAndKeepsTheDialogOpen)
{
    auto ds = destination(1);
    ds->edit();
    lupa->setDataSet(ds.get());
    lupa->setVariables({QStringLiteral("COD_MODI"), QStringLiteral("NOM_MODI")});
    lupa->setDestino({QStringLiteral("MOD_ACAD"), QStringLiteral("NOM_MODI")});
    // The destination's validation refuses the first row written into it.
    int validations = 0;
    // The counter is raised before the comparison, so exactly the first write is refused and the
    // retry goes through.
    ds->fieldByName(QStringLiteral("MOD_ACAD"))->OnValidate = [&](TField*) {
        if (++validations == 1)
            throw Exception(QStringLiteral("Modalidad no vigente"));
    };
    QStringList shown;
    UiErrors::Scope errors([&](const Exception& e) { shown << e.message(); });

    bool openAfterRefusal = false;
    // Starting from -1 separates a driver that did not get this far from a dialog whose result is
    // 0, the value of QDialog::Rejected.
    int resultAfterRefusal = -1;
    const bool accepted = run([&](TCaptura* c) {
        // Mouse events and the isVisible() check need a window that is really on screen, so the
        // dialog is shown and waited for before the row is chosen.
        c->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(c));
        c->cdsTmp()->locate(QStringLiteral("COD_MODI"), QStringLiteral("DI"));
        GetParam().accept(c);
        // The refusal must leave the dialog open and without an accepted result, so that the user
        // can correct the problem or cancel.
        openAfterRefusal = c->isVisible();
        resultAfterRefusal = c->result();
        // The user tries again: the row is written this time.
        GetParam().accept(c);
        return c->result();
    });
    EXPECT_EQ(shown, QStringList{QStringLiteral("Modalidad no vigente")});
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(resultAfterRefusal, 0);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("MOD_ACAD"))->asString(), QStringLiteral("DI"));
}

TEST_P(CapturaRefusedWriteTest, CancelAfterARefusalAcceptsNothing)
{
    auto ds = destination(1);
    ds->edit();
    lupa->setDataSet(ds.get());
    lupa->setVariables({QStringLiteral("COD_MODI"), QStringLiteral("NOM_MODI")});
    lupa->setDestino({QStringLiteral("MOD_ACAD"), QStringLiteral("NOM_MODI")});
    // This validation refuses each write, so cancelling is the one way out the test leaves.
    ds->fieldByName(QStringLiteral("MOD_ACAD"))->OnValidate = [](TField*) {
        throw Exception(QStringLiteral("Modalidad no vigente"));
    };
    QStringList shown;
    UiErrors::Scope errors([&](const Exception& e) { shown << e.message(); });

    const bool accepted = run([&](TCaptura* c) {
        c->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(c));
        GetParam().accept(c);
        QTest::mouseClick(c->findChild<TBitBtn*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
        return c->result();
    });
    EXPECT_EQ(shown, QStringList{QStringLiteral("Modalidad no vigente")});
    EXPECT_FALSE(accepted);
    // The refused "DI" must not stay in the field: the earlier "XX" is back even though the
    // dataset is still being edited by the form.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("MOD_ACAD"))->asString(), QStringLiteral("XX"));
}

// Both tests run once per way of accepting, because the button and the grid's double click are
// separate entry points that must treat a refused write alike.
INSTANTIATE_TEST_SUITE_P(Accepting, CapturaRefusedWriteTest,
                         ::testing::Values(RefusedWriteCase{"AcceptButton", clickAccept},
                                           RefusedWriteCase{"RowDoubleClick", doubleClickRow}),
                         [](const ::testing::TestParamInfo<RefusedWriteCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

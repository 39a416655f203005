/*
 * Drives the division window against the in-process server and checks its tree, its search and how
 * it closes. Each test gets a new window behind its own recorder, so the queries it causes can be
 * counted from the first one on, while the connection underneath is shared by the suite. Opening
 * sets the codes and loads the tree, which can then be inspected without showing the window. Tests
 * of what happens while it is shown, or of its dialog result, run it modally with a script in the
 * user's place.
 */
#include "DivPolServer.h"
#include "PickerScript.h"

#include "components/DivisionTreeModel.h"
#include "components/TFrmPolitica.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace divpoltest {
namespace {

// Codes go country, department, municipality, locality, and a 0 ends the path: {1, 5, 0, 0} is
// department 5 of country 1.
const DivisionCodes kColombia{1, 0, 0, 0};
const DivisionCodes kAntioquia{1, 5, 0, 0};
const DivisionCodes kMedellin{1, 5, 1, 0};
const DivisionCodes kAbejorral{1, 5, 2, 0}; // a municipality without localities
const DivisionCodes kBogotaDpto{1, 11, 0, 0};
const DivisionCodes kBogota{1, 11, 1, 0};
const DivisionCodes kChapinero{1, 11, 1, 2};

class FrmPoliticaTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // A new recorder per test starts with an empty query list, so queries[0] is the first one
        // this window asks, whatever earlier tests asked on the same connection.
        recorder = std::make_shared<RecordingProvider>(connection()->provider());
        frm = std::make_unique<TFrmPolitica>();
        frm->setRemoteServer(recorder);
    }

    // Loads the tree without running the window modally, so a test can look at the nodes straight
    // after. The codes go in first and the load follows.
    void open(const DivisionCodes& codes)
    {
        frm->setCodigos(codes);
        frm->cargar();
    }

    DivisionTreeModel* model() const { return frm->model(); }
    // With no focused node the index is invalid, and the model then answers zero codes and an
    // empty name; the table tests compare against exactly that.
    DivisionCodes focused() const { return model()->codes(frm->focusedNode()); }
    QString focusedName() const { return model()->name(frm->focusedNode()); }
    // Finds only nodes whose rows were already read, because nodeAt looks in the model and loads
    // nothing. The path must have been opened or expanded before.
    QModelIndex node(const DivisionCodes& codes) const { return nodeAt(model(), codes); }
    // A code path that is not in the tree yields an invalid index, which would clear the focus
    // instead of moving it.
    void focus(const DivisionCodes& codes) { frm->tree()->setCurrentIndex(node(codes)); }

    // Runs the window modally, doing the action while it is shown.
    int run(std::function<void(TFrmPolitica*)> action)
    {
        // The installed driver keeps a pointer to the script, so the script is declared first and
        // outlives it.
        PickerScript script;
        script.action = std::move(action);
        auto driver = script.install();
        return ModalRunner::run(frm.get());
    }

    // Goes through the button like a user would, so the trimming and the blank check of the window
    // take part. It works with the window hidden too.
    void search(const QString& text)
    {
        frm->searchBox()->setText(text);
        clickButton(frm.get(), "BtnBuscar");
    }

    std::shared_ptr<RecordingProvider> recorder;
    std::unique_ptr<TFrmPolitica> frm;
    // Must stay above the scope, which takes a reference to it: members are built in this order
    // and destroyed in reverse.
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
};

TEST_F(FrmPoliticaTest, IsTheDivisionWindowWithItsControls)
{
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("TarveL HCM División Política"));
    EXPECT_EQ(frm->findChild<QPushButton*>("BitBtnAceptar")->text(), QStringLiteral("&Aceptar"));
    EXPECT_EQ(frm->searchButton()->toolTip(), QStringLiteral("Buscar pais, departamento o municipio"));
    EXPECT_EQ(frm->nextButton()->toolTip(), QStringLiteral("Buscar siguiente coincidencia"));
    EXPECT_FALSE(frm->nextButton()->isEnabled());
}

TEST_F(FrmPoliticaTest, RootHoldsTheCountriesByNameWithTheirImageAndFont)
{
    open({});
    // Opening with zero codes reads the countries and nothing below them, hence one query.
    ASSERT_EQ(recorder->queries.size(), 1);
    EXPECT_EQ(recorder->queries[0].provider, QStringLiteral("DtsPTemporal"));
    QStringList names;
    for (int r = 0; r < model()->rowCount(); ++r)
        names << model()->name(model()->index(r, 0));
    // QString's own comparison goes by code unit and not by locale, so this expected order would
    // put an accented initial after Z.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.contains(QStringLiteral("Colombia")));

    const QModelIndex colombia = node(kColombia);
    EXPECT_EQ(model()->data(colombia, DivisionTreeModel::LevelRole).toChar(), QChar('P'));
    const QFont font = model()->data(colombia, Qt::FontRole).value<QFont>();
    EXPECT_EQ(font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_FALSE(model()->data(colombia, Qt::DecorationRole).value<QPixmap>().isNull());
    // Zero codes leave the tree without a focused node, even though countries are listed.
    EXPECT_FALSE(frm->focusedNode().isValid());
}

TEST_F(FrmPoliticaTest, EachLevelShowsItsOwnImage)
{
    // Opening on a locality reads the four levels of its path, so there is one node of each kind
    // to compare.
    open(kChapinero);
    const DivisionCodes path[] = {kColombia, kBogotaDpto, kBogota, kChapinero};
    const char letters[] = {'P', 'D', 'M', 'L'};
    QList<QImage> images;
    for (int i = 0; i < 4; ++i) {
        const QModelIndex n = node(path[i]);
        ASSERT_TRUE(n.isValid()) << path[i];
        EXPECT_EQ(model()->data(n, DivisionTreeModel::LevelRole).toChar(), QChar(letters[i]));
        // Converted to images because QPixmap has no equality comparison, while QImage compares by
        // content.
        images << model()->data(n, Qt::DecorationRole).value<QPixmap>().toImage();
    }
    // Compares each pair once: with four levels that is 6 comparisons, and none may be equal.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(images[i], images[j]) << "levels " << i << " and " << j;
}

// One opening: the codes given and where the window must end up. The two differ when the path
// breaks off early.
struct PathCase {
    const char* label;
    DivisionCodes given;
    DivisionCodes focused;   // {} when nothing is focused
    QString focusedName;
    int childrenLoaded;      // children read under the focused node; -1: not checked
};

class PathOpening : public FrmPoliticaTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathOpening, FocusesTheDeepestGivenNodeAndReadsItsChildren)
{
    const PathCase& c = GetParam();
    open(c.given);
    EXPECT_EQ(focused(), c.focused);
    EXPECT_EQ(focusedName(), c.focusedName);
    const QModelIndex current = frm->focusedNode();
    // A count of 0 is still checked: it means the children were asked for and there were none,
    // which childrenLoaded tells apart from a node not read yet.
    if (c.childrenLoaded >= 0) {
        EXPECT_TRUE(model()->childrenLoaded(current));
        EXPECT_EQ(model()->rowCount(current), c.childrenLoaded);
    }
    // The focused node must be selected as well as current, and its ancestors expanded so that it
    // is visible. Its own expansion is not required.
    if (current.isValid()) {
        EXPECT_TRUE(frm->tree()->selectionModel()->isSelected(current));
        for (QModelIndex p = current.parent(); p.isValid(); p = p.parent())
            EXPECT_TRUE(frm->tree()->isExpanded(p)) << model()->name(p).toStdString();
    }
}

// The path stops at the first level that is not above 0 or not found, and later codes are ignored.
// For {1, 0, 1, 2} the department is 0, so Colombia is focused with its 33 departments read; for
// {1, 11, 1, 99} the locality is unknown, so municipality 1 keeps the focus with its 20
// localities. If even the country is unknown, nothing is focused.
INSTANTIATE_TEST_SUITE_P(
    Codes, PathOpening,
    ::testing::Values(
        PathCase{"Nothing", {}, {}, QString(), -1},
        PathCase{"Country", kColombia, kColombia, QStringLiteral("Colombia"), 33},
        PathCase{"Department", kAntioquia, kAntioquia, QStringLiteral("Antioquia"), 18},
        PathCase{"MunicipalityWithLocalities", kBogota, kBogota, QStringLiteral("Bogotá, D.C."), 20},
        PathCase{"MunicipalityWithoutLocalities", kAbejorral, kAbejorral, QStringLiteral("Abejorral"), 0},
        PathCase{"Locality", kChapinero, kChapinero, QStringLiteral("Chapinero"), -1},
        PathCase{"ZeroDepartmentStopsAtTheCountry", {1, 0, 1, 2}, kColombia, QStringLiteral("Colombia"), 33},
        PathCase{"NegativeMunicipalityStopsAtTheDepartment", {1, 11, -1, 2}, kBogotaDpto,
                 QStringLiteral("Bogotá, D.C."), 1},
        PathCase{"UnknownDepartmentStopsAtTheCountry", {1, 98, 1, 0}, kColombia, QStringLiteral("Colombia"), 33},
        PathCase{"UnknownLocalityStopsAtTheMunicipality", {1, 11, 1, 99}, kBogota, QStringLiteral("Bogotá, D.C."), 20},
        PathCase{"UnknownCountry", {99, 1, 1, 0}, {}, QString(), -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FrmPoliticaTest, PathQueriesBindTheCodesOfTheParent)
{
    open(kChapinero);
    // Countries, then the children of the country, the department and the municipality.
    ASSERT_EQ(recorder->queries.size(), 4);
    for (const Query& q : recorder->queries) {
        EXPECT_EQ(q.provider, QStringLiteral("DtsPTemporal"));
        // Department 11 travels as a parameter, so its digits must not turn up in the command
        // text.
        EXPECT_FALSE(q.commandText.contains(QStringLiteral("11"))) << q.commandText.toStdString();
    }
    EXPECT_EQ(recorder->queries[1].param("P_COD_PAIS").toInt(), 1);
    EXPECT_EQ(recorder->queries[2].param("P_COD_DPTO").toInt(), 11);
    EXPECT_EQ(recorder->queries[3].param("P_COD_MPIO").toInt(), 1);
    // The answer has three states: no value while the localities are unread, then true or false
    // once they were asked for.
    EXPECT_EQ(model()->hasLocalities(node(kBogota)), std::optional<bool>(true));
}

TEST_F(FrmPoliticaTest, ChildrenAreReadOnlyWhenTheNodeExpands)
{
    open({});
    // The assertions sit inside the script because expansion is tested while the window is shown.
    // An ASSERT here leaves only the lambda, not the test.
    run([&](TFrmPolitica* f) {
        QTreeView* tree = f->tree();
        const QModelIndex colombia = node(kColombia);
        ASSERT_TRUE(colombia.isValid());
        // Showing the window and laying out the tree must not read anything: the count is still
        // the one query for the countries.
        EXPECT_EQ(recorder->queries.size(), 1);
        EXPECT_TRUE(model()->hasChildren(colombia)) << "an unread node offers to expand";
        EXPECT_EQ(model()->rowCount(colombia), 0);

        tree->expand(colombia);
        ASSERT_EQ(recorder->queries.size(), 2);
        EXPECT_EQ(recorder->queries[1].param("P_COD_PAIS").toInt(), 1);
        EXPECT_EQ(model()->rowCount(colombia), 33);
        // The departments' own children wait for their expansion.
        EXPECT_FALSE(model()->childrenLoaded(node(kAntioquia)));

        // Collapsing keeps the rows already read, so expanding again finds them and the query
        // count stays at 2.
        tree->collapse(colombia);
        tree->expand(colombia);
        EXPECT_EQ(recorder->queries.size(), 2) << "a node is read once";

        tree->expand(node(kAntioquia));
        EXPECT_EQ(recorder->queries.size(), 3);
        EXPECT_EQ(recorder->queries[2].param("P_COD_DPTO").toInt(), 5);
        EXPECT_EQ(model()->rowCount(node(kAntioquia)), 18);
    });
}

TEST_F(FrmPoliticaTest, ReadingANodeAgainAddsNoDuplicates)
{
    open(kAntioquia);
    const int before = model()->rowCount(node(kAntioquia));
    // Opening on a department has asked three queries: countries, departments and municipalities.
    // Only the difference matters below, so the number is taken here rather than written out.
    const qsizetype queries = recorder->queries.size();
    // An explicit load does ask the server again, unlike a second expansion, but returns the
    // number of rows added, which is 0 since the 18 municipalities are already there.
    EXPECT_EQ(model()->loadChildren(node(kAntioquia)), 0);
    EXPECT_EQ(recorder->queries.size(), queries + 1);
    EXPECT_EQ(model()->rowCount(node(kAntioquia)), before);
}

TEST_F(FrmPoliticaTest, AMunicipalityFoundWithoutLocalitiesNoLongerOffersToExpand)
{
    open(kAntioquia);
    const QModelIndex abejorral = node(kAbejorral);
    // Before its localities are asked for, a municipality offers to expand because the model
    // cannot know yet whether it has some. An empty answer settles it, and the expander goes away.
    EXPECT_TRUE(model()->hasChildren(abejorral));
    EXPECT_EQ(model()->hasLocalities(abejorral), std::nullopt);
    model()->loadChildren(abejorral);
    EXPECT_FALSE(model()->hasChildren(abejorral));
    EXPECT_EQ(model()->hasLocalities(abejorral), std::optional<bool>(false));
}

struct AcceptCase {
    const char* label;
    DivisionCodes focus;
    bool accepted;
};

class AcceptButton : public FrmPoliticaTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(AcceptButton, AcceptsOnlyAMunicipalityOrALocality)
{
    const AcceptCase& c = GetParam();
    // Opening on the locality reads its whole path, so each focus in the table, being a node of
    // that path, can be found.
    open(kChapinero);
    // The message box comes up during the click, so its answer has to be lined up before the
    // window runs.
    if (!c.accepted)
        dialogs.expect(MsgButton::Ok);
    bool openAfterClick = false;
    const int result = run([&](TFrmPolitica* f) {
        focus(c.focus);
        clickButton(f, "BitBtnAceptar");
        // Taken inside the script, since after the modal run the window's visibility would no
        // longer tell whether the button closed it.
        openAfterClick = f->isVisible();
    });
    EXPECT_EQ(result == QDialog::Accepted, c.accepted);
    if (c.accepted) {
        EXPECT_FALSE(openAfterClick);
        EXPECT_EQ(frm->resultado(), c.focus);
        EXPECT_TRUE(dialogs.messages().isEmpty());
    } else {
        EXPECT_TRUE(openAfterClick) << "the window stays open";
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Debe seleccionar un Municipio o Localidad Válidos.")});
        // A refused accept leaves the result at zeros and does not keep the codes of the focused
        // country or department.
        EXPECT_EQ(frm->resultado(), DivisionCodes{});
    }
    EXPECT_EQ(dialogs.problems(), QString());
}

INSTANTIATE_TEST_SUITE_P(Levels, AcceptButton,
                         ::testing::Values(AcceptCase{"Country", kColombia, false},
                                           AcceptCase{"Department", kBogotaDpto, false},
                                           AcceptCase{"Municipality", kBogota, true},
                                           AcceptCase{"Locality", kChapinero, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FrmPoliticaTest, AcceptWithNothingFocusedAsksForAMunicipality)
{
    // Zero codes focus nothing, so this is the refusal for an invalid node rather than for one of
    // the wrong level.
    open({});
    dialogs.expect(MsgButton::Ok);
    run([](TFrmPolitica* f) { clickButton(f, "BitBtnAceptar"); });
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Debe seleccionar un Municipio o Localidad Válidos.")});
    EXPECT_EQ(frm->resultado(), DivisionCodes{});
}

TEST_F(FrmPoliticaTest, CancelGivesZerosWhateverIsFocused)
{
    open(kChapinero);
    const int result = run([](TFrmPolitica* f) { clickButton(f, "BitBtnCancelar"); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(frm->resultado(), DivisionCodes{});
}

TEST_F(FrmPoliticaTest, ClosingTheWindowGivesZeros)
{
    open(kChapinero);
    // Closing by the window frame goes another way than the cancel button, but must give the same
    // zeros although a locality is focused.
    run([](TFrmPolitica* f) { f->close(); });
    EXPECT_EQ(frm->resultado(), DivisionCodes{});
}

// One double click: the path opened beforehand, the node hit, and whether that closes the window
// with the node's codes.
struct DoubleClickCase {
    const char* label;
    DivisionCodes given;
    DivisionCodes clicked;
    bool accepts;
    int childrenAfter; // of the clicked node
};

class DoubleClick : public FrmPoliticaTest, public ::testing::WithParamInterface<DoubleClickCase> {};

TEST_P(DoubleClick, ReadsChildrenAndAcceptsALeaf)
{
    const DoubleClickCase& c = GetParam();
    open(c.given);
    bool openAfter = true;
    // No expected count is -1, so a script that stops before reading the count fails the test
    // instead of passing by its starting values.
    int children = -1;
    run([&](TFrmPolitica* f) {
        const QModelIndex target = node(c.clicked);
        ASSERT_TRUE(target.isValid());
        // Scrolling also expands the ancestors. A node under a collapsed parent has an empty
        // rectangle, and the clicks would miss it.
        f->tree()->scrollTo(target);
        const QRect rect = f->tree()->visualRect(target);
        // A double click is a click followed by the double-click event.
        QTest::mouseClick(f->tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(f->tree()->viewport(), Qt::LeftButton, {}, rect.center());
        openAfter = f->isVisible();
        // The node is looked up again because the double click may have inserted rows, and a model
        // index is not meant to be kept across such changes.
        children = model()->rowCount(node(c.clicked));
    });
    EXPECT_EQ(!openAfter, c.accepts);
    EXPECT_EQ(frm->resultado(), c.accepts ? c.clicked : DivisionCodes{});
    EXPECT_EQ(children, c.childrenAfter);
}

// A municipality is decided by its localities: Bogotá has 20, so they are read and the window
// stays open; Abejorral turns out to have 0, so it counts as a leaf and is accepted. A locality is
// accepted as it is, and a country just shows its 33 departments.
INSTANTIATE_TEST_SUITE_P(
    Nodes, DoubleClick,
    ::testing::Values(DoubleClickCase{"CountryReadsDepartments", {}, kColombia, false, 33},
                      DoubleClickCase{"MunicipalityWithLocalitiesReadsThem", kBogotaDpto, kBogota, false, 20},
                      DoubleClickCase{"MunicipalityWithoutLocalitiesAccepts", kAntioquia, kAbejorral, true, 0},
                      DoubleClickCase{"LocalityAccepts", kBogota, kChapinero, true, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FrmPoliticaTest, SearchFoundOnlyInLocalitiesOpensThePathDownToThem)
{
    open({});
    // The fragment matches anywhere in a name: te-usaqu-illo contains it as much as Usaquén does.
    search(QStringLiteral("  usaqu "));
    // "Teusaquillo" comes before "Usaquén" among Bogotá's localities.
    EXPECT_EQ(focusedName(), QStringLiteral("Teusaquillo"));
    EXPECT_EQ(focused(), (DivisionCodes{1, 11, 1, 13}));
    EXPECT_TRUE(frm->tree()->isExpanded(node(kBogota)));
    EXPECT_TRUE(frm->nextButton()->isEnabled());
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // Query 0 read the countries, so query 1 is the search. The text is trimmed, uppercased and
    // wrapped in wildcards: "  usaqu " becomes %USAQU%, and it is bound rather than written into
    // the command.
    const Query& q = recorder->queries[1];
    EXPECT_EQ(q.param("P_NOM_MPIO").toString(), QStringLiteral("%USAQU%"));
    EXPECT_FALSE(q.commandText.contains(QStringLiteral("USAQU"), Qt::CaseInsensitive));

    clickButton(frm.get(), "BtnSiguiente");
    EXPECT_EQ(focusedName(), QStringLiteral("Usaquén"));
}

TEST_F(FrmPoliticaTest, NextMatchWalksTheTreeInOrderAcrossLevels)
{
    open({});
    search(QStringLiteral("caldas"));
    // The municipality of Antioquia comes before the department further down.
    EXPECT_EQ(focused(), (DivisionCodes{1, 5, 129, 0}));
    clickButton(frm.get(), "BtnSiguiente");
    EXPECT_EQ(focused(), (DivisionCodes{1, 17, 0, 0}));

    // The department was the last match in tree order. The search does not start over from the
    // top: it says so and leaves focus and selection where they were.
    dialogs.expect(MsgButton::Ok);
    clickButton(frm.get(), "BtnSiguiente");
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("No se han encontrado más coincidencias.")});
    EXPECT_EQ(focused(), (DivisionCodes{1, 17, 0, 0}));
    EXPECT_TRUE(frm->tree()->selectionModel()->isSelected(frm->focusedNode()));
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST_F(FrmPoliticaTest, NextMatchFollowsTheFocusTheUserMoved)
{
    open({});
    search(QStringLiteral("candelaria"));
    EXPECT_EQ(focused(), (DivisionCodes{1, 5, 1, 10}));
    // From a node past the first match, the next one is Bogotá's.
    focus(kBogotaDpto);
    clickButton(frm.get(), "BtnSiguiente");
    EXPECT_EQ(focused(), (DivisionCodes{1, 11, 1, 17}));
}

TEST_F(FrmPoliticaTest, SearchWithoutRowsSaysSoAndLeavesNextDisabled)
{
    open(kBogota);
    // A search with matches comes first to enable the next button; otherwise the later check would
    // pass on a button that had never been enabled.
    search(QStringLiteral("caldas"));
    ASSERT_TRUE(frm->nextButton()->isEnabled());

    dialogs.expect(MsgButton::Ok);
    search(QStringLiteral("zzqx"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("No se han encontrado coincidencias.")});
    EXPECT_FALSE(frm->nextButton()->isEnabled());
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST_F(FrmPoliticaTest, BlankSearchAsksNothing)
{
    open({});
    const qsizetype queries = recorder->queries.size();
    // Spaces are trimmed to nothing, and then neither a query is asked nor a message shown.
    search(QStringLiteral("   "));
    EXPECT_EQ(recorder->queries.size(), queries);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(FrmPoliticaTest, EnterInTheSearchBoxSearchesWithoutAccepting)
{
    open({});
    bool openAfter = false;
    run([&](TFrmPolitica* f) {
        f->searchBox()->setFocus();
        f->searchBox()->setText(QStringLiteral("chapinero"));
        // Return in a dialog would normally press its default button, so the window must still be
        // open after the key while the search has been carried out.
        QTest::keyClick(f->searchBox(), Qt::Key_Return);
        openAfter = f->isVisible();
        clickButton(f, "BitBtnCancelar");
    });
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(focused(), kChapinero);
}

TEST_F(FrmPoliticaTest, SeleccionarRunsTheWindowOnTheGivenCodes)
{
    PickerScript script;
    script.action = [](TFrmPolitica* f) {
        // Moves from the locality the window opened on to another department's municipality, so
        // the returned codes cannot be confused with the ones passed in.
        f->abrirRuta(kMedellin);
        clickButton(f, "BitBtnAceptar");
    };
    // Installed before the call, because seleccionar runs the window and returns only when it has
    // closed. It makes its own window; the fixture's one takes no part.
    auto driver = script.install();
    QWidget owner;
    const DivisionCodes chosen = TFrmPolitica::seleccionar(&owner, recorder, kChapinero);
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(script.owner, &owner);
    EXPECT_EQ(script.openedWith, kChapinero);
    EXPECT_EQ(script.focusedOnOpen, kChapinero);
    EXPECT_EQ(chosen, kMedellin);
}

} // namespace
} // namespace divpoltest

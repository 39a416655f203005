/*
 * Tests the form button that lets the user pick a place and writes its four codes into the bound
 * record. Each test clicks a real button wired to an in-memory data set through a data source,
 * while a script answers the window that opens. The click checks the wiring, reads the current
 * codes from the named fields, runs the window, puts the record into edit or insert state, writes
 * the outcome and then calls OnClick. Tests therefore look at three places: what the script saw,
 * what the record holds and how often OnClick ran.
 */
#include "DivPolServer.h"
#include "PickerScript.h"

#include "components/TKsDivPol.h"
#include "data/SClientDataSet.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/UiErrors.h"

#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace divpoltest {
namespace {

// The position gives the level, not the name: country, department, municipality, locality. Loops
// over the four codes rely on this order.
const QStringList kCampos{QStringLiteral("PAI_CURS"), QStringLiteral("DTO_CURS"), QStringLiteral("MPI_CURS"),
                          QStringLiteral("LOC_CURS")};
const DivisionCodes kBogota{1, 11, 1, 0};
const DivisionCodes kChapinero{1, 11, 1, 2};
const DivisionCodes kMedellin{1, 5, 1, 0};

// A course record with its four place codes, in memory.
void defineRecord(TClientDataSet* ds)
{
    ds->setName(QStringLiteral("QryBiZelcu"));
    ds->fieldDefs() = FieldDefs{
        FieldDef{"NOM_CURS", FieldType::String, 20},  FieldDef{"PAI_CURS", FieldType::Smallint, 0},
        FieldDef{"DTO_CURS", FieldType::Smallint, 0}, FieldDef{"MPI_CURS", FieldType::Smallint, 0},
        FieldDef{"LOC_CURS", FieldType::Smallint, 0},
    };
    ds->createDataSet();
}

// A row with the codes given; an empty variant leaves the field null.
void addRecord(TClientDataSet* ds, const QString& name, const QVariantList& codes)
{
    ds->append();
    ds->fieldByName("NOM_CURS")->setAsString(name);
    // A list shorter than four is allowed, since value() gives an empty variant past the end and
    // that field stays null.
    for (int i = 0; i < 4; ++i)
        if (codes.value(i).isValid())
            ds->fieldByName(kCampos[i])->setValue(codes.value(i));
    ds->post();
}

class KsDivPolTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ds = std::make_unique<TClientDataSet>();
        defineRecord(ds.get());
        // The data set gets the provider directly, so the button can find a server through it
        // without having one of its own.
        ds->setRemoteServer(connection()->provider());
        source = std::make_unique<TDataSource>();
        source->setDataSet(ds.get());
        form = std::make_unique<QWidget>();
        button = new TKsDivPol(form.get());
        // The data source is left unset here, so each test decides the wiring and can prepare the
        // record first.
        button->setCampos(kCampos);
        button->OnClick = [this] { ++clicks; };
    }

    DivisionCodes stored() const
    {
        // The cast brings the field's integer down to the 16 bits of a code, which the braces
        // below would otherwise reject as narrowing.
        auto v = [&](int i) { return qint16(ds->fieldByName(kCampos[i])->asInteger()); };
        return DivisionCodes{v(0), v(1), v(2), v(3)};
    }

    // Picks the node of the codes and accepts.
    static std::function<void(TFrmPolitica*)> choose(const DivisionCodes& codes)
    {
        // The codes are captured by copy because the script runs later, when the reference passed
        // in may be gone.
        return [codes](TFrmPolitica* f) {
            f->abrirRuta(codes);
            clickButton(f, "BitBtnAceptar");
        };
    }

    // The order matters on destruction, which goes from the bottom up: the form takes its child
    // button with it before the source and the data set are destroyed.
    std::unique_ptr<TClientDataSet> ds;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<QWidget> form;
    TKsDivPol* button = nullptr;
    int clicks = 0;
    PickerScript picker;
};

TEST_F(KsDivPolTest, IsTheFlatDivisionButtonOfTheForms)
{
    EXPECT_TRUE(button->flat());
    EXPECT_EQ(button->size(), QSize(28, 28));
    EXPECT_EQ(button->glyphName(), QStringLiteral("KsDivPol"));
    EXPECT_EQ(button->numGlyphs(), 2);
}

// The ways a button can be wired. The first three lack something and are refused by the button
// itself; the last has a server that refuses the queries.
enum class Setup { NoSource, SourceWithoutDataSet, DataSetWithoutServer, ServerOfTheDataSet, ConnectionOfTheDataSet,
                   ButtonsOwnServer, ServerWithoutSession };

struct CheckCase {
    const char* label;
    Setup setup;
    QString error; // empty: the window opens
};

class ButtonChecks : public KsDivPolTest, public ::testing::WithParamInterface<CheckCase> {
protected:
    std::unique_ptr<SClientDataSet> sds;
    std::unique_ptr<TDataSource> emptySource;
    std::unique_ptr<QObject> strangerOwner;
};

TEST_P(ButtonChecks, RefuseWithTheirMessageOrOpenTheWindow)
{
    const CheckCase& c = GetParam();
    switch (c.setup) {
    case Setup::NoSource:
        break;
    case Setup::SourceWithoutDataSet:
        emptySource = std::make_unique<TDataSource>();
        button->setDataSource(emptySource.get());
        break;
    case Setup::DataSetWithoutServer:
        // The fixture gave the data set a provider; taking it away leaves no server on either the
        // data set or the button.
        ds->setRemoteServer(nullptr);
        button->setDataSource(source.get());
        break;
    case Setup::ServerOfTheDataSet:
        button->setDataSource(source.get());
        break;
    case Setup::ConnectionOfTheDataSet:
        sds = std::make_unique<SClientDataSet>();
        defineRecord(sds.get());
        // This kind of data set is given the connection itself rather than its provider, and the
        // button can take it over from there.
        sds->setRemoteServer(connection());
        source->setDataSet(sds.get());
        button->setDataSource(source.get());
        EXPECT_EQ(button->remoteServer(), connection()) << "assigning the source takes its connection";
        break;
    case Setup::ButtonsOwnServer:
        // With the data set's provider removed, the button's own connection is the one left to
        // read from.
        ds->setRemoteServer(nullptr);
        button->setRemoteServer(connection());
        button->setDataSource(source.get());
        break;
    case Setup::ServerWithoutSession:
        strangerOwner = std::make_unique<QObject>();
        // A second connection that never logs in: it is a valid server to the button, so the
        // failure comes only when the countries are asked for.
        button->setRemoteServer(localConnection(strangerOwner.get()));
        button->setDataSource(source.get());
        break;
    }

    QStringList reported;
    // A click has no caller to throw to, so its exceptions arrive here. The scope must be in place
    // before the click.
    UiErrors::Scope errors([&](const Exception& e) { reported << e.message(); });
    auto driver = picker.install();
    button->click();

    if (c.error.isEmpty()) {
        EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
        EXPECT_EQ(picker.runs, 1);
        EXPECT_EQ(picker.caption, QStringLiteral("TarveL HCM División Política"));
        EXPECT_EQ(picker.owner, form.get());
        EXPECT_EQ(clicks, 1);
    } else {
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].startsWith(c.error)) << reported[0].toStdString();
        EXPECT_EQ(picker.runs, 0);
        EXPECT_EQ(clicks, 0) << "OnClick waits for a choice";
        // Called directly, the same check throws to the caller instead of being reported.
        EXPECT_THROW(button->execute(), Exception);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Setups, ButtonChecks,
    ::testing::Values(
        CheckCase{"NoDataSource", Setup::NoSource,
                  QStringLiteral("Error asignando División Política: No se ha asociado un Datasource.")},
        CheckCase{"DataSourceWithoutDataSet", Setup::SourceWithoutDataSet,
                  QStringLiteral("Error asignando División Política: El Datasource asociado no posee un dataset asignado")},
        CheckCase{"NoServer", Setup::DataSetWithoutServer,
                  QStringLiteral("Error asignando División Política: No se ha asociado un servidor DCOM válido")},
        CheckCase{"ServerOfTheClientDataSet", Setup::ServerOfTheDataSet, QString()},
        CheckCase{"ConnectionOfTheSuiteDataSet", Setup::ConnectionOfTheDataSet, QString()},
        CheckCase{"ButtonsOwnServer", Setup::ButtonsOwnServer, QString()},
        // The server refuses the countries: its reason follows the prefix.
        CheckCase{"ServerWithoutSession", Setup::ServerWithoutSession,
                  QStringLiteral("Error asignando División Política: ")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(KsDivPolTest, AButtonServerIsKeptWhenTheSourceChanges)
{
    auto other = std::make_unique<QObject>();
    SDCOMConnection* own = localConnection(other.get());
    // The button's server is set before the source. In that order the source's connection must not
    // replace it, whereas a button without a server takes it over.
    button->setRemoteServer(own);
    SClientDataSet sds;
    defineRecord(&sds);
    sds.setRemoteServer(connection());
    TDataSource suiteSource;
    suiteSource.setDataSet(&sds);
    button->setDataSource(&suiteSource);
    EXPECT_EQ(button->remoteServer(), own);
}

// One record and the field names given to the button, with the codes the window must be opened on.
// These are the codes passed in, not the node that ends up focused.
struct ReadCase {
    const char* label;
    QVariantList stored; // empty variants: null
    QStringList campos;
    DivisionCodes opened;
};

class CurrentCodes : public KsDivPolTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CurrentCodes, OpenTheWindowOnTheFieldsAboveZero)
{
    const ReadCase& c = GetParam();
    addRecord(ds.get(), QStringLiteral("ALGEBRA"), c.stored);
    button->setCampos(c.campos);
    button->setDataSource(source.get());
    auto driver = picker.install();
    button->click();
    ASSERT_EQ(picker.runs, 1);
    EXPECT_EQ(picker.openedWith, c.opened);
}

// Each field is read on its own, and what cannot be read or is below zero becomes 0. {1, -5, 1,
// -1} opens on {1, 0, 1, 0}: the municipality is kept although its department is gone. Names are
// trimmed and matched without regard to case, so " loc_curs " still gives locality 2, while an
// unknown or blank name gives 0 at its level.
INSTANTIATE_TEST_SUITE_P(
    Records, CurrentCodes,
    ::testing::Values(
        ReadCase{"AllFour", {1, 11, 1, 2}, kCampos, kChapinero},
        ReadCase{"NullsAreZero", {1, 11, QVariant(), QVariant()}, kCampos, DivisionCodes{1, 11, 0, 0}},
        ReadCase{"NegativesAreZero", {1, -5, 1, -1}, kCampos, DivisionCodes{1, 0, 1, 0}},
        ReadCase{"FewerFieldNames", {1, 11, 1, 2}, {QStringLiteral("PAI_CURS"), QStringLiteral("DTO_CURS")},
                 DivisionCodes{1, 11, 0, 0}},
        ReadCase{"UnknownAndBlankNames",
                 {1, 11, 1, 2},
                 {QStringLiteral("PAI_CURS"), QStringLiteral("NO_EXISTE"), QString(), QStringLiteral(" loc_curs ")},
                 DivisionCodes{1, 0, 0, 2}},
        ReadCase{"NoFieldNames", {1, 11, 1, 2}, {}, DivisionCodes{}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(KsDivPolTest, OpensOnTheRecordsMunicipalityWithItsLocalitiesRead)
{
    addRecord(ds.get(), QStringLiteral("ALGEBRA"), {1, 11, 1, 0});
    button->setDataSource(source.get());
    // Starts at -1 so that a window that never opened cannot look like a municipality with no
    // localities.
    int localities = -1;
    picker.action = [&](TFrmPolitica* f) {
        localities = f->model()->rowCount(f->focusedNode());
        clickButton(f, "BitBtnCancelar");
    };
    auto driver = picker.install();
    button->click();
    EXPECT_EQ(picker.focusedOnOpen, kBogota);
    EXPECT_EQ(localities, 20);
}

// The state of the data set when the button is clicked; Empty means no record at all.
enum class Start { Browse, Edit, Insert, Empty };

struct WriteCase {
    const char* label;
    Start start;
    bool accept; // false: cancel
    DivisionCodes written;
    TDataSetState stateAfter;
};

class WrittenCodes : public KsDivPolTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WrittenCodes, GoIntoTheBoundFields)
{
    const WriteCase& c = GetParam();
    if (c.start != Start::Empty) {
        addRecord(ds.get(), QStringLiteral("ALGEBRA"), {1, 5, 1, 0});
        addRecord(ds.get(), QStringLiteral("BIOLOGIA"), {1, 11, 1, 2});
        // Adding leaves the cursor on the last record. Going back to the first makes the name
        // check below able to tell which record was written.
        ds->first();
    }
    if (c.start == Start::Edit)
        ds->edit();
    if (c.start == Start::Insert)
        ds->insert();
    button->setDataSource(source.get());
    // An empty action makes the script press cancel.
    picker.action = c.accept ? choose(c.written) : std::function<void(TFrmPolitica*)>();
    auto driver = picker.install();

    button->click();

    EXPECT_EQ(ds->state(), c.stateAfter);
    EXPECT_EQ(stored(), c.written);
    // The name shows which row received the codes: the existing one when browsing or editing,
    // otherwise a new row whose name is still blank.
    EXPECT_EQ(ds->fieldByName("NOM_CURS")->asString(), c.start == Start::Browse || c.start == Start::Edit
                                                           ? QStringLiteral("ALGEBRA")
                                                           : QString());
    // Cancelling counts too: its zeros are written and OnClick runs once, just as after a choice.
    EXPECT_EQ(clicks, 1);
}

// Writing needs an edit or insert state. Browse is switched to edit, the two active states are
// kept, and an empty data set gets a new row. Nothing is posted, so the state stays open
// afterwards. Cancelling on {1, 5, 1, 0} leaves {0, 0, 0, 0} in the record.
INSTANTIATE_TEST_SUITE_P(
    States, WrittenCodes,
    ::testing::Values(
        WriteCase{"BrowseGoesIntoEdit", Start::Browse, true, kChapinero, TDataSetState::Edit},
        WriteCase{"EditStaysInEdit", Start::Edit, true, kMedellin, TDataSetState::Edit},
        WriteCase{"InsertStaysInInsert", Start::Insert, true, kBogota, TDataSetState::Insert},
        WriteCase{"EmptyDataSetAppendsARow", Start::Empty, true, kChapinero, TDataSetState::Insert},
        WriteCase{"CancelWritesZeros", Start::Browse, false, DivisionCodes{}, TDataSetState::Edit},
        WriteCase{"CancelOnAnEmptyDataSetAppendsZeros", Start::Empty, false, DivisionCodes{}, TDataSetState::Insert}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(KsDivPolTest, ALocalityChosenAfterAMunicipalityReplacesAllFour)
{
    addRecord(ds.get(), QStringLiteral("ALGEBRA"), {1, 5, 1, 3});
    button->setDataSource(source.get());
    picker.action = choose(kBogota);
    auto driver = picker.install();
    button->click();
    EXPECT_EQ(stored(), kBogota) << "the locality of the old place is cleared";
    // The cleared level is stored as the value 0, not as null.
    EXPECT_FALSE(ds->fieldByName("LOC_CURS")->isNull());
}

TEST_F(KsDivPolTest, OnlyTheFieldsNamedAreWritten)
{
    addRecord(ds.get(), QStringLiteral("ALGEBRA"), {7, 7, 7, 7});
    // The second name is blank and the fourth is missing. Both levels keep their old 7, so
    // choosing {1, 11, 1, 2} leaves {1, 7, 1, 7}.
    button->setCampos({QStringLiteral("PAI_CURS"), QString(), QStringLiteral("MPI_CURS")});
    button->setDataSource(source.get());
    picker.action = choose(kChapinero);
    auto driver = picker.install();
    button->click();
    EXPECT_EQ(stored(), (DivisionCodes{1, 7, 1, 7}));
}

TEST_F(KsDivPolTest, ARefusedEditWritesNothing)
{
    addRecord(ds.get(), QStringLiteral("ALGEBRA"), {1, 5, 1, 0});
    // Stands for a form that forbids editing: the abort comes after the user has chosen, when the
    // button tries to put the record into edit state.
    ds->BeforeEdit = [](TDataSet*) { Abort(); };
    button->setDataSource(source.get());
    picker.action = choose(kChapinero);
    QStringList reported;
    UiErrors::Scope errors([&](const Exception& e) { reported << e.message(); });
    auto driver = picker.install();
    button->click();
    // The refusal stops the click before the first field is written, so the old codes stay and
    // OnClick is not called.
    EXPECT_EQ(ds->state(), TDataSetState::Browse);
    EXPECT_EQ(stored(), kMedellin);
    EXPECT_TRUE(reported.isEmpty()) << "an abort is silent";
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace divpoltest

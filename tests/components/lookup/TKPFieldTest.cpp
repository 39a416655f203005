// The lookup field: its parametrization checks, the registration of validated lookups and
// the validation of typed values against the demo modalities of company 1.
#include "LookupServer.h"

#include "components/TCaptura.h"
#include "components/TKPField.h"
#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TBitBtn.h"

#include <QWidget>

#include <memory>

using namespace lookuptest;

namespace {

// Builds an in-memory record with one posted row: MOD_ACAD holds "SE" and the other two columns
// stay null. The caller owns it and must call edit() before assigning a field.
std::unique_ptr<TClientDataSet> courseRecord()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->setName(QStringLiteral("QryBiZelcu"));
    ds->fieldDefs().append(FieldDef{QStringLiteral("MOD_ACAD"), FieldType::String, 20});
    ds->fieldDefs().append(FieldDef{QStringLiteral("NOM_MODI"), FieldType::String, 50});
    // Accepting a row asks the destination dataset for the list's columns too.
    ds->fieldDefs().append(FieldDef{QStringLiteral("COD_MODI"), FieldType::String, 2});
    ds->createDataSet();
    ds->append();
    ds->fieldByName(QStringLiteral("MOD_ACAD"))->setAsString(QStringLiteral("SE"));
    ds->post();
    return ds;
}

// Gives a lookup the smallest setup that checkParametrization() accepts: a database name, a
// dataset, and one variable paired with one existing destination. Tests change a setting
// afterwards to provoke a given message.
void parametrize(TKPField& lupa, TDataSet* ds)
{
    lupa.setDataBaseName(QStringLiteral("TARVEL"));
    lupa.setDataSet(ds);
    lupa.setVariables({QStringLiteral("COD_MODI")});
    lupa.setDestino({QStringLiteral("MOD_ACAD")});
    lupa.setValidate(true);
}

TEST(KPFieldTest, DefaultsAndInicializar)
{
    TKPField lupa;
    EXPECT_EQ(lupa.titulo(), QStringLiteral(" Lista de Valores "));
    EXPECT_EQ(lupa.size(), QSize(24, 21));
    EXPECT_EQ(lupa.glyphName(), QStringLiteral("KPFIELD"));
    EXPECT_FALSE(lupa.validate());
    EXPECT_FALSE(lupa.abortOnError());
    lupa.setSQL({QStringLiteral("select 1")});
    lupa.setVariables({QStringLiteral("A")});
    lupa.setDestino({QStringLiteral("B")});
    lupa.setValores({QStringLiteral("C")});
    lupa.setTitulos({QStringLiteral("D")});
    lupa.Inicializar();
    EXPECT_TRUE(lupa.sql().isEmpty() && lupa.variables().isEmpty() && lupa.destino().isEmpty() &&
                lupa.valores().isEmpty() && lupa.titulos().isEmpty());
}

// One broken setup: spoil runs on a lookup that is already valid, and message is the whole text
// expected in the dialog, in UTF-8 with its blanks and \r marks.
struct ParamCase {
    const char* name;
    std::function<void(TKPField&)> spoil;
    const char* message;
};

class KPFieldParametrizationTest : public ::testing::TestWithParam<ParamCase> {};

TEST_P(KPFieldParametrizationTest, ShowsTheProblemAndFails)
{
    auto ds = courseRecord();
    TKPField lupa;
    lupa.setObjectName(QStringLiteral("KPModalidad"));
    parametrize(lupa, ds.get());
    GetParam().spoil(lupa);
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(lupa.checkParametrization());
    EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(GetParam().message)});
    EXPECT_EQ(dialogs.problems(), QString());
}

// A name of two blanks counts as missing, two variables against one destination is a count
// mismatch, and " COD_PROF " is reported as [COD_PROF], so destination names are trimmed. The last
// argument makes the case name the test's suffix, which must be unique.
INSTANTIATE_TEST_SUITE_P(
    Messages, KPFieldParametrizationTest,
    ::testing::Values(
        ParamCase{"BlankDataBaseName", [](TKPField& l) { l.setDataBaseName(QStringLiteral("  ")); },
                  " Error pendiente definir nombre de base de datos en [KPModalidad]"},
        ParamCase{"NoDataSet", [](TKPField& l) { l.setDataSet(nullptr); },
                  " Error pendiente definir query destino en [KPModalidad]"},
        ParamCase{"MoreVariablesThanDestinations",
                  [](TKPField& l) { l.setVariables({QStringLiteral("COD_MODI"), QStringLiteral("NOM_MODI")}); },
                  " Error en parametrización de componente [KPModalidad] número de campos en variables y destino "
                  "deben ser iguales "},
        ParamCase{"NoVariablesNorDestinations",
                  [](TKPField& l) {
                      // Both lists must be emptied: zero against zero passes the count comparison,
                      // which leaves the separate check for undefined fields to report.
                      l.setVariables({});
                      l.setDestino({});
                  },
                  " Error en parametrización de componente [KPModalidad] campos en variables y destino no "
                  "definidos "},
        ParamCase{"DestinationMissing", [](TKPField& l) { l.setDestino({QStringLiteral(" COD_PROF ")}); },
                  " Error en parametrización de componente [KPModalidad] \r el campo [COD_PROF] no fue encontrado "
                  "en query [QryBiZelcu]"},
        ParamCase{"QualifiedAlias", [](TKPField& l) { l.setAliasField(QStringLiteral("a.b")); },
                  " Error en parametrización de componente [KPModalidad] \r caracter [.] no valido en propiedad "
                  "[AliasName] "}),
    [](const ::testing::TestParamInfo<ParamCase>& info) { return std::string(info.param.name); });

TEST(KPFieldTest, AWellParametrizedLookupPassesSilently)
{
    auto ds = courseRecord();
    TKPField lupa;
    parametrize(lupa, ds.get());
    lupa.setAliasField(QStringLiteral("A"));
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    EXPECT_TRUE(lupa.checkParametrization());
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST(KPFieldTest, MoreValidatedLookupsThanTheTableHoldsAreRefused)
{
    auto ds = courseRecord();
    QWidget form;
    // The <= creates kMaxLupas + 1 lookups, 31 with the limit of 30 that the message shows, so one
    // too many is offered. The form is their parent and deletes them.
    for (int i = 0; i <= TKPField::kMaxLupas; ++i)
        parametrize(*new TKPField(&form), ds.get());
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(TKPField::Conectar_Eventos({&form}));
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral(" Error se ha superado el máximo número \r de componentes lupa por aplicación "
                                         "[30]")});
    // The refusal does not undo the earlier registrations; the 30 that fitted stay in the table.
    EXPECT_EQ(TKPField::numLupas(), TKPField::kMaxLupas);
}

TEST(KPFieldTest, ABadParametrizationStopsTheRegistration)
{
    auto ds = courseRecord();
    QWidget form;
    auto* lupa = new TKPField(&form);
    lupa->setObjectName(QStringLiteral("KPCurso"));
    parametrize(*lupa, ds.get());
    lupa->setDataBaseName(QString());
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expect(MsgButton::Ok);
    EXPECT_FALSE(TKPField::Conectar_Eventos({&form}));
    EXPECT_EQ(TKPField::numLupas(), 0);
    // The parametrization must be checked before a handler is installed; otherwise the field would
    // validate through a lookup that was never registered.
    EXPECT_FALSE(bool(ds->fieldByName(QStringLiteral("MOD_ACAD"))->OnValidate));
}

// A course record whose modality field is validated against the modality list.
class KPFieldValidationTest : public ServerFixture {
protected:
    // The order matters: the field handlers and the whole parametrization are in place before
    // Conectar_Eventos(), which checks the lookup and takes over the handlers it finds. The record
    // enters edit mode last, so tests can assign values at once.
    void SetUp() override
    {
        ds = courseRecord();
        field = ds->fieldByName(QStringLiteral("MOD_ACAD"));
        field->OnValidate = [this](TField* f) { validated.append(f->asString()); };
        field->OnChange = [this](TField* f) { changed.append(f->asString()); };
        form = std::make_unique<QWidget>();
        new TKPField(form.get()); // not validated: left alone
        lupa = new TKPField(form.get());
        lupa->setObjectName(QStringLiteral("KPModalidad"));
        parametrize(*lupa, ds.get());
        lupa->setServidor(connection());
        lupa->setSQL(modalitySql());
        lupa->setVariables({QStringLiteral("COD_MODI"), QStringLiteral("NOM_MODI")});
        lupa->setDestino({QStringLiteral("MOD_ACAD"), QStringLiteral("NOM_MODI")});
        lupa->setLookUpField(QStringLiteral("NOM_MODI"));
        // Counts the checks that get as far as preparing the query: 1 for a typed value, 0 for
        // null or for a row accepted from the list.
        lupa->AssignSQL = [this](TKPField*) { ++assigned; };

        qry = std::make_unique<SClientDataSet>();
        qry->setName(QStringLiteral("QryValidaLupa"));
        qry->setRemoteServer(connection());
        qry->setProviderName(QStringLiteral("DtsPTemporal"));
        TKPField::setQryValidaLupa(qry.get());
        ASSERT_TRUE(TKPField::Conectar_Eventos({form.get()}));
        ds->edit();
    }
    void TearDown() override
    {
        // The class-wide pointer must be cleared before the fixture destroys qry, or it would be
        // left dangling for the next test.
        TKPField::setQryValidaLupa(nullptr);
        EXPECT_EQ(dialogs.problems(), QString());
    }

    RecordingDialogService dialogs;
    // Members are destroyed in reverse order, so the query goes first, then the form with its
    // lookups, then the dataset, and the scope ends while dialogs still exists.
    DialogService::Scope scope{dialogs};
    std::unique_ptr<TClientDataSet> ds;
    TField* field = nullptr;
    std::unique_ptr<QWidget> form;
    TKPField* lupa = nullptr;
    std::unique_ptr<SClientDataSet> qry;
    QStringList validated, changed;
    int assigned = 0;
};

TEST_F(KPFieldValidationTest, RegistersTheDestinationField)
{
    EXPECT_EQ(TKPField::numLupas(), 1);
    // Numbers start at 1, and the field's tag carries the same number. The unvalidated lookup on
    // the form takes none.
    EXPECT_EQ(TKPField::registrada(1), lupa);
    EXPECT_EQ(field->tag(), 1);
    // Registration removes the field's own OnChange; the lookup keeps it and runs it itself once a
    // value passes, as the tests on accepted values show.
    EXPECT_FALSE(bool(field->OnChange));
}

TEST_F(KPFieldValidationTest, ARegistrationAfterTheDestinationIsDestroyedChainsOnlyTheNewFieldsHandlers)
{
    // The form's dataset goes and comes back (a new one, maybe at the same address).
    ds.reset();
    field = nullptr;
    // The lookup forgets a dataset that is destroyed, so it has to be given the new one before it
    // is registered again.
    EXPECT_EQ(lupa->dataSet(), nullptr);
    auto next = courseRecord();
    QStringList changedNext;
    TField* nextField = next->fieldByName(QStringLiteral("MOD_ACAD"));
    nextField->OnChange = [&](TField* f) { changedNext.append(f->asString()); };
    lupa->setDataSet(next.get());
    ASSERT_TRUE(TKPField::Conectar_Eventos({form.get()}));
    next->edit();
    nextField->setAsString(QStringLiteral("CU"));
    // Handlers kept from the first registration must be replaced, not run along with the new ones,
    // even when the new field sits at the old address.
    EXPECT_EQ(changedNext, QStringList{QStringLiteral("CU")});
    EXPECT_TRUE(changed.isEmpty()) << "the destroyed field's handlers are not run";
    EXPECT_TRUE(validated.isEmpty());
}

TEST_F(KPFieldValidationTest, AListedValuePassesAndTakesTheLookUpValue)
{
    field->setAsString(QStringLiteral("CU"));
    EXPECT_EQ(field->asString(), QStringLiteral("CU"));
    EXPECT_EQ(lupa->lookUpValue(), QStringLiteral("Curso"));
    EXPECT_EQ(validated, QStringList{QStringLiteral("CU")});
    EXPECT_EQ(changed, QStringList{QStringLiteral("CU")});
    EXPECT_EQ(assigned, 1);
    EXPECT_FALSE(qry->active());
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(KPFieldValidationTest, TheConditionGoesAfterTheFirstWhereOrOnALineOfItsOwn)
{
    struct Case {
        const char* name;
        QStringList sql;
        const char* alias;
    };
    const Case cases[] = {
        {"where on a later line", modalitySql(), ""},
        {"lower-case where, qualified",
         {QStringLiteral("select m.COD_MODI, m.NOM_MODI from BI_MODAC m"),
          QStringLiteral("where m.COD_EMPR = 1 and m.TIP_EDUC = 'N'")},
         "m"},
        {"no where", {QStringLiteral("SELECT b.COD_MODI, b.NOM_MODI FROM BI_MODAC b")}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lupa->setSQL(c.sql);
        lupa->setAliasField(QString::fromLatin1(c.alias));
        // After the first pass the field still holds "DI" and the lookup "Diplomado"; emptying the
        // value makes sure that each statement is really queried.
        lupa->setLookUpValue(QString());
        field->setAsString(QStringLiteral("DI"));
        EXPECT_EQ(lupa->lookUpValue(), QStringLiteral("Diplomado"));
        EXPECT_TRUE(dialogs.calls().isEmpty());
    }
}

TEST_F(KPFieldValidationTest, AValueOutsideTheListIsRejected)
{
    // The aborting pass comes first, while the field still holds "SE", so a kept value can be told
    // from a cleared one. After the other pass the field is null.
    for (const bool abortOnError : {true, false}) {
        SCOPED_TRACE(abortOnError ? "AbortOnError" : "clears");
        lupa->setAbortOnError(abortOnError);
        const QString before = field->asString();
        dialogs.clear();
        dialogs.expect(MsgButton::Ok);
        validated.clear();
        // Pasted in unescaped, the quotes would turn the condition into 'F' OR '1'='1', true for
        // every row, and the value would pass. The rejection shows that it is compared as one
        // text.
        EXPECT_THROW(field->setAsString(QStringLiteral("F' OR '1'='1")), EAbort);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral(" Valor para campo [MOD_ACAD] no valido ")});
        if (abortOnError) {
            EXPECT_EQ(field->asString(), before);
            EXPECT_TRUE(validated.isEmpty());
        } else {
            EXPECT_TRUE(field->isNull());
        }
        EXPECT_FALSE(qry->active());
    }
}

TEST_F(KPFieldValidationTest, NullEmptiesTheLookUpValueAndRunsTheChainedCallbacks)
{
    // A leftover value, so that the empty one below proves the reset. Null is accepted without a
    // query, hence assigned stays 0, but the chained OnValidate still runs and sees an empty text.
    lupa->setLookUpValue(QStringLiteral("Seminario"));
    field->clear();
    EXPECT_TRUE(field->isNull());
    EXPECT_EQ(lupa->lookUpValue(), QString());
    EXPECT_EQ(validated, QStringList{QString()});
    EXPECT_EQ(assigned, 0);
}

TEST_F(KPFieldValidationTest, AMissingLookUpFieldColumnIsReported)
{
    lupa->setLookUpField(QStringLiteral("NOM_PROF"));
    dialogs.expect(MsgButton::Ok);
    // "TA" is in the list, so the value is kept and nothing is thrown. Only the description cannot
    // be read, and the error text takes its place in lookUpValue().
    field->setAsString(QStringLiteral("TA"));
    const QString expected = QStringLiteral(" Error de parametrización de componente [KPModalidad] campo LookUpField "
                                            "[NOM_PROF] no encontrado en query de consulta ");
    EXPECT_EQ(dialogs.messages(), QStringList{expected});
    EXPECT_EQ(lupa->lookUpValue(), expected);
    EXPECT_EQ(field->asString(), QStringLiteral("TA"));
}

TEST_F(KPFieldValidationTest, AnAcceptedRowIsNotValidatedAgain)
{
    // Without the validation query any check would fail.
    TKPField::setQryValidaLupa(nullptr);
    TCaptura captura;
    // Plays the user in the modal list: moves to row "CE" and then clicks accept, which takes the
    // current row. Any other dialog is rejected, so a wrong window makes the test fail rather than
    // wait.
    ModalRunner::DriverScope driver([](QDialog* d) {
        auto* c = qobject_cast<TCaptura*>(d);
        if (!c)
            return int(QDialog::Rejected);
        c->cdsTmp()->locate(QStringLiteral("COD_MODI"), QStringLiteral("CE"));
        c->findChild<TBitBtn*>(QStringLiteral("BitBtnAceptar"))->click();
        return c->result();
    });
    ASSERT_TRUE(FBoAbrirLupa(lupa));
    EXPECT_EQ(field->asString(), QStringLiteral("CE"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("NOM_MODI"))->asString(), QString::fromUtf8("Certificación"));
    EXPECT_EQ(lupa->lookUpValue(), QString::fromUtf8("Certificación"));
    EXPECT_EQ(validated, QStringList{QStringLiteral("CE")});
    EXPECT_EQ(changed, QStringList{QStringLiteral("CE")});
    EXPECT_EQ(assigned, 0);
    EXPECT_EQ(field->tag(), 1);
}

} // namespace

// The course records form over the embedded demo database: its layout and bindings, the
// place labels by company country, the record-state look, the study check boxes, the
// end-date check and the verification box.
#include "components/TCaptura.h"
#include "components/TKPField.h"
#include "components/TKsCmbCodigo.h"
#include "components/TKsDivPol.h"
#include "components/TKsFecha.h"
#include "components/TKNavegador.h"
#include "components/TKsInfoAyuda.h"
#include "components/TTarvelDBgrid.h"
#include "components/GridColors.h"
#include "session/TSessionContext.h"
#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/Translations.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TParams.h"
#include "platform/ui/FieldInput.h"
#include "platform/ui/IDataAwareWidget.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/SessionLocale.h"
#include "platform/ui/TBitBtn.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBCheckBox.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "support/EmbeddedDatabase.h"
#include "support/GridTitles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QHeaderView>
#include <QStyle>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The embedded server's database and the user's settings live in a temporary folder.
class TarvelHome : public ::testing::Environment {
public:
    // Googletest sets up its environments before the first suite, so both variables are in place
    // before the login in SetUpTestSuite. Setting them later would let that login work on folders
    // outside the temporary one.
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        // The attachment test builds the path of the database file from this same variable, so the
        // two must agree.
        qputenv("TARVEL_HOME", m_dir.filePath(QStringLiteral("tarvel")).toUtf8());
    }
    // The folder is removed with this object, which googletest owns once it is registered. It
    // therefore outlives the suites that work in it.
    QTemporaryDir m_dir;
};
// The initializer runs before main, which is early enough for the test run to find the
// environment. The variable exists for the sake of the call and must not be used to delete the
// object, because googletest does that.
const auto* const g_home = ::testing::AddGlobalTestEnvironment(new TarvelHome);

// Takes the place of the form's own error display, so a test can compare what a user would have
// been told. An entry reads kind, class and message with bars between, as in
// "C|EConvertError|...". The form is shared, so a test that expects an exact list clears this one
// first.
class RecordingForm : public TFrmBiZelcu {
public:
    using TFrmBiZelcu::TFrmBiZelcu;
    QStringList errors;

protected:
    void mostrarError(const QString& kind, const QString& className, const QString& message) override
    {
        errors << kind + QLatin1Char('|') + className + QLatin1Char('|') + message;
    }
};

// The selector's item of a company, whether it keeps codes beside its items or as their data.
template <typename Combo>
int companyIndex(const Combo* combo, const QString& code)
{
    // The choice is made at compile time, and the branch that does not fit the combo's type is not
    // compiled for it. That is why this has to stay a template with a dependent argument. Callers
    // take a negative result as "no such company".
    if constexpr (requires { combo->indexOfCodigo(code); })
        return combo->indexOfCodigo(code);
    else
        return combo->findData(code);
}

// Sets the data module's check of some fields aside, so the form's own rule is what a test
// sees; puts it back at the end of the scope.
class WithoutFieldChecks {
public:
    // Keeps plain pointers to the fields, so the data set must be open with its fields in place
    // and must keep them until the scope ends. Name a field once: a second entry would save the
    // already emptied check and put that back last.
    WithoutFieldChecks(TDataSet* ds, const QStringList& names)
    {
        for (const QString& n : names) {
            TField* f = ds->fieldByName(n);
            // The check is copied before it is emptied, since the destructor has nothing else to
            // restore it from.
            m_saved.append({f, f->OnValidate});
            f->OnValidate = nullptr;
        }
    }
    ~WithoutFieldChecks()
    {
        for (auto& [field, check] : m_saved)
            field->OnValidate = check;
    }

private:
    QList<std::pair<TField*, std::function<void(TField*)>>> m_saved;
};

// Turns a system colour constant into the QColor that palettes and columns report, so both sides
// of a comparison have one type.
QColor sys(TColor c) { return GridColors::toQColor(c); }

// Logs in once and shares one form and one data module among the tests of a suite, which makes
// state left by one test visible to the next. SetUp hands out the shared pointers, openRecords
// loads a company's rows, and TearDown drops a pending edit and puts the main statement back. The
// suites derived from this class inherit the static set-up, so each of them gets a login and a
// form of its own. Tests named after this class run together in one suite, even those written
// further down between other fixtures.
class CourseForm : public ::testing::Test {
protected:
    // One login for the suite: the designer user starting in company 2 (country 2).
    static void SetUpTestSuite()
    {
        // The fixture's own recording service belongs to a test object, and none exists yet at
        // this point. This local one takes the dialogs of the login and the form's start.
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        HostLoadArguments a;
        a.protocol = QStringLiteral("LOCAL");
        a.user = QStringLiteral("TARVEL");
        a.password = QStringLiteral("tarvel");
        a.companyType = QStringLiteral("2D");
        a.versionAndDate = QStringLiteral("1.0.0;2024-01-15 10:00:00");
        TSessionContext& s = sessionContext();
        s.clear();
        s.applyLoad(a);
        s_dtm = new TDtmBiZelcu;
        s_form = new RecordingForm(s_dtm);
        s_form->show();
        // Copied now because choosing another company rewrites the labels on the form. The country
        // test compares this copy and so does not depend on which tests ran before it.
        s_startLabels = {s_form->placeLabel(0)->text(), s_form->placeLabel(1)->text()};
    }
    static void TearDownTestSuite()
    {
        // The form was built over the data module and holds on to it, so it has to go first.
        delete s_form;
        delete s_dtm;
    }
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so a refused login is reported
        // with the form's errors and not as a crash on a form without access.
        ASSERT_TRUE(s_form->accessGranted()) << s_form->errors.join('\n').toStdString();
        form = s_form;
        ds = s_dtm->QryBiZelcu();
    }
    void TearDown() override
    {
        // The edit is dropped before the statement is replaced. The profile suite relies on the
        // same order and cancels its own rows before it calls this method.
        if (ds->active() && (ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert))
            ds->cancel();
        // openRecords and the report test put a WHERE clause into the statement. Putting the plain
        // one back keeps a filter from reaching the next test.
        ds->setCommandText(form->gStSQLQryBiZelcu());
    }

    void selectCompany(const QString& code)
    {
        const int index = companyIndex(form->cmbEmpresa(), code);
        ASSERT_GE(index, 0) << code.toStdString();
        form->cmbEmpresa()->setCurrentIndex(index);
        // Called directly because a Qt combo box signals no change when the index is set to the
        // one it already has. Without the call, a test that asks for the current company again
        // could not count on that company's labels and rules being applied.
        form->cmbEmpresaChange();
    }
    // The company's course records, for tests that edit one.
    void openRecords(const QString& company)
    {
        // The company comes first, so the form's rules for it are in force when its rows open. The
        // code is then added unquoted, as in "WHERE COD_EMPR = 2", and must therefore be a number.
        // The final ASSERT leaves this helper alone; the calling test goes on after a failure.
        selectCompany(company);
        ds->close();
        ds->setCommandText(form->gStSQLQryBiZelcu() + QStringLiteral(" WHERE COD_EMPR = ") + company);
        ds->open();
        ASSERT_FALSE(ds->isEmpty());
    }
    // Finds a control by type and object name. A missing one is reported without stopping the test
    // and comes back as null, so a caller that goes on to use the pointer has to be ready for
    // that.
    template <typename T>
    T* child(const char* name) const
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Goes through the form's own lookup from field name to column index. A negative index gives
    // null here, so the columns are not read out of range.
    TColumn* column(const char* field) const
    {
        const int i = form->NumCol(QString::fromLatin1(field));
        EXPECT_GE(i, 0) << field;
        return i < 0 ? nullptr : (*form->DBGFrm()->columns())[i];
    }

    static TDtmBiZelcu* s_dtm;
    static RecordingForm* s_form;
    static QStringList s_startLabels;
    RecordingForm* form = nullptr;
    TClientDataSet* ds = nullptr;
    // Must be declared before the scope that points to it. Members are destroyed in reverse order,
    // so the scope ends while this object still exists.
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
};
TDtmBiZelcu* CourseForm::s_dtm = nullptr;
RecordingForm* CourseForm::s_form = nullptr;
QStringList CourseForm::s_startLabels;

// ---------------------------------------------------------------------------------------
// Layout and bindings.

TEST_F(CourseForm, CaptionSizeAndProgram)
{
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("GESTION ADMON. DE REC. HUMANOS - DovUdir - Educación No Formal"));
    // Shown on its own, before a host gives it its place.
    EXPECT_EQ(form->size(), QSize(784, 481));
    EXPECT_EQ(sessionContext().gStNombProg, QStringLiteral("KBiZelcu"));
    EXPECT_EQ(form->dtsFrm()->dataSet(), ds);
    // The statement the form starts from is the data module's own, without a filter. The WHERE
    // clauses added by openRecords and the report test rely on that.
    EXPECT_EQ(form->gStSQLQryBiZelcu(), TDtmBiZelcu::mainStatement());
}

TEST_F(CourseForm, GridColumnsInOrderWithChoicesAndButtons)
{
    struct Col {
        const char* field;
        QStringList picks;
        bool ellipsis;
    };
    const QStringList none;
    const Col expected[] = {
        {"COD_EMPL", none, false}, {"DtfNomEmpl", none, false}, {"DtfApeEmpl", none, false}, {"DtfCodInte", none, false},
        {"DAT_VERI", {"S-Verificado", QString::fromUtf8("N-Sin Verficación")}, false},
        {"MOD_ACAD", none, true},
        {"REL_ACIO", {"G-General", "E-ESpecifica", "R-Relacionada"}, false},
        {"NOM_CURS", none, false}, {"NOM_INST", none, false}, {"NUM_HORA", none, false}, {"ANO_CURS", none, false},
        {"FEC_INIC", none, true}, {"FEC_TERM", none, true},
        {"EST_ACTU", {"S- Estudia Actualmente", "N-No estudia"}, false},
        {"EST_TERM", {"S-Curso terminado", "N-Sin Terminar"}, false},
        {"CAL_CURS", none, false}, {"VAL_CURS", none, false}, {"POR_EMPR", none, false},
        {"PAI_CURS", none, true}, {"DtfPaisCurso", none, false}, {"DTO_CURS", none, true}, {"DtfDptoCurso", none, false},
        {"MPI_CURS", none, true}, {"DtfMpioCurso", none, false}, {"LOC_CURS", none, false}, {"DtfLocaCurso", none, false},
        {"OBS_ERVA", none, false}, {"NOM_ESPE", none, false}, {"DtfCant", none, false},
    };
    const TDBGridColumns* cols = form->DBGFrm()->columns();
    // The grid may hold more columns than the list. What is fixed is the order of these leading
    // ones; a column put in between shifts the rest and fails from there on. The ASSERT also keeps
    // the loop inside the grid's range.
    ASSERT_GE(cols->count(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(expected[i].field);
        EXPECT_EQ((*cols)[i]->fieldName(), QString::fromLatin1(expected[i].field));
        EXPECT_EQ((*cols)[i]->pickList(), expected[i].picks);
        // Compares in both directions: a column marked false must not have the button either, so
        // an unexpected lookup button fails as well as a missing one.
        EXPECT_EQ((*cols)[i]->buttonStyle() == TColumn::ButtonStyle::Ellipsis, expected[i].ellipsis);
    }
}

TEST_F(CourseForm, TabsInsideTheRecordView)
{
    QTabWidget* tabs = form->PgCtrlFrm();
    ASSERT_NE(tabs, nullptr);
    // The tabs sit inside the scroll area's content, so they scroll and hide with the record view.
    EXPECT_TRUE(form->ScBFrm()->widget()->isAncestorOf(tabs));
    const QStringList titles{QString::fromUtf8("Datos Básicos"), QStringLiteral("Datos Adicionales"),
                             QStringLiteral("Perfiles"), QString::fromUtf8("Verificación")};
    ASSERT_EQ(tabs->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(tabs->tabText(i), titles[i]);
    // The first tab is still current because the tests that switch tabs come later in this suite.
    // The record-state test, for one, leaves the last tab in front.
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(CourseForm, ControlsBoundToTheCourseRecord)
{
    struct Binding {
        const char* control;
        const char* field;
        int tab; // -1: employee strip
    };
    // Field names are compared letter by letter, case included, so "cod_empl" and "COD_PROF" have
    // to be written here just as the control holds them. The tab number is also the index into the
    // page control: 0 basic data, 1 additional data, 3 verification.
    const Binding bindings[] = {
        {"DBEcod_empl", "cod_empl", -1}, {"DBEDtfNomEmpl", "DtfNomEmpl", -1}, {"DBEDtfApeEmpl", "DtfApeEmpl", -1},
        {"DBEDtfCodInte", "DtfCodInte", -1},
        {"DBEmod_acad", "mod_acad", 0}, {"DBEDtfModalidad", "DtfModalidad", 0}, {"DBECOD_PROF", "COD_PROF", 0},
        {"DBEnom_curs", "nom_curs", 0}, {"DBEnom_inst", "nom_inst", 0}, {"DBEnum_hora", "num_hora", 0},
        {"DBCmbuni_tiem", "uni_tiem", 0}, {"DBMnom_espe", "nom_espe", 0}, {"DBRGCUR_INEX", "CUR_INEX", 0},
        {"DBCBActual", "est_actu", 0}, {"DBCBTermino", "est_term", 0}, {"DBEcal_curs", "cal_curs", 0},
        {"DBEfec_inic", "fec_inic", 0}, {"DBEfec_term", "fec_term", 0},
        {"DBEpai_curs", "pai_curs", 1}, {"DBEDtfPaisCurso", "DtfPaisCurso", 1}, {"DBEdto_curs", "dto_curs", 1},
        {"DBEDtfDptoCurso", "DtfDptoCurso", 1}, {"DBEmpi_curs", "mpi_curs", 1}, {"DBEDtfMpioCurso", "DtfMpioCurso", 1},
        {"DBELOC_CURS", "LOC_CURS", 1}, {"DBEDtfLocaCurso", "DtfLocaCurso", 1}, {"DBEval_curs", "val_curs", 1},
        {"DBEpor_empr", "por_empr", 1}, {"DBEfol_zelc", "fol_zelc", 1}, {"DBRGrel_acio", "rel_acio", 1},
        {"DBCBVerifica", "dat_veri", 3}, {"DBCBIND_VARM", "IND_VARM", 3}, {"DBEFEC_VERI", "FEC_VERI", 3},
        {"DBMobs_erva", "obs_erva", 3}, {"DBEEMP_ORVE", "EMP_ORVE", 3}, {"DBECOD_EVER", "COD_EVER", 3},
        {"DBEDtfNmbVerficador", "DtfNmbVerficador", 3},
    };
    for (const Binding& b : bindings) {
        SCOPED_TRACE(b.control);
        QWidget* w = child<QWidget>(b.control);
        if (!w)
            continue;
        // The data interface is a second base beside QWidget, so only a run-time cast gets from
        // one to the other. It gives null for a control that is not data-aware.
        auto* aware = dynamic_cast<IDataAwareWidget*>(w);
        ASSERT_NE(aware, nullptr);
        EXPECT_EQ(aware->dataSource(), form->dtsFrm());
        EXPECT_EQ(aware->dataField(), QString::fromLatin1(b.field));
        // A control on a tab must be inside that very page, and one of the employee strip must be
        // outside the page control altogether, so that it stays in view whichever tab is chosen.
        if (b.tab >= 0)
            EXPECT_TRUE(form->PgCtrlFrm()->widget(b.tab)->isAncestorOf(w));
        else
            EXPECT_FALSE(form->PgCtrlFrm()->isAncestorOf(w));
    }
    for (const char* readOnly : {"DBEDtfNomEmpl", "DBEDtfApeEmpl", "DBEDtfCodInte", "DBEDtfModalidad", "DBEDtfPaisCurso"})
        EXPECT_TRUE(child<TDBEdit>(readOnly)->readOnly()) << readOnly;
    // The user does not type the date or the verifier's name. The verification box writes today's
    // date when it is ticked, as its own test shows.
    EXPECT_FALSE(child<TDBEdit>("DBEFEC_VERI")->isEnabled());
    EXPECT_FALSE(form->DBEDtfNmbVerficador()->isEnabled());
    EXPECT_EQ(form->KsFecha1()->datField(), QStringLiteral("FEC_INIC"));
    EXPECT_EQ(form->KsFecha2()->datField(), QStringLiteral("FEC_TERM"));
    // The order matters: country first, then the three place levels from the widest to the
    // narrowest, matching place labels 0 to 2.
    EXPECT_EQ(form->KsDivPol1()->campos(),
              (QStringList{QStringLiteral("pai_curs"), QStringLiteral("dto_curs"), QStringLiteral("mpi_curs"), QStringLiteral("LOC_CURS")}));
}

TEST_F(CourseForm, ProfileGridColumns)
{
    const QStringList fields{"DtfTipo", "COD_REQU", "DtfNmbPerfil", "COD_ESPE", "DtfNmbEspecificacion", "PUN_REQU", "PUN_OBTE"};
    const QStringList withButton{"DtfTipo", "COD_REQU", "COD_ESPE"};
    const TDBGridColumns* cols = form->DBGPerfiles()->columns();
    // Unlike the main grid, this one must have exactly these columns.
    ASSERT_EQ(cols->count(), fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        EXPECT_EQ((*cols)[i]->fieldName(), fields[i]);
        EXPECT_EQ((*cols)[i]->buttonStyle() == TColumn::ButtonStyle::Ellipsis, withButton.contains(fields[i])) << i;
    }
}

// Every title of both grids shows whole: its section is at least the text's width in the
// header's font with the style's margins on both sides.
TEST_F(CourseForm, GridTitlesFitTheirColumns)
{
    // The casts bring both grids to their common base, because a braced list in a range loop needs
    // a single element type.
    for (TDBGrid* grid : {static_cast<TDBGrid*>(form->DBGFrm()), static_cast<TDBGrid*>(form->DBGPerfiles())}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        testsupport::expectTitlesShowWhole(grid);
    }
}

// ---------------------------------------------------------------------------------------
// Place labels by country.

TEST_F(CourseForm, CountryTwoAtStartThenCountryFourThenBack)
{
    // Company 2 is in country 2, so the start-up rule replaced the first two names. The copy from
    // the login is compared, not the form's present labels.
    EXPECT_EQ(s_startLabels, (QStringList{QStringLiteral("Provincia"), QString::fromUtf8("Cantón/Parroquia")}));

    // Company 3 is in country 4, whose third level name is blank.
    const QString locality = form->placeLabel(2)->text();
    // A company change has to reach three places: the labels of the record view, the column titles
    // of the grid and the display labels of the fields, which error messages use. DTO_CURS carries
    // the first level and MPI_CURS the second. The third name is blank for this country, so the
    // label read just before must survive.
    selectCompany(QStringLiteral("3"));
    EXPECT_EQ(form->gSmPaiEmpr(), 4);
    EXPECT_EQ(form->placeLabel(0)->text(), QStringLiteral("Ciudad"));
    EXPECT_EQ(form->placeLabel(1)->text(), QStringLiteral("Comuna"));
    EXPECT_EQ(form->placeLabel(2)->text(), locality);
    EXPECT_EQ(column("DTO_CURS")->titleCaption(), QStringLiteral("Ciudad"));
    EXPECT_EQ(column("MPI_CURS")->titleCaption(), QStringLiteral("Comuna"));
    // The fields below can be looked up because the company change leaves the data set open.
    ASSERT_TRUE(ds->active());
    EXPECT_EQ(ds->fieldByName(QStringLiteral("DTO_CURS"))->displayLabel(), QStringLiteral("Ciudad"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("MPI_CURS"))->displayLabel(), QStringLiteral("Comuna"));

    // Country 1 has to bring back the standard names after country 4 replaced them. If the change
    // touched nothing here, "Ciudad" and "Comuna" would remain from company 3.
    selectCompany(QStringLiteral("1"));
    EXPECT_EQ(form->gSmPaiEmpr(), 1);
    EXPECT_EQ(form->placeLabel(0)->text(), QStringLiteral("Departamento"));
    EXPECT_EQ(form->placeLabel(1)->text(), QStringLiteral("Municipio"));
    EXPECT_EQ(form->placeLabel(2)->text(), QStringLiteral("Localidad"));
    EXPECT_TRUE(form->gBoGruEmpr());
    // The related programs of the employee and the modality reach their labels' help keys.
    const QStringList locations = form->programLocations().split(QLatin1Char(','));
    // The two parts are read by position below, employee first and modality second, so a wrong
    // count has to stop the test here.
    ASSERT_EQ(locations.size(), 2) << form->programLocations().toStdString();
    EXPECT_TRUE(locations[0].contains(QStringLiteral("KNmContr"))) << locations[0].toStdString();
    EXPECT_EQ(form->KsInfoAyuda()->localizacion(QStringLiteral("COD_EMPL")), locations[0]);
    EXPECT_EQ(form->KsInfoAyuda()->localizacion(QStringLiteral("cod_modi")), locations[1]);
}

// ---------------------------------------------------------------------------------------
// Record state, check boxes, end date, verification.

TEST_F(CourseForm, RecordStateLook)
{
    openRecords(QStringLiteral("2"));
    struct Case {
        const char* name;
        std::function<void(TClientDataSet*)> enter;
        QColor columnColor;
        bool employeeEditable;
        bool identEnabled;
        QColor identColor;
    };
    // The employee identifies the record and can be chosen while it is new, but not afterwards.
    // Editing greys the employee columns and the code box; browsing keeps the light colours
    // although both are locked. Colour and lock are therefore separate expectations, not one
    // derived from the other.
    const Case cases[] = {
        {"editing", [](TClientDataSet* d) { d->edit(); }, sys(GridColors::clBtnFace), false, false, sys(GridColors::clBtnFace)},
        {"inserting", [](TClientDataSet* d) { d->append(); }, sys(GridColors::clInfoBk), true, true, sys(GridColors::clWindow)},
        {"browsing", [](TClientDataSet*) {}, sys(GridColors::clInfoBk), false, false, sys(GridColors::clWindow)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the last tab makes the jump visible. A new record must bring the first tab
        // forward, while editing and browsing must leave tab 3 where it is.
        form->PgCtrlFrm()->setCurrentIndex(3);
        c.enter(ds);
        for (const char* f : {"DtfApeEmpl", "DtfNomEmpl", "DtfCodInte", "COD_EMPL"})
            EXPECT_EQ(column(f)->color(), c.columnColor) << f;
        for (const char* f : {"DtfNomEmpl", "DtfCodInte", "COD_EMPL"})
            EXPECT_EQ(column(f)->readOnly(), !c.employeeEditable) << f;
        EXPECT_EQ(form->DBEcod_empl()->isEnabled(), c.identEnabled);
        EXPECT_EQ(form->DBEcod_empl()->palette().color(QPalette::Base), c.identColor);
        EXPECT_EQ(form->PgCtrlFrm()->currentIndex(), c.employeeEditable ? 0 : 3);
        // Returns to browsing, so the next case enters its state from the same starting point and
        // the appended row is not kept.
        ds->cancel();
    }
}

TEST_F(CourseForm, StudyingAndFinishedBoxesKeepEachOther)
{
    openRecords(QStringLiteral("2"));
    ds->edit();
    // A known start: not studying, with an end date. The first click then has a date to remove,
    // and it turns N into S.
    ds->fieldByName(QStringLiteral("EST_ACTU"))->setAsString(QStringLiteral("N"));
    ds->fieldByName(QStringLiteral("FEC_TERM"))->setValue(QDateTime(QDate(2024, 6, 30), QTime(0, 0)));

    // Ticking "studying" has to do three things together: set "finished" to N, empty the end date,
    // and lock both the date box and its picker. A course still going on has no end date, so a
    // date left behind would contradict the box.
    form->DBCBActual()->click();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EST_ACTU"))->asString(), QStringLiteral("S"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EST_TERM"))->asString(), QStringLiteral("N"));
    EXPECT_TRUE(ds->fieldByName(QStringLiteral("FEC_TERM"))->isNull());
    EXPECT_FALSE(form->DBEfec_term()->isEnabled());
    EXPECT_FALSE(form->KsFecha2()->isEnabled());
    EXPECT_EQ(form->DBEfec_term()->palette().color(QPalette::Base), sys(GridColors::clBtnFace));

    // Unticking reverses it: "finished" becomes S and the end date can be entered again.
    form->DBCBActual()->click();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EST_TERM"))->asString(), QStringLiteral("S"));
    EXPECT_TRUE(form->DBEfec_term()->isEnabled());
    EXPECT_TRUE(form->KsFecha2()->isEnabled());
    EXPECT_EQ(form->DBEfec_term()->palette().color(QPalette::Base), sys(GridColors::clWindow));

    // The last click left "finished" at S. Setting it to N makes the next click a tick, so
    // EST_ACTU must be N after it; the click after that unticks the box and EST_ACTU must return
    // to S.
    ds->fieldByName(QStringLiteral("EST_TERM"))->setAsString(QStringLiteral("N"));
    form->DBCBTermino()->click();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EST_ACTU"))->asString(), QStringLiteral("N"));
    form->DBCBTermino()->click();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EST_ACTU"))->asString(), QStringLiteral("S"));
}

TEST_F(CourseForm, BoxesChangeNothingWhileBrowsing)
{
    openRecords(QStringLiteral("2"));
    const QString term = ds->fieldByName(QStringLiteral("EST_TERM"))->asString();
    const QVariant end = ds->fieldByName(QStringLiteral("FEC_TERM"))->value();
    // The handlers are called without a click, so the result depends on their own check of the
    // record state. A browsed record has to keep its values and must not slip into editing.
    form->DBCBActualClick();
    form->DBCBTerminoClick();
    EXPECT_EQ(ds->state(), TDataSetState::Browse);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EST_TERM"))->asString(), term);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("FEC_TERM"))->value(), end);
}

TEST_F(CourseForm, EndDateBeforeStartDateIsRefused)
{
    openRecords(QStringLiteral("2"));
    struct Case {
        const char* name;
        QDate start, end;
        bool refused;
    };
    // The comparison is strict: 9 May against a start of 10 May is refused, 10 May against 10 May
    // passes. Without a start date there is nothing to compare with, so an end date of 1 January
    // is accepted.
    const Case cases[] = {
        {"before", QDate(2024, 5, 10), QDate(2024, 5, 9), true},
        {"same day", QDate(2024, 5, 10), QDate(2024, 5, 10), false},
        {"after", QDate(2024, 5, 10), QDate(2024, 8, 1), false},
        {"no start", QDate(), QDate(2024, 1, 1), false},
    };
    // The data module refuses the same dates when they are typed; the form checks them again
    // when the end date edit is left or its picker closes.
    WithoutFieldChecks unchecked(ds, {QStringLiteral("FEC_INIC"), QStringLiteral("FEC_TERM")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds->edit();
        TField* start = ds->fieldByName(QStringLiteral("FEC_INIC"));
        TField* end = ds->fieldByName(QStringLiteral("FEC_TERM"));
        // An invalid QDate in the table stands for an empty start date. The field is cleared
        // explicitly, because the record being edited may hold a date of its own.
        if (c.start.isValid())
            start->setValue(QDateTime(c.start, QTime(0, 0)));
        else
            start->clear();
        end->setValue(QDateTime(c.end, QTime(0, 0)));
        if (c.refused) {
            // Caught by hand, because the wording of the message is checked too. Reaching the line
            // after the call means the date was accepted, which is the failure.
            try {
                form->DBEfec_termExit();
                ADD_FAILURE() << "accepted";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Fecha de terminación no puede ser menor a Fecha inicial. "));
            }
            // Refusing also empties the date, in the box and in the field alike, so the wrong
            // value cannot be saved later. The box has an input mask, so its text is read without
            // the mask's own characters.
            EXPECT_TRUE(FieldInput::text(form->DBEfec_term()).isEmpty()) << "only the blank mask is left";
            EXPECT_TRUE(end->isNull());
        } else {
            EXPECT_NO_THROW(form->DBEfec_termExit());
            EXPECT_FALSE(end->isNull());
        }
        // Drops the dates of this case, so the rows of the demo database stay as they were.
        ds->cancel();
    }
}

// The boxes as a user meets them after the module's load: Spanish messages naming the box's
// caption, numbers in the workstation's format (Colombian Spanish here), letters refused.
TEST_F(CourseForm, BoxesSpeakTheSessionsLanguageAndFormats)
{
    // Taken before the session's locale is installed, since installing replaces the current
    // formats.
    const FormatSettings saved = FormatSettings::current();
    SessionLocale::install();
    // The destructor also runs when an ASSERT leaves the test early. Otherwise the comma decimals
    // and the Spanish messages would stay in force for later tests in this process.
    struct Restore {
        FormatSettings formats;
        ~Restore()
        {
            FormatSettings::setCurrent(formats);
            Translations::uninstall();
        }
    } restore{saved};
    ASSERT_EQ(FormatSettings::current().decimalSeparator, QLatin1Char(','));
    openRecords(QStringLiteral("2"));
    form->errors.clear();
    auto* hours = child<TDBEdit>("DBEnum_hora");
    auto* start = child<TDBEdit>("DBEfec_inic");
    ASSERT_TRUE(hours && start);
    TField* numHora = ds->fieldByName(QStringLiteral("NUM_HORA"));
    // Selects the old content first, so the typed keys replace it. The keys go through the box one
    // at a time, which lets its own filter refuse some of them.
    auto retype = [](TDBEdit* box, const char* keys) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromUtf8(keys));
    };

    retype(hours, "abc");
    // Either outcome is accepted: the old number still there, or an empty box. What matters is
    // that no letter got in.
    EXPECT_TRUE(hours->text().isEmpty() || hours->text().front().isDigit()) << "letters refused: " << hours->text().toStdString();
    EXPECT_FALSE(hours->text().contains(QLatin1Char('a')));

    // Return hands the text to the field. "4,5" becomes the number 4.5, and both the field's
    // display text and the box show it again with the comma.
    retype(hours, "4,5");
    QTest::keyClick(hours, Qt::Key_Return);
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    EXPECT_DOUBLE_EQ(numHora->asFloat(), 4.5);
    EXPECT_EQ(numHora->displayText(), QStringLiteral("4,5"));
    EXPECT_EQ(hours->text(), QStringLiteral("4,5"));

    // '.' groups thousands here: "1.2" can be typed but is no number.
    retype(hours, "1.2");
    QTest::keyClick(hours, Qt::Key_Return);
    // The message names the field by its caption, "Intensidad", not by the column NUM_HORA. The
    // field keeps 4.5, so a refused text does not overwrite the last good value.
    EXPECT_EQ(form->errors,
              QStringList{QStringLiteral("D|EDatabaseError|'1.2' no es un número válido para el campo 'Intensidad'")});
    EXPECT_DOUBLE_EQ(numHora->asFloat(), 4.5);

    // The date box takes digits into its mask; a day the month lacks is refused by name.
    form->errors.clear();
    // In a Qt input mask the 9 demands a digit, and the character after the semicolon shows the
    // empty places.
    EXPECT_EQ(start->inputMask(), QStringLiteral("99/99/9999;_"));
    // The mask drops the "x", and the remaining eight digits fill the places around the slashes,
    // giving 31/02/2026. It checks characters and not the calendar, so the impossible day is found
    // when Return hands the text over.
    retype(start, "31x022026");
    EXPECT_EQ(start->text(), QStringLiteral("31/02/2026"));
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(form->errors,
              QStringList{QString::fromUtf8("C|EConvertError|'31/02/2026' no es una fecha válida para el campo 'Fecha Inicial'")});
    ds->cancel();
}

TEST_F(CourseForm, VerificationFillsTheVerifierWithoutAttachmentRule)
{
    // Company 2 does not ask for an attachment.
    openRecords(QStringLiteral("2"));
    ds->edit();
    // Sets the box to unticked, so the click that follows is a verification and not its
    // withdrawal.
    ds->fieldByName(QStringLiteral("DAT_VERI"))->setAsString(QStringLiteral("N"));
    // The verifier's code is taken from the employee linked to the login. With no such employee
    // the comparison below would prove nothing.
    ASSERT_GT(form->userEmployee(), 0);

    // One tick fills three fields: the verifier's code, the verifier's company and the date. The
    // company expected is 1 although the records belong to company 2, so it is not copied from the
    // record.
    form->DBCBVerifica()->click();
    EXPECT_TRUE(form->gBoMarVeri());
    EXPECT_EQ(ds->fieldByName(QStringLiteral("DAT_VERI"))->asString(), QStringLiteral("S"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("COD_EVER"))->asFloat(), form->userEmployee());
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EMP_ORVE"))->asInteger(), 1);
    // Only the day is compared, since the time of the click is not known here.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("FEC_VERI"))->asDateTime().date(), QDate::currentDate());
    EXPECT_TRUE(form->GrpBxVerificador()->isEnabled());
    EXPECT_EQ(form->DBEEMP_ORVE()->palette().color(QPalette::Base), sys(GridColors::clWindow));

    // Unticking withdraws the verification completely. The three fields become null again and the
    // group is locked and shown in the grey of a scroll bar.
    form->DBCBVerifica()->click();
    EXPECT_FALSE(form->gBoMarVeri());
    for (const char* f : {"EMP_ORVE", "COD_EVER", "FEC_VERI"})
        EXPECT_TRUE(ds->fieldByName(QString::fromLatin1(f))->isNull()) << f;
    EXPECT_FALSE(form->GrpBxVerificador()->isEnabled());
    EXPECT_EQ(form->DBECOD_EVER()->palette().color(QPalette::Base), sys(GridColors::clScrollBar));
}

// Each lookup of the course record, through the real capture dialog, fills its fields
// from the accepted row: the list columns go into fields of other names (COD_MODI into
// MOD_ACAD, NOM_EMPL into the calculated DtfNomEmpl) without a parametrization error.
TEST_F(CourseForm, LookupsAcceptTheirRowIntoTheNewRecord)
{
    openRecords(QStringLiteral("2"));
    // A new record is needed because the employee lookup opens in no other state; changing the
    // employee of a stored record is not offered.
    ds->insert();
    struct Case {
        const char* lookup;
        std::function<void(TFrmBiZelcu*)> click;
        const char* code;
        const char* name; // a field the row's second column reaches, or null
    };
    // The order counts. The list of KPField1 is limited to the modality in MOD_ACAD, so the
    // modality has to be chosen before it.
    const Case cases[] = {
        {"KPFldCod_empl", [](TFrmBiZelcu* f) { f->KPFldCod_emplClick(); }, "COD_EMPL", "DtfNomEmpl"},
        {"KPField2", [](TFrmBiZelcu* f) { f->KPField2Click(); }, "MOD_ACAD", "DtfModalidad"},
        {"KPField1", [](TFrmBiZelcu* f) { f->KPField1Click(); }, "COD_PROF", nullptr},
        {"KPldCOD_EVER", [](TFrmBiZelcu* f) { f->KPldCOD_EVERClick(); }, "COD_EVER", nullptr},
    };
    QStringList listsShown;
    // Runs in place of the user whenever a modal dialog opens. A dialog of another kind, or a list
    // without rows, is rejected; the field of that case then stays empty and its check fails.
    ModalRunner::DriverScope driver([&](QDialog* d) {
        auto* captura = qobject_cast<TCaptura*>(d);
        if (!captura)
            return int(QDialog::Rejected);
        listsShown << captura->windowTitle();
        if (captura->cdsTmp()->isEmpty())
            return int(QDialog::Rejected);
        // Pressing the real button accepts the dialog's current row, so the path from the list's
        // columns to the record's fields is the one a user takes.
        captura->findChild<TBitBtn*>(QStringLiteral("BitBtnAceptar"))->click();
        return captura->result();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lookup);
        c.click(form);
        EXPECT_FALSE(ds->fieldByName(QString::fromLatin1(c.code))->asString().trimmed().isEmpty());
        if (c.name) {
            EXPECT_FALSE(ds->fieldByName(QString::fromLatin1(c.name))->asString().trimmed().isEmpty());
        }
    }
    // One list for each case: a lookup that opened nothing, or opened twice, changes the count.
    EXPECT_EQ(listsShown.size(), 4);
    EXPECT_EQ(dialogs.messages(), QStringList());
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
}

// In a company that asks for an attachment, a record whose attachment group has a file is
// verified like any other: company, verifier and today's date.
TEST_F(CourseForm, VerificationWithAnAttachmentWhereTheCompanyAsks)
{
    openRecords(QStringLiteral("1"));
    // This identifier links the two sides: it is written to an attachment header in the database
    // and then to the course record, and the rule finds the file through it.
    const QString guid = QStringLiteral("7d1c5e2a-3b4f-4a8e-9c0d-1e2f3a4b5c6d");
    {
        // Gives one of the demo attachment headers of company 1 a group identifier.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("attach"));
        db.setDatabaseName(qEnvironmentVariable("TARVEL_HOME") + QStringLiteral("/data/tarvel.db"));
        // A second connection under its own name leaves the connections of the embedded server
        // alone.
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE GN_RADJU SET ADJ_GUID = ? WHERE COD_EMPR = 1 AND RAD_CONT = 1"));
        q.addBindValue(guid);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // Exactly one row proves that the demo header is there. An UPDATE that matches nothing
        // still succeeds, and the test would then fail later for a less obvious reason.
        ASSERT_EQ(q.numRowsAffected(), 1);
        // Releases the statement before the connection closes.
        q.finish();
        db.close();
    }
    // The query and the database object have left their block by now. Qt wants none of them alive
    // when a connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("attach"));

    ds->edit();
    ds->fieldByName(QStringLiteral("DAT_VERI"))->setAsString(QStringLiteral("N"));
    // This value lives in the edited row and is dropped by the cancel in TearDown, while the
    // header in the database keeps its identifier for the tests that follow.
    ds->fieldByName(QStringLiteral("ADJ_GUID"))->setAsString(guid);
    QStringList shown;
    // Collects errors raised inside the click, which reach the user interface's error handling and
    // not the test's own code.
    UiErrors::Scope errors([&](const Exception& e) { shown << e.message(); });
    form->DBCBVerifica()->click();
    EXPECT_EQ(shown, QStringList());
    EXPECT_TRUE(form->gBoMarVeri());
    EXPECT_TRUE(form->DBCBVerifica()->checked());
    EXPECT_EQ(ds->fieldByName(QStringLiteral("COD_EVER"))->asFloat(), form->userEmployee());
    EXPECT_EQ(ds->fieldByName(QStringLiteral("FEC_VERI"))->asDateTime().date(), QDate::currentDate());
    EXPECT_TRUE(form->GrpBxVerificador()->isEnabled());
}

// Moving to a verified or an unverified record sets the verifier group as the box shows it.
TEST_F(CourseForm, VerifierGroupFollowsTheRecordShown)
{
    openRecords(QStringLiteral("2"));
    // The values S, N, S make the record change in both directions. A group that was switched on
    // once and not off again, or the reverse, would fail on the second or third step.
    for (const char* value : {"S", "N", "S"}) {
        // Moving is the whole action here. No box is clicked and nothing is edited, so the look
        // must follow from the record becoming current.
        ASSERT_TRUE(ds->locate(QStringLiteral("DAT_VERI"), QString::fromLatin1(value))) << value;
        const bool verified = qstrcmp(value, "S") == 0;
        EXPECT_EQ(form->DBCBVerifica()->checked(), verified) << value;
        EXPECT_EQ(form->GrpBxVerificador()->isEnabled(), verified) << value;
        EXPECT_EQ(form->DBECOD_EVER()->palette().color(QPalette::Base),
                  sys(verified ? GridColors::clWindow : GridColors::clScrollBar))
            << value;
    }
}

TEST_F(CourseForm, VerificationNeedsAnAttachmentWhereTheCompanyAsks)
{
    // Company 1 asks for an attachment; its demo records have none counted by their key.
    openRecords(QStringLiteral("1"));
    ds->edit();
    ds->fieldByName(QStringLiteral("DAT_VERI"))->setAsString(QStringLiteral("N"));
    // Emptied beforehand, so that a null afterwards shows that the refused click wrote no
    // verifier.
    ds->fieldByName(QStringLiteral("COD_EVER"))->clear();
    QStringList shown;
    UiErrors::Scope errors([&](const Exception& e) { shown << e.message(); });
    // The tick is refused after the box was pressed, so the form has to take it back. The message
    // is shown once, the box is unticked again, the flag is off and the verifier group stays
    // locked.
    form->DBCBVerifica()->click();
    EXPECT_EQ(shown, QStringList{QString::fromUtf8(
                         "Para realizar la verificación es obligatorio que exista un archivo adjunto en el ViduVudozazi.")});
    EXPECT_FALSE(form->DBCBVerifica()->checked());
    EXPECT_FALSE(form->gBoMarVeri());
    EXPECT_TRUE(ds->fieldByName(QStringLiteral("COD_EVER"))->isNull());
    EXPECT_FALSE(form->GrpBxVerificador()->isEnabled());
}

TEST_F(CourseForm, CourseNameKeysAreUpperCased)
{
    openRecords(QStringLiteral("2"));
    struct Case {
        const char* column;
        QChar typed, expected;
    };
    // Three columns turn a to z into capitals. The letter ñ (U+00F1) and digits pass unchanged,
    // and NOM_ESPE keeps small letters.
    const Case cases[] = {{"NOM_CURS", 'a', 'A'}, {"NOM_INST", 'z', 'Z'}, {"OBS_ERVA", 'm', 'M'},
                          {"NOM_CURS", QChar(0x00F1), QChar(0x00F1)}, {"NOM_CURS", '1', '1'}, {"NOM_ESPE", 'a', 'a'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The handler decides by the selected column, so it has to be set before the key is sent.
        form->DBGFrm()->setSelectedIndex(form->NumCol(QString::fromLatin1(c.column)));
        QChar key = c.typed;
        // The key is passed by reference and changed in place; the grid would go on with whatever
        // it holds afterwards.
        form->DBGFrmKeyPress(key);
        EXPECT_EQ(key, c.expected);
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Lookups: the statement each one is given, and the states in which it does nothing.

class CourseFormLookups : public CourseForm {
protected:
    void SetUp() override
    {
        // The base class sets the form pointer that the hook below is attached to.
        CourseForm::SetUp();
        // Stands in for the opening of a lookup. It notes the lookup's name and its statement,
        // with the lines joined by bars, so the expected texts show where a line ends.
        form->abrirLupa = [this](TKPField* lupa) {
            opened << lupa->objectName();
            sql = lupa->sql().join(QLatin1Char('|'));
            return false;
        };
    }
    void TearDown() override
    {
        // The hook holds a pointer to this test object, while the form lives on for the suite. It
        // has to be removed before the object goes.
        form->abrirLupa = nullptr;
        TClientDataSet* profiles = s_dtm->QryBiDtpnf();
        // The profile rows have their own edit state, which the base class does not look at. They
        // are cancelled first, while their course record is still the current one.
        if (profiles->active() && (profiles->state() == TDataSetState::Edit || profiles->state() == TDataSetState::Insert))
            profiles->cancel();
        CourseForm::TearDown();
    }
    QStringList opened;
    QString sql;
};

TEST_F(CourseFormLookups, CourseRecordLookupsByState)
{
    openRecords(QStringLiteral("2"));
    struct Case {
        const char* lookup;
        // Takes a pointer to a member function as well as a lambda; the form passed in the call
        // becomes the object it is called on.
        std::function<void(RecordingForm*)> click;
        TDataSetState state;
        QString expected; // empty: nothing opens
    };
    const QString employees = QStringLiteral("select cod_empl,nom_empl,ape_empl,cod_inte |from bi_emple where cod_empr = 2");
    const QString modalities = QStringLiteral(" SELECT COD_MODI, NOM_MODI FROM BI_MODAC | WHERE COD_EMPR=2| AND TIP_EDUC = 'N'");
    const QString verifiers = QStringLiteral("SELECT DISTINCT A.COD_EMPR, A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM NM_CONTR A, BI_EMPLE B   "
                                             "WHERE A.COD_EMPR = B.COD_EMPR   AND A.COD_EMPL = B.COD_EMPL   AND A.IND_ACTI = 'A'"
                                             "| AND A.COD_EMPR = 2");
    // The employee can be looked up for a new record alone, the modality while editing or
    // inserting, and the verifier while editing. In the states with an empty text nothing may
    // open.
    const Case cases[] = {
        {"KPFldCod_empl", &TFrmBiZelcu::KPFldCod_emplClick, TDataSetState::Edit, QString()},
        {"KPFldCod_empl", &TFrmBiZelcu::KPFldCod_emplClick, TDataSetState::Browse, QString()},
        {"KPFldCod_empl", &TFrmBiZelcu::KPFldCod_emplClick, TDataSetState::Insert, employees},
        {"KPField2", &TFrmBiZelcu::KPField2Click, TDataSetState::Browse, QString()},
        {"KPField2", &TFrmBiZelcu::KPField2Click, TDataSetState::Edit, modalities},
        {"KPField2", &TFrmBiZelcu::KPField2Click, TDataSetState::Insert, modalities},
        {"KPldCOD_EVER", &TFrmBiZelcu::KPldCOD_EVERClick, TDataSetState::Browse, QString()},
        {"KPldCOD_EVER", &TFrmBiZelcu::KPldCOD_EVERClick, TDataSetState::Edit, verifiers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lookup) + " " + std::to_string(int(c.state)));
        // The hook writes these when a lookup opens. Without clearing them, a case in which
        // nothing opens would still see the values of the case before.
        opened.clear();
        sql.clear();
        if (c.state == TDataSetState::Edit)
            ds->edit();
        else if (c.state == TDataSetState::Insert)
            ds->append();
        c.click(form);
        EXPECT_EQ(opened, c.expected.isEmpty() ? QStringList() : QStringList{QString::fromLatin1(c.lookup)});
        EXPECT_EQ(sql, c.expected);
        if (ds->state() != TDataSetState::Browse)
            ds->cancel();
    }
}

TEST_F(CourseFormLookups, CourseOfTheModalityQuotesItsCode)
{
    openRecords(QStringLiteral("2"));
    // The code typed here is made up for its quote. The field's own check is set aside so that it
    // can be stored in the record.
    WithoutFieldChecks unchecked(ds, {QStringLiteral("MOD_ACAD")});
    ds->edit();
    ds->fieldByName(QStringLiteral("MOD_ACAD"))->setValue(QStringLiteral("O'"));
    form->KPField1Click();
    // The quote inside the value is doubled, so O' becomes 'O''' in the statement. Left single, it
    // would end the text early and break the SQL.
    EXPECT_EQ(sql, QStringLiteral(" SELECT COD_PROF,NOM_PROF FROM BI_DMODA | WHERE COD_EMPR = 2| AND TIP_EDUC = 'N' AND COD_MODI = 'O'''"));
}

TEST_F(CourseFormLookups, VerifiersOfAGroupCompanyAreNotLimitedToIt)
{
    openRecords(QStringLiteral("1"));
    // The rest holds for a company that belongs to a group, so this is checked first.
    ASSERT_TRUE(form->gBoGruEmpr());
    ds->edit();
    form->KPldCOD_EVERClick();
    // For company 2 the same lookup ends with a line that names the company. Here the statement
    // has to stop after the condition on active contracts, so employees of the other companies are
    // offered too.
    EXPECT_FALSE(sql.contains(QStringLiteral("AND A.COD_EMPR = 1")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral("A.IND_ACTI = 'A'")));
}

TEST_F(CourseFormLookups, ProfileLookupsOnlyWhileTheCourseRecordRests)
{
    openRecords(QStringLiteral("2"));
    TClientDataSet* profiles = s_dtm->QryBiDtpnf();
    ASSERT_TRUE(profiles->active());

    // While the course record itself is being edited, its profile lookups must stay shut.
    ds->edit();
    form->KPFldTipoClick();
    EXPECT_TRUE(opened.isEmpty());
    ds->cancel();

    // A course record with profile rows edits the current one.
    ASSERT_TRUE(ds->locate(QStringLiteral("RMT_ZELC"),
                           testsupport::embeddedValue(QStringLiteral("SELECT MIN(RMT_ZELC) FROM BI_DTPNF WHERE COD_EMPR = 2"))));
    ASSERT_EQ(profiles->state(), TDataSetState::Browse);
    // Rows must exist here, because an empty set takes the other path, tested further down, where
    // a new row is started.
    ASSERT_GT(profiles->recordCount(), 0);
    form->KPFldTipoClick();
    EXPECT_EQ(opened, QStringList{QStringLiteral("KPFldTipo")});
    EXPECT_EQ(sql, QStringLiteral("select COD_REGI,NOM_REGI from AC_TIPRG          |where  COD_EMPR = 2|  and  TIP_ESTA = 'A'|and    TIP_APLI = 'AC'"));
    // Opening the lookup has put the current row into editing, ready for the chosen type.
    EXPECT_EQ(profiles->state(), TDataSetState::Edit);

    struct Case {
        std::function<void(RecordingForm*)> click;
        const char* emptyField;
        const char* message;
    };
    // The choices build on each other: type, then requirement, then specification. Each lookup
    // needs the field before it, and raises an exception with its own message when that field is
    // empty.
    const Case cases[] = {
        {&TFrmBiZelcu::KPFldPerfilClick, "TIP_REGI", "No Existe Tipo de Registro Para Seleccionar Requisitos!!!"},
        {&TFrmBiZelcu::KPFldEspecificacionClick, "COD_REQU", "Perfil / Requisito No Existe. Seleccione uno para Continuar!!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emptyField);
        opened.clear();
        // Possible because the row is still in the edit state that the type lookup left it in.
        profiles->fieldByName(QString::fromLatin1(c.emptyField))->clear();
        try {
            c.click(form);
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_TRUE(opened.isEmpty());
    }
    profiles->cancel();

    // A course record without any starts a new one.
    const int number = 90002;
    const QVariant employee = testsupport::embeddedValue(QStringLiteral("SELECT MIN(COD_EMPL) FROM BI_ZELCU WHERE COD_EMPR = 2"));
    // The helper that reads single values also runs statements that change data. The record gets
    // an existing employee and no profile rows.
    testsupport::embeddedValue(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, NOM_CURS, FEC_INIC) "
                                              "VALUES (2, ?, ?, '01', 'CURSO SIN PERFILES', '2021-03-09 00:00:00.000')"),
                               {number, employee});
    // Opened again, because the rows loaded earlier do not contain the record just written to the
    // database.
    openRecords(QStringLiteral("2"));
    ASSERT_TRUE(ds->locate(QStringLiteral("RMT_ZELC"), number));
    ASSERT_EQ(profiles->recordCount(), 0);
    opened.clear();
    form->KPFldTipoClick();
    EXPECT_EQ(opened, QStringList{QStringLiteral("KPFldTipo")});
    // Without a row to edit the lookup starts a new one, so the state is Insert where it was Edit
    // before.
    EXPECT_EQ(profiles->state(), TDataSetState::Insert);
    profiles->cancel();
    // The record is removed again, so later tests find the demo rows they expect.
    testsupport::embeddedValue(QStringLiteral("DELETE FROM BI_ZELCU WHERE COD_EMPR = 2 AND RMT_ZELC = ?"), {number});
}

} // namespace

namespace {

TEST_F(CourseFormLookups, VerifierBoxFollowsTheAttachmentRuleOfTheCompany)
{
    struct Case {
        const char* company;
        int width;
        bool lookupShown;
    };
    // Company 1 asks for an attachment before verifying, company 2 does not.
    const Case cases[] = {{"1", 503, false}, {"2", 470, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company);
        selectCompany(QString::fromLatin1(c.company));
        EXPECT_EQ(form->DBEDtfNmbVerficador()->maximumWidth(), c.width);
        // Asks whether the button itself was hidden. Its tab is not necessarily in front, and
        // isVisible would be false then even for a button that is offered.
        EXPECT_EQ(!form->lookup(QStringLiteral("KPldCOD_EVER"))->isHidden(), c.lookupShown);
    }
}

} // namespace

namespace {

TEST_F(CourseFormLookups, ProfileQueryTakesTheCurrentCourseRecord)
{
    openRecords(QStringLiteral("2"));
    // Leaves the first record, so parameters taken from the first row instead of the current one
    // would show.
    ds->next();
    TClientDataSet* profiles = s_dtm->QryBiDtpnf();
    // Fills the parameters that tie the query by example to one course record: company, record
    // number and employee. The first is compared with the company opened, the others with the
    // current row.
    form->KbeBiDtpnfSetupParametros(profiles);
    EXPECT_EQ(profiles->params().paramByName(QStringLiteral("P_COD_EMPR")).value().toInt(), 2);
    EXPECT_EQ(profiles->params().paramByName(QStringLiteral("P_RMT_ZELC")).value().toInt(),
              ds->fieldByName(QStringLiteral("RMT_ZELC"))->asInteger());
    EXPECT_EQ(profiles->params().paramByName(QStringLiteral("P_COD_EMPL")).value().toDouble(),
              ds->fieldByName(QStringLiteral("COD_EMPL"))->asFloat());
}

} // namespace

// The employee strip shows the calculated names as soon as the records open, not only after
// the first scroll.
TEST_F(CourseForm, CalculatedNamesShowWhenTheRecordsOpen)
{
    openRecords(QStringLiteral("2"));
    auto* edit = child<TDBEdit>("DBEDtfNomEmpl");
    ASSERT_NE(edit, nullptr);
    const QString first = ds->fieldByName(QStringLiteral("DtfNomEmpl"))->asString();
    EXPECT_FALSE(first.isEmpty());
    // Compared before any movement, which is the point of the test; the comparison after next()
    // shows that the box also follows.
    EXPECT_EQ(edit->text(), first);
    ds->next();
    EXPECT_EQ(edit->text(), ds->fieldByName(QStringLiteral("DtfNomEmpl"))->asString());
}

// The audit stamp carries the loaded user from the first edit on.
TEST_F(CourseForm, DataModuleKnowsTheUserForTheAuditStamp)
{
    // The name given at the login in SetUpTestSuite has to arrive in the data module, not just in
    // the session.
    EXPECT_EQ(s_dtm->gStCodiUsua, QStringLiteral("TARVEL"));
}

// The navigator's delete, confirmed, removes the course record and its profile rows, and
// no other record's.
TEST_F(CourseForm, DeletedRecordTakesItsProfileRows)
{
    const int number = 90001;
    const double employee = testsupport::embeddedValue(QStringLiteral("SELECT MIN(COD_EMPL) FROM BI_ZELCU WHERE COD_EMPR = 2")).toDouble();
    ASSERT_GT(employee, 0);
    testsupport::embeddedValue(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, NOM_CURS, FEC_INIC) "
                                  "VALUES (2, ?, ?, '01', 'CURSO PARA BORRAR', '2021-03-09 00:00:00.000')"),
                   {number, employee});
    // Two rows that differ in their requirement, both under the new record. They account for the 2
    // in the final comparison.
    for (int requirement : {1, 2})
        testsupport::embeddedValue(QStringLiteral("INSERT INTO BI_DTPNF (COD_EMPR, RMT_ZELC, COD_REQU, COD_ESPE, COD_EMPL, TIP_REGI, PUN_OBTE, PUN_REQU) "
                                      "VALUES (2, ?, ?, 1, ?, 'CURSO', 0, 0)"),
                       {number, requirement, employee});
    auto profiles = [] { return testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_DTPNF WHERE COD_EMPR = 2")).toInt(); };
    // Counted after the inserts and over the whole company, so the difference afterwards also
    // shows whether rows of other records were taken.
    const int before = profiles();

    // Loads the rows after the inserts, otherwise the new record could not be located.
    openRecords(QStringLiteral("2"));
    ASSERT_TRUE(ds->locate(QStringLiteral("RMT_ZELC"), number));
    TSpeedButton* remove = form->KNvgdrFrm()->button(TNavigateBtn::nbDelete);
    ASSERT_TRUE(remove->isEnabled());
    // The answer has to be ready before the click, because the question comes up and is answered
    // while the click is being handled.
    dialogs.expect(MsgButton::Ok);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Eliminar Registro ?")});
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    // Checked in the loaded rows and then in the database: the record must be gone from both, not
    // just from the screen.
    EXPECT_FALSE(ds->locate(QStringLiteral("RMT_ZELC"), number));
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 2 AND RMT_ZELC = ?"), {number}).toInt(), 0);
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT COUNT(*) FROM BI_DTPNF WHERE COD_EMPR = 2 AND RMT_ZELC = ?"), {number}).toInt(), 0);
    EXPECT_EQ(profiles(), before - 2);
}

namespace {

// A record being typed in the record view: nothing drops it without the user's answer.
class CourseFormPendingChange : public CourseForm {
protected:
    void SetUp() override
    {
        CourseForm::SetUp();
        openRecords(QStringLiteral("2"));
        ASSERT_TRUE(ds->locate(QStringLiteral("RMT_ZELC"), number()));
        // The original text is kept for two uses: the tests compare with it, and TearDown writes
        // it back.
        stored = storedInstitution();
    }
    void TearDown() override
    {
        // The base class cancels the pending edit first. The name is written back afterwards,
        // straight to the database, whatever the test saved.
        CourseForm::TearDown();
        testsupport::embeddedValue(QStringLiteral("UPDATE BI_ZELCU SET NOM_INST = ? WHERE COD_EMPR = 2 AND RMT_ZELC = ?"),
                                   {stored, number()});
        // The form is shared by the suite, and a test may end with the window closed.
        if (!form->isVisible())
            form->show();
    }
    // The record the tests type into: the company's first, with its profile rows.
    static int number()
    {
        return testsupport::embeddedValue(QStringLiteral("SELECT MIN(RMT_ZELC) FROM BI_ZELCU WHERE COD_EMPR = 2")).toInt();
    }
    static QString storedInstitution()
    {
        // Reads the database and not the form's data set, so text that was typed but not saved
        // does not appear here.
        return testsupport::embeddedValue(QStringLiteral("SELECT NOM_INST FROM BI_ZELCU WHERE COD_EMPR = 2 AND RMT_ZELC = ?"),
                                          {number()})
            .toString();
    }
    // Types into the institution's edit as the user does, without leaving it.
    QLineEdit* typeInstitution(const QString& text)
    {
        // Key events need a window with the focus. The click then puts the cursor into the edit,
        // and Ctrl+A makes the new text replace the old.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("DBEnom_inst"));
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return nullptr;
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        // Typing alone has to start the editing. The cursor stays in the box, so whatever saves
        // the record must also fetch text that the box has not been left with.
        EXPECT_EQ(ds->state(), TDataSetState::Edit);
        return edit;
    }

    QString stored;
};

TEST_F(CourseFormPendingChange, ClosingTheWindowAsksToSaveDiscardOrStay)
{
    struct Case {
        const char* name;
        MsgButton answer;
        bool closes;
        bool saved;
    };
    // Saving comes last on purpose: the other two compare the database with the text read in
    // SetUp, which holds as long as nothing has been saved.
    const Case cases[] = {
        {"stay", MsgButton::Cancel, false, false},
        {"discard", MsgButton::No, true, false},
        {"save", MsgButton::Yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that closed the window leaves it hidden, and the next one has to type into it.
        if (!form->isVisible())
            form->show();
        ASSERT_TRUE(ds->locate(QStringLiteral("RMT_ZELC"), number()));
        const QString typed = QStringLiteral("INSTITUTO AL CERRAR ") + QString::fromLatin1(c.name).toUpper();
        QLineEdit* edit = typeInstitution(typed);
        ASSERT_NE(edit, nullptr);
        dialogs.clear();
        dialogs.expect(c.answer);
        EXPECT_EQ(form->close(), c.closes);
        // Exactly one question; the ASSERT also guards the reading of the first call below.
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Desea Guardar los Cambios del Registro ?"));
        EXPECT_EQ(dialogs.calls()[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(form->isVisible(), !c.closes);
        EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
        // The decisive check: Yes stores the typed text, while No and Cancel leave the database as
        // it was.
        EXPECT_EQ(storedInstitution(), c.saved ? typed : stored);
        if (!c.closes) {
            // Still typed, still editing.
            EXPECT_EQ(edit->text(), typed);
            EXPECT_EQ(ds->state(), TDataSetState::Edit);
            // Ends the editing that Cancel preserved, so the next case can move to its record
            // without a question.
            ds->cancel();
        } else {
            EXPECT_EQ(ds->state(), TDataSetState::Browse);
        }
    }
    EXPECT_EQ(dialogs.problems(), QString());

    // Nothing typed: the window closes without a question.
    form->show();
    dialogs.clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(CourseFormPendingChange, AnotherCompanyOrANewQueryAsksFirst)
{
    auto* combo = form->cmbEmpresa();
    // Opens the selector's list with the mouse and chooses the company's entry with the keys.
    const auto chooseCompany = [combo](const QString& code) {
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        // One key press for each row between the current entry and the wanted one. From company 2
        // to an entry just above it, that is a single Up.
        for (int row = list->currentIndex().row(), to = companyIndex(combo, code); row != to; row += row < to ? 1 : -1)
            QTest::keyClick(list, row < to ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_FALSE(list->window()->isVisible());
    };
    int queries = 0;
    // Counts the dialogs that open and rejects them, so the query is seen to start but changes no
    // rows.
    ModalRunner::DriverScope driver([&](QDialog* d) {
        ++queries;
        d->reject();
        return int(QDialog::Rejected);
    });
    const auto company = [combo] { return combo->codigo() == QStringLiteral("1"); };
    const auto queried = [&queries] { return queries == 1; };
    const auto pasted = [this] { return ds->state() == TDataSetState::Insert; };
    // The filter shows in the statement itself, which gains a condition on the audit time.
    const auto filtered = [this] { return ds->commandText().contains(QStringLiteral("ACT_HORA >=")); };
    // Two clicks, one that brings up the filter and one that applies it. The question must still
    // come just once.
    const auto auditFilter = [this] {
        QTest::mouseClick(form->speedButton(QStringLiteral("SpFiltroFecha")), Qt::LeftButton);
        QTest::mouseClick(form->SpFecFiltr(), Qt::LeftButton);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        MsgButton answer;
        std::function<bool()> wentOn; // the company changed, the dialog opened, ...
        bool goesOn;
    };
    const Case cases[] = {
        {"company, stay", [&] { chooseCompany(QStringLiteral("1")); }, MsgButton::Cancel, company, false},
        {"company, discard", [&] { chooseCompany(QStringLiteral("1")); }, MsgButton::No, company, true},
        {"query, stay", [&] { QTest::mouseClick(form->DBQbe1(), Qt::LeftButton); }, MsgButton::Cancel, queried, false},
        {"query, save", [&] { QTest::mouseClick(form->DBQbe1(), Qt::LeftButton); }, MsgButton::Yes, queried, true},
        {"paste, stay", [&] { QTest::mouseClick(form->speedButton(QStringLiteral("SpeedButton4")), Qt::LeftButton); },
         MsgButton::Cancel, pasted, false},
        {"paste, discard", [&] { QTest::mouseClick(form->speedButton(QStringLiteral("SpeedButton4")), Qt::LeftButton); },
         MsgButton::No, pasted, true},
        {"audit-date filter, stay", auditFilter, MsgButton::Cancel, filtered, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have changed the company, the statement or the rows, so each one
        // starts again from company 2.
        openRecords(QStringLiteral("2"));
        ASSERT_TRUE(ds->locate(QStringLiteral("RMT_ZELC"), number()));
        const QString typed = QStringLiteral("INSTITUTO ") + QString::fromLatin1(c.name).toUpper();
        // Read again for each case, since the case answered with Yes leaves its own text in the
        // database.
        const QString before = storedInstitution();
        QLineEdit* edit = typeInstitution(typed);
        ASSERT_NE(edit, nullptr);
        dialogs.clear();
        dialogs.expect(c.answer);
        queries = 0;
        c.act();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Desea Guardar los Cambios del Registro ?")});
        EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
        // Compares whether the action went on with whether it should have. After Cancel the
        // company, query, paste or filter must not have happened; after No or Yes it must.
        EXPECT_EQ(c.wentOn(), c.goesOn);
        EXPECT_EQ(storedInstitution(), c.answer == MsgButton::Yes ? typed : before);
        if (!c.goesOn) {
            EXPECT_EQ(edit->text(), typed);
            EXPECT_EQ(ds->state(), TDataSetState::Edit);
        }
        if (ds->state() != TDataSetState::Browse)
            ds->cancel();
    }
    EXPECT_EQ(dialogs.problems(), QString());
}

} // namespace

namespace {

// A profile row being typed when the course record moves: its rows close under it, and the
// user says whether the row is saved or discarded.
TEST_F(CourseFormPendingChange, AProfileRowBeingTypedIsSavedOrDiscardedWhenTheRecordMoves)
{
    TClientDataSet* profiles = s_dtm->QryBiDtpnf();
    auto* tabs = child<QTabWidget>("PgCtrlFrm");
    auto* grid = child<TDBGrid>("DBGPerfiles");
    ASSERT_TRUE(tabs && grid);
    ASSERT_TRUE(profiles->active() && !profiles->isEmpty());
    profiles->first();
    // The key of the row, in the order in which the statements below take their parameters:
    // record, requirement, specification.
    const QVariantList row{number(), profiles->fieldByName(QStringLiteral("COD_REQU"))->value(),
                           profiles->fieldByName(QStringLiteral("COD_ESPE"))->value()};
    const auto points = [&row] {
        return testsupport::embeddedValue(QStringLiteral("SELECT PUN_OBTE FROM BI_DTPNF WHERE COD_EMPR = 2 AND RMT_ZELC = ? "
                                                         "AND COD_REQU = ? AND COD_ESPE = ?"),
                                          row)
            .toDouble();
    };
    const double before = points();
    // The row's requirement and specification are in force, so it may be saved.
    const QString specification = testsupport::embeddedValue(
        QStringLiteral("SELECT TIP_ESTA FROM AC_ESPEC WHERE COD_EMPR = 2 AND COD_REQU = ? AND COD_ESPE = ? AND TIP_APLI = 'AC'"),
        {row[1], row[2]}).toString();
    const QString requirement = testsupport::embeddedValue(
        QStringLiteral("SELECT TIP_ESTA FROM AC_REQUI WHERE COD_EMPR = 2 AND COD_REQU = ? AND TIP_APLI = 'AC'"), {row[1]}).toString();
    testsupport::embeddedValue(QStringLiteral("UPDATE AC_ESPEC SET TIP_ESTA = 'A' WHERE COD_EMPR = 2 AND COD_REQU = ? AND COD_ESPE = ?"),
                               {row[1], row[2]});
    testsupport::embeddedValue(QStringLiteral("UPDATE AC_REQUI SET TIP_ESTA = 'A' WHERE COD_EMPR = 2 AND COD_REQU = ?"), {row[1]});

    tabs->setCurrentWidget(child<QWidget>("TbShPerfiles"));
    // Discarding comes first, so the stored points can still be compared with the value from the
    // start. After saving they are 77.
    for (MsgButton answer : {MsgButton::No, MsgButton::Yes}) {
        SCOPED_TRACE(answer == MsgButton::Yes ? "save" : "discard");
        ASSERT_TRUE(ds->locate(QStringLiteral("RMT_ZELC"), number()));
        // The position is kept so that the move can be checked afterwards against the row next to
        // it.
        const int recordRow = ds->currentRow();
        profiles->first();
        // Showing the rows puts none of them into edit.
        EXPECT_EQ(profiles->state(), TDataSetState::Browse);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        // Neither the focus nor the choice of a cell may begin an edit. F2 does, and it opens an
        // editor that takes the focus away from the grid.
        grid->setFocus();
        grid->setSelectedField(profiles->fieldByName(QStringLiteral("PUN_OBTE")));
        EXPECT_EQ(profiles->state(), TDataSetState::Browse);
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("77"));
        EXPECT_EQ(profiles->state(), TDataSetState::Edit);
        dialogs.clear();
        dialogs.expect(answer);
        // The course record moves to its neighbour.
        const bool last = recordRow == ds->recordCount() - 1;
        QTest::mouseClick(form->KNvgdrFrm()->button(last ? TNavigateBtn::nbPrior : TNavigateBtn::nbNext), Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Desea Guardar los Cambios del Registro ?")});
        ASSERT_EQ(dialogs.calls().size(), 1);
        // Cancel is not offered, since there is no longer a record to stay on. This differs from
        // the question on closing the window, which has three answers.
        EXPECT_EQ(dialogs.calls()[0].buttons, MsgButtons::YesNo) << "the record has moved already";
        EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
        form->errors.clear();
        EXPECT_EQ(ds->currentRow(), last ? recordRow - 1 : recordRow + 1);
        EXPECT_EQ(points(), answer == MsgButton::Yes ? 77.0 : before);
    }
    // Puts the points and both states back by hand; the fixture's TearDown restores the
    // institution and nothing more.
    testsupport::embeddedValue(QStringLiteral("UPDATE BI_DTPNF SET PUN_OBTE = ? WHERE COD_EMPR = 2 AND RMT_ZELC = ? AND COD_REQU = ? "
                                              "AND COD_ESPE = ?"),
                               {before, row[0], row[1], row[2]});
    testsupport::embeddedValue(QStringLiteral("UPDATE AC_ESPEC SET TIP_ESTA = ? WHERE COD_EMPR = 2 AND COD_REQU = ? AND COD_ESPE = ?"),
                               {specification, row[1], row[2]});
    testsupport::embeddedValue(QStringLiteral("UPDATE AC_REQUI SET TIP_ESTA = ? WHERE COD_EMPR = 2 AND COD_REQU = ?"),
                               {requirement, row[1]});
    tabs->setCurrentIndex(0);
    EXPECT_EQ(dialogs.problems(), QString());
}

// ---------------------------------------------------------------------------------------
// The course report: previewed and printed from the form's buttons over the current query.

TEST_F(CourseForm, PreviewsAndPrintsTheCourseReportOfTheQuery)
{
    openRecords(QStringLiteral("1"));
    ds->close();
    // A few records keep the report short, and their number is compared with the printed text
    // later.
    ds->setCommandText(form->gStSQLQryBiZelcu() + QStringLiteral(" WHERE COD_EMPR = 1 AND RMT_ZELC <= 4"));
    ds->open();
    ASSERT_GT(ds->recordCount(), 1);
    // Standing on the second record makes it visible if the report, which runs through the rows,
    // does not return to where it began.
    ds->setRecNo(2);
    TSpeedButton* preview = form->speedButton(QStringLiteral("spbPreview"));
    TSpeedButton* printButton = form->speedButton(QStringLiteral("spbReporte"));
    ASSERT_TRUE(preview && printButton);
    EXPECT_TRUE(preview->isEnabled());
    EXPECT_TRUE(printButton->isEnabled());
    EXPECT_TRUE(form->menuItem(QStringLiteral("Imprimir3"))->isEnabled());
    EXPECT_TRUE(form->menuItem(QStringLiteral("Imprimir1"))->isEnabled());

    // Stays -1 if no preview dialog opens, which the check for at least one page then catches.
    int pages = -1;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* widget = d->findChild<QPrintPreviewWidget*>();
            EXPECT_NE(widget, nullptr);
            if (widget) {
                // Lays the report out now, so the page count is real although the dialog is not
                // shown to a user.
                widget->updatePreview();
                pages = widget->pageCount();
            }
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(preview, Qt::LeftButton);
    }
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    // The record shown before stays the current one.
    EXPECT_EQ(ds->recNo(), 2);

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("cursos.pdf"));
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* dialog = qobject_cast<QPrintDialog*>(d);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(QDialog::Rejected);
            // Sends the print to a file before the dialog is accepted. The form then prints with
            // the dialog's printer, so no real one is needed.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(printButton, Qt::LeftButton);
    }
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A missing pdftotext makes the wait return false. The test is then skipped from here on,
    // after the preview and the existence of the file have been checked.
    if (!text.waitForFinished(20000) || text.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "pdftotext is not available to read the printed report";
    // The PDF text may hold the ligature of "fi".
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).replace(QChar(0xFB01), QStringLiteral("fi"));
    EXPECT_TRUE(printed.contains(QStringLiteral("Reporte de Educación No Formal"))) << printed.toStdString();
    // The heading stands once for each course record, so its count must equal the rows of the
    // query.
    EXPECT_EQ(printed.count(QStringLiteral("Identificación:")), ds->recordCount()) << printed.toStdString();
    ds->first();
    // Only the first 20 characters of the name are looked for, since a long one may be broken over
    // lines in the extracted text.
    EXPECT_TRUE(printed.contains(ds->fieldByName(QStringLiteral("NOM_CURS"))->asString().trimmed().left(20))) << printed.toStdString();

    // While a record is typed there is nothing to print.
    ds->edit();
    // The button and the menu item have to go off together, so neither of them offers a way round
    // the other.
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_FALSE(form->menuItem(QStringLiteral("Imprimir1"))->isEnabled());
    ds->cancel();
}

} // namespace

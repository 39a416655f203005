// Features plugged into the master form: their items in the real form, their enable rules
// by permission letter and dataset state, their guards in the main dataset's chain and
// their hooks; and the guard chain and the rules on their own.
#include "MasterFormFixture.h"

#include "components/TKNavegador.h"
#include "components/TKsCmbCodigo.h"
#include "features/EnableRule.h"
#include "features/IMasterFormFeature.h"
#include "features/MasterFormHost.h"
#include "forms/master/MasterGuardChain.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKSDBQbe.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace masterfixture;

namespace {

// A feature as a subsystem writes one: "Marcar Registro" as a tool button after the paste
// button and an edit menu item after "Pegar Registro", for users who may print, while
// browsing rows; before a delete it asks whether the mark goes too.
class MarkFeature : public IMasterFormFeature {
public:
    // The log is kept by reference, so the list must outlive the feature and the form that owns
    // it. The tests declare it before the form, and C++ destroys locals in reverse order.
    explicit MarkFeature(QStringList& log) : m_log(log) {}

    void contribute(MasterFormHost& host) override
    {
        // Kept because mark() reaches the dataset through the host long after contribute() has
        // returned; before that call the pointer is null and mark() must not run.
        m_host = &host;
        // One rule serves both the button and the menu item, so the two change together. All three
        // conditions have to hold: the print letter and Browse state with zero rows still leave
        // them disabled.
        const EnableRule rule = EnableRule::needs(EnableRule::Permission::Print)
                                    .inStates({TDataSetState::Browse})
                                    .withRecords();
        button = host.addToolButton(QStringLiteral("SpbMarcar"), QStringLiteral("copiar"), QStringLiteral("Marcar Registro"),
                                    ItemPlace::after(QString::fromLatin1(MasterFormHost::kTopBar), QStringLiteral("SpeedButton4")),
                                    rule);
        button->OnClick = [this] { UiErrors::guard([this] { mark(); }); };
        item = host.addMenuItem(QStringLiteral("Marcar1"), QStringLiteral("Marcar Registro"),
                                ItemPlace::after(QString::fromLatin1(MasterFormHost::kEditMenu), QStringLiteral("Pegar1")),
                                rule);
        // The form is the connection's context object, so Qt drops the connection when the form is
        // destroyed and the lambda cannot run after that.
        QObject::connect(item, &QAction::triggered, host.form(), [this] { mark(); });
        // The guard logs before it asks, so "feature" in the log means the guard was reached,
        // whatever the answer. Any answer but Yes ends in Abort(), whose EAbort stops the handlers
        // behind this one and the delete itself.
        host.addGuard(&TDataSet::BeforeDelete, [this](TDataSet*) {
            m_log << QStringLiteral("feature");
            if (DialogService::instance().messageBox(QStringLiteral("Marcas"), QStringLiteral("¿Quitar la marca del registro?"),
                                                     MsgIcon::Confirmation, MsgButtons::YesNo)
                != MsgButton::Yes)
                Abort();
        });
    }
    void startUp(MasterFormStage stage) override
    {
        // The stage's numeric value is the index, so the names must stay in the enum's order: a
        // value of 1 logs "SessionReady". A stage added to the enum needs a name here too, or the
        // index runs past the array.
        static const char* const names[] = {"Prepared", "SessionReady", "DataReady"};
        m_log << QString::fromLatin1(names[int(stage)]);
    }
    void companyChanged(const QString& code) override { m_log << QStringLiteral("company ") + code; }
    void closing() override { m_log << QStringLiteral("closing"); }

    // Notes the key of the current row, so the size of the list tells how many times the action
    // ran and its entries tell on which rows.
    void mark() { marked << m_host->mainSource()->dataSet()->fieldByName(QStringLiteral("RMT_ZELC"))->asString(); }

    // Both pointers stay null until contribute() has run; the tests read them after
    // startWithFeature() has shown the form.
    TSpeedButton* button = nullptr;
    QAction* item = nullptr;
    QStringList marked;

private:
    QStringList& m_log;
    MasterFormHost* m_host = nullptr;
};

struct FormWithFeature {
    std::shared_ptr<RecordingServer> server;
    std::unique_ptr<TestProgramForm> form;
    // Not an owner: the form holds the feature, so this pointer dangles once the form is reset.
    MarkFeature* feature = nullptr;
};

// The program form adds the feature and its own delete handler before the first show, as
// a program's constructor and data module do.
FormWithFeature startWithFeature(const QString& user, const QString& password, const QString& companyType,
                                 QStringList& log)
{
    // The session is cleared and loaded before the form is built. A second call in the same test
    // replaces the first user's session, which is why the checks on the first form come before it.
    startSession(load(user, password, companyType));
    FormWithFeature f;
    // Each form gets a recorder of its own around the one shared server: the calls recorded belong
    // to this form alone, while the data behind them is common to all.
    f.server = std::make_shared<RecordingServer>(localServer());
    f.form = std::make_unique<TestProgramForm>(f.server);
    auto feature = std::make_unique<MarkFeature>(log);
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
    f.feature = feature.get();
    f.form->addFeature(std::move(feature));
    f.form->qry->BeforeDelete = [&log](TDataSet*) { log << QStringLiteral("program"); };
    f.form->show();
    return f;
}

void click(QWidget* w)
{
    // The click travels through Qt's event delivery instead of calling OnClick. A disabled widget
    // ignores mouse events, and the checks that a click on a disabled button marks nothing rest on
    // that.
    QTest::mouseClick(w, Qt::LeftButton);
}

TEST(MasterFormFeature, ItemsAppearInTheFormAndFollowPermissionAndState)
{
    // The recorder is declared before the scope that refers to it and before the form, so it is
    // destroyed after both.
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    QStringList log;
    FormWithFeature f = startWithFeature(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"), log);
    TestProgramForm& form = *f.form;
    ASSERT_TRUE(form.accessGranted()) << form.errors.join('\n').toStdString();
    TSpeedButton* button = f.feature->button;

    // In the top row right after the paste button, found by name like the form's own.
    EXPECT_EQ(form.speedButton(QStringLiteral("SpbMarcar")), button);
    // geometry() is relative to the parent widget, so comparing x positions means something only
    // between siblings; this ties the new button to the navigator's parent.
    EXPECT_EQ(button->parentWidget(), form.KNvgdrFrm()->parentWidget());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->size(), QSize(28, 28));
    EXPECT_GT(button->geometry().x(), form.speedButton(QStringLiteral("SpeedButton4"))->geometry().x());
    EXPECT_LT(button->geometry().x(), form.speedButton(QStringLiteral("spbReporte"))->geometry().x());
    QMenu* edit = form.MMnFrm()->findChild<QMenu*>(QString::fromLatin1(MasterFormHost::kEditMenu));
    ASSERT_NE(edit, nullptr);
    const QList<QAction*> items = edit->actions();
    ASSERT_TRUE(items.contains(f.feature->item));
    // actions() gives the items in menu order, so an index one higher means directly below: with
    // "Pegar1" at 3 the new item must be at 4.
    EXPECT_EQ(items.indexOf(f.feature->item), items.indexOf(form.menuItem(QStringLiteral("Pegar1"))) + 1);
    EXPECT_EQ(form.menuItem(QStringLiteral("Marcar1")), f.feature->item);

    // Its hint shows in the status line like the form's buttons'.
    button->OnMouseEnter();
    EXPECT_EQ(form.PD()->text(), QStringLiteral("Marcar Registro"));
    button->OnMouseLeave();

    // No rows until the user queries: disabled, and a click does nothing.
    ASSERT_TRUE(form.qry->isEmpty());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(f.feature->item->isEnabled());
    click(button);
    EXPECT_TRUE(f.feature->marked.isEmpty());

    form.qbe().kquery(QString());
    ASSERT_GT(form.qry->recordCount(), 0);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(f.feature->item->isEnabled());
    // Moving to the first row fixes the current record, so the value read here is the one mark()
    // has to note on the click.
    form.qry->first();
    const QString first = form.qry->fieldByName(QStringLiteral("RMT_ZELC"))->asString();
    click(button);
    EXPECT_EQ(f.feature->marked, QStringList{first});

    // Inserting through the navigator disables it; cancelling enables it again.
    click(form.KNvgdrFrm()->button(TNavigateBtn::nbInsert));
    ASSERT_EQ(form.qry->state(), TDataSetState::Insert) << form.errors.join('\n').toStdString();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(f.feature->item->isEnabled());
    click(button);
    // Still the one entry from the click made while browsing; the click during the insert added
    // none.
    EXPECT_EQ(f.feature->marked.size(), 1);
    click(form.KNvgdrFrm()->button(TNavigateBtn::nbCancel));
    ASSERT_EQ(form.qry->state(), TDataSetState::Browse);
    EXPECT_TRUE(button->isEnabled());
    // trigger() does nothing on a disabled action, so going from 1 to 2 also shows that the menu
    // item came back to life after the cancel.
    f.feature->item->trigger();
    EXPECT_EQ(f.feature->marked.size(), 2);
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.messages().join('\n').toStdString();

    // A user without the print letter never gets it, rows or not.
    QStringList otherLog;
    FormWithFeature c = startWithFeature(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), QStringLiteral("1C"), otherLog);
    ASSERT_TRUE(c.form->accessGranted());
    c.form->qbe().kquery(QString());
    // With rows present and the same rule as before, the missing print letter is what remains to
    // keep the items disabled.
    ASSERT_GT(c.form->qry->recordCount(), 0);
    EXPECT_FALSE(c.feature->button->isEnabled());
    EXPECT_FALSE(c.feature->item->isEnabled());
    click(c.feature->button);
    EXPECT_TRUE(c.feature->marked.isEmpty());
}

TEST(MasterFormFeature, GuardRunsBetweenTheFormsGuardAndTheProgramsHandler)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    QStringList log;
    FormWithFeature f = startWithFeature(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"), log);
    TestProgramForm& form = *f.form;
    ASSERT_TRUE(form.accessGranted()) << form.errors.join('\n').toStdString();
    form.qbe().kquery(QString());
    const int rows = form.qry->recordCount();
    ASSERT_GT(rows, 2);
    TSpeedButton* remove = form.KNvgdrFrm()->button(TNavigateBtn::nbDelete);

    // One delete click: the answers given in order, the questions they should bring up, the log
    // entries of those reached after the form's own question, and whether the row goes.
    struct Case {
        const char* label;
        QList<MsgButton> answers;
        QStringList questions;
        QStringList ran;
        bool deleted;
    };
    const QString confirm = QStringLiteral("Eliminar Registro ?");
    const QString markQuestion = QStringLiteral("¿Quitar la marca del registro?");
    // Each case gets one step further down the chain. In the second, Ok passes the form's question
    // and No makes the feature abort, so the log holds "feature" but not "program" and the row
    // stays.
    const QList<Case> cases{
        {"the form's confirmation declined", {MsgButton::Cancel}, {confirm}, {}, false},
        {"the feature refuses", {MsgButton::Ok, MsgButton::No}, {confirm, markQuestion}, {QStringLiteral("feature")}, false},
        {"all agree", {MsgButton::Ok, MsgButton::Yes}, {confirm, markQuestion},
         {QStringLiteral("feature"), QStringLiteral("program")}, true},
    };
    // Carried from case to case, because the form and its dataset are shared by all three:
    // starting from 10 rows, the counts expected are 10, 10 and 9.
    int expectedRows = rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The answers must be queued before the click, since the questions are asked and answered
        // while the click is being handled.
        dialogs.clear();
        log.clear();
        for (MsgButton b : c.answers)
            dialogs.expect(b);
        click(remove);
        QStringList asked;
        for (const auto& call : dialogs.calls())
            asked << call.text;
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(log, c.ran);
        expectedRows -= c.deleted ? 1 : 0;
        EXPECT_EQ(form.qry->recordCount(), expectedRows);
        EXPECT_EQ(dialogs.problems(), QString());
        // The list is filled by mostrarError() and not cleared between cases, so it being empty
        // shows that no refusal so far reached the error display.
        EXPECT_TRUE(form.errors.isEmpty()) << form.errors.join('\n').toStdString() << " a refusal is silent";
    }

    // Without the delete letter the form's guard refuses first: no question at all.
    QStringList otherLog;
    FormWithFeature c = startWithFeature(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), QStringLiteral("1C"), otherLog);
    ASSERT_TRUE(c.form->accessGranted());
    c.form->qbe().kquery(QString());
    dialogs.clear();
    // The start-up already wrote stages and a company to this log; without clearing it the
    // emptiness check below would fail.
    otherLog.clear();
    // Deleting on the dataset itself, not through the navigator button, lets the EAbort reach the
    // test.
    EXPECT_THROW(c.form->qry->deleteRecord(), EAbort);
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_TRUE(otherLog.isEmpty());

    // The form hands the program's handler back when it goes.
    std::unique_ptr<TClientDataSet> qry(c.form->qry);
    qry->close();
    qry->setParent(nullptr);
    c.form.reset();
    otherLog.clear();
    ASSERT_TRUE(qry->BeforeDelete);
    // Calling the event directly shows what is installed now. If the chain were still in place,
    // the form's guard or the feature would act first, and the log would not be just "program".
    qry->BeforeDelete(qry.get());
    EXPECT_EQ(otherLog, QStringList{QStringLiteral("program")});
}

TEST(MasterFormFeature, HearsTheStartUpCompanyChangesAndTheClose)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    QStringList log;
    FormWithFeature f = startWithFeature(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"), log);
    ASSERT_TRUE(f.form->accessGranted());
    // The start-up's own company change comes with the first data, before DataReady.
    EXPECT_EQ(log, (QStringList{QStringLiteral("Prepared"), QStringLiteral("SessionReady"), QStringLiteral("company 1"),
                                QStringLiteral("DataReady")}));
    log.clear();
    // Moving the index and calling the change handler by hand must together give one notification;
    // a second "company 2" would break the exact comparison below.
    f.form->cmbEmpresa()->setCurrentIndex(f.form->cmbEmpresa()->indexOfCodigo(QStringLiteral("2")));
    f.form->cmbEmpresaChange();
    f.form->FormClose();
    EXPECT_EQ(log, (QStringList{QStringLiteral("company 2"), QStringLiteral("closing")}));
    // methods() lists what went through call(), in order. Data fetches and updates pass through
    // the recorder without an entry, so they cannot take the last place.
    EXPECT_EQ(f.server->methods().last(), QStringLiteral("ActualizarSalidas")) << "after the features closed";
}

TEST(MasterFormFeature, ClaimsAPlaceOfTheLayout)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    startSession(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")));
    TestProgramForm form(std::make_shared<RecordingServer>(localServer()));
    MasterFormHost& host = form.featureHost();
    // An unknown name gives null; claiming does not create an item.
    EXPECT_EQ(host.claim(QStringLiteral("NoSuchItem")), nullptr);
    TSpeedButton* unclaimed = form.speedButton(QStringLiteral("spbReporte"));
    auto* excel = qobject_cast<TSpeedButton*>(
        host.claim(QStringLiteral("SpExportaExcel"), EnableRule().inStates({TDataSetState::Browse})));
    // The claim hands back the button the layout already has, not a new one.
    ASSERT_EQ(excel, form.speedButton(QStringLiteral("SpExportaExcel")));
    form.show();
    ASSERT_TRUE(form.accessGranted());
    EXPECT_TRUE(excel->isEnabled()) << "claimed, and the print letter allows it";
    EXPECT_FALSE(unclaimed->isEnabled()) << "still waiting for its subsystem";
    form.qbe().kquery(QString());
    // edit() moves the state from Browse to Edit, which the claimed rule does not list; cancel()
    // brings it back.
    form.qry->edit();
    EXPECT_FALSE(excel->isEnabled());
    form.qry->cancel();
    EXPECT_TRUE(excel->isEnabled());
}

TEST(MasterFormFeature, AControlAddedLaterKeepsItsPlaceInTheTabOrder)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    QStringList log;
    FormWithFeature f = startWithFeature(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"), log);
    TestProgramForm& form = *f.form;
    ASSERT_TRUE(form.accessGranted());
    // Lets the events left over from showing the form be handled before the focus is set, so they
    // cannot interfere with it.
    QCoreApplication::processEvents();
    form.activateWindow();
    // Keyboard focus exists only in the active window, so the form is made active explicitly
    // instead of relying on the window system to grant it.
    QApplication::setActiveWindow(&form);
    // The saved-queries button comes with its feature, after the whole layout; Tab from
    // the company selector still reaches it first.
    form.cmbEmpresa()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.cmbEmpresa());
    QTest::keyClick(form.cmbEmpresa(), Qt::Key_Tab);
    const QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, form.TBtnFiltro()) << (focused ? focused->objectName().toStdString() : "no focus");
}

// ---------------------------------------------------------------------------------------
// The guard chain and the rules on their own.

TEST(MasterGuardChain, SavesTheHandlerRunsGuardsFirstAndGivesItBack)
{
    // A dataset created in memory with one field and no server, so nothing but the chain and the
    // handlers below takes part.
    TClientDataSet ds;
    ds.createField(FieldType::Integer, QStringLiteral("N"));
    ds.createDataSet();
    QStringList ran;
    ds.BeforeInsert = [&ran](TDataSet*) { ran << QStringLiteral("saved"); };
    {
        MasterGuardChain chain;
        chain.add(&TDataSet::BeforeInsert, [&ran](TDataSet*) { ran << QStringLiteral("first"); });
        chain.add(&TDataSet::BeforeInsert, [&ran](TDataSet*) { ran << QStringLiteral("second"); });
        // From here the chain stands in for the handler set above, which it keeps and runs after
        // its guards; the guards run in the order they were added.
        chain.hook(&ds);
        ds.insert();
        EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("saved")}));
        ds.cancel();

        // An event without guards is left alone until one comes, then hooked with what is there then.
        EXPECT_FALSE(ds.AfterCancel);
        // Set after hook(), so the chain can only have picked it up when the first AfterCancel
        // guard is added below. It must then run behind that guard, as if it had been there from
        // the start.
        ds.AfterCancel = [&ran](TDataSet*) { ran << QStringLiteral("saved cancel"); };
        ran.clear();
        chain.add(&TDataSet::AfterCancel, [&ran](TDataSet*) { ran << QStringLiteral("guard cancel"); });
        ds.insert();
        ds.cancel();
        EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("saved"),
                                    QStringLiteral("guard cancel"), QStringLiteral("saved cancel")}));

        // A guard that aborts stops the rest and the operation.
        chain.add(&TDataSet::BeforeInsert, [](TDataSet*) { Abort(); });
        ran.clear();
        // The aborting guard was added last, so "first" and "second" have already run when it
        // throws; "saved" comes after the guards and is not reached.
        EXPECT_THROW(ds.insert(), EAbort);
        EXPECT_EQ(ds.state(), TDataSetState::Browse);
        EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }
    // The chain is gone with its block. Both events must hold their own handlers again, and the
    // insert succeeds because the aborting guard went with the chain.
    ran.clear();
    ds.insert();
    ds.cancel();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("saved"), QStringLiteral("saved cancel")}));
}

TEST(EnableRule, EachPermissionLetterStatesAndRows)
{
    using P = EnableRule::Permission;
    struct Letter {
        P permission;
        bool UserPermissions::*field;
    };
    // Pairs each letter with its flag so that both directions can be checked in one loop; a letter
    // read from the wrong flag fails. A new permission needs a row here to be covered.
    const QList<Letter> letters{
        {P::Edit, &UserPermissions::edit},
        {P::Insert, &UserPermissions::insert},
        {P::Delete, &UserPermissions::remove},
        {P::Consult, &UserPermissions::consult},
        {P::Print, &UserPermissions::print},
        {P::UpdateByRecord, &UserPermissions::updateByRecord},
        {P::UpdateGeneral, &UserPermissions::updateGeneral},
        {P::DeleteByRecord, &UserPermissions::deleteByRecord},
        {P::DeleteGeneral, &UserPermissions::deleteGeneral},
    };
    for (const Letter& l : letters) {
        SCOPED_TRACE(int(l.permission));
        // First the letter's own flag alone must be enough, then all the others without it must
        // not be. For Edit: just edit set is allowed; the eight other flags set and edit false is
        // refused.
        MasterFormState only;
        only.permissions.*l.field = true;
        EXPECT_TRUE(EnableRule::needs(l.permission).allows(only));
        MasterFormState allButOne;
        for (const Letter& other : letters)
            allButOne.permissions.*other.field = other.permission != l.permission;
        EXPECT_FALSE(EnableRule::needs(l.permission).allows(allButOne));
    }

    MasterFormState s;
    s.permissions.print = true;
    s.state = TDataSetState::Browse;
    // The states listed are alternatives, while the letter, the states and the rows must all be
    // met. The state changes below one step at a time, so each result has one cause.
    const EnableRule rule = EnableRule::needs(P::Print).inStates({TDataSetState::Browse, TDataSetState::Edit}).withRecords();
    EXPECT_FALSE(rule.allows(s)) << "no rows";
    s.hasRecords = true;
    EXPECT_TRUE(rule.allows(s));
    s.state = TDataSetState::Insert;
    EXPECT_FALSE(rule.allows(s));
    EXPECT_TRUE(EnableRule().always());
    EXPECT_TRUE(EnableRule().allows(MasterFormState()));
    // A predicate given to when() can refuse on its own: a default state has no records, so this
    // one returns false although the rule has no other condition.
    EXPECT_FALSE(EnableRule().when([](const MasterFormState& st) { return st.hasRecords; }).allows(MasterFormState()));
}

} // namespace

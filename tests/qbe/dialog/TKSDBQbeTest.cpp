/*
 * Drives the TKSDBQbe button against a provider that lives in the test, so the SQL built from the
 * dialog can be compared word for word without a server. SetUp opens a dataset on that provider
 * and hands it to the button. A test then clicks the button while a ModalRunner driver fills in
 * the TKQBE dialog and closes it, and finally looks at the last statement recorded. The driver has
 * to be in place before the click, because the click returns only after the dialog is done. The
 * docking test builds its own windows and checks which form a button belongs to.
 */
#include "qbe/dialog/TKSDBQbe.h"

#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ModalRunner.h"
#include "qbe/builder/QbeSavedQueries.h"
#include "qbe/dialog/TKQBE.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A program's form and the host window it is docked into.
class TFrmCursos : public QWidget {
    Q_OBJECT
};
// Needs Q_OBJECT like the form above: without it the meta-object would report QWidget as the class
// name, and the docking test tells form and host apart by class name.
class TVentanaMenu : public QWidget {
    Q_OBJECT
};

namespace {

// Serves empty packets of fixed columns and keeps every statement; fails on demand.
class RecordingProvider : public IDataProvider {
public:
    DataPacket getData(const DataRequest& request) override
    {
        // Kept before the failure is raised, so a refused statement is recorded too.
        statements << request.commandText;
        if (fail)
            throw EDatabaseError(QStringLiteral("columna desconocida"));
        DataPacket p;
        // No rows but the full column list: the dataset becomes active and has fields to offer as
        // conditions.
        p.rows = RowStore(columns);
        return p;
    }
    ApplyResult applyUpdates(const ApplyRequest&) override { return {}; }

    FieldDefs columns;
    // Raised by a test only after SetUp, whose ds.open() would otherwise throw.
    bool fail = false;
    QStringList statements;
};

FieldDef column(const char* name, FieldType type, int size = 0)
{
    FieldDef d;
    d.name = QString::fromUtf8(name);
    d.type = type;
    d.size = size;
    return d;
}

class TKSDBQbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.useAsTarvelHome();
        // The format settings are shared by the whole process; the copy is put back in TearDown so
        // that no test changes them for the next one.
        savedFormats = FormatSettings::current();
        provider = std::make_shared<RecordingProvider>();
        provider->columns = {column("COD_EMPR", FieldType::Smallint), column("COD_EMPL", FieldType::Float),
                             column("NOM_CURS", FieldType::String, 60), column("FEC_INIC", FieldType::DateTime)};
        ds.setRemoteServer(provider);
        ds.setProviderName(QStringLiteral("DtsPBiZelcu"));
        ds.setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU"));
        ds.open();
        // The form owns the button as its parent, so qbe is a plain pointer that is not deleted
        // here.
        qbe = new TKSDBQbe(&form);
        qbe->setDataset(&ds);
        qbe->setCodEmpr(QStringLiteral("1"));
        qbe->setPermiteFiltro(true);
        qbe->inicializar(false);
    }
    void TearDown() override { FormatSettings::setCurrent(savedFormats); }

    // Clicks the button; script fills the dialog, which is then accepted.
    void clickWith(const std::function<void(TKQBE*)>& script, bool accept = true)
    {
        // The captures by reference are sound because the dialog opens and closes inside
        // qbe->click(), while script and accept are still alive. The button pressed sets the
        // dialog's result, and that is what the driver hands back as the outcome.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* dlg = qobject_cast<TKQBE*>(d);
            script(dlg);
            dlg->findChild<QPushButton*>(accept ? QStringLiteral("BtnAceptar") : QStringLiteral("BtnCancelar"))->click();
            return dlg->result();
        });
        qbe->click();
    }
    // Answers -1 for a column the dialog does not list; the tests use that to check that COD_EMPR
    // is absent.
    static int rowOf(TKQBE* d, const char* sqlName)
    {
        const QbeFieldDescriptors rows = d->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].sqlName == QString::fromUtf8(sqlName))
                return i;
        }
        return -1;
    }

    TempDir home;
    FormatSettings savedFormats;
    RecordingDialogService dialogs;
    // Declared after dialogs and so destroyed before it: the recording service outlives the scope
    // that refers to it.
    DialogService::Scope dialogScope{dialogs};
    std::shared_ptr<RecordingProvider> provider;
    QWidget form;
    TClientDataSet ds;
    TKSDBQbe* qbe = nullptr;
};

TEST_F(TKSDBQbeTest, IsTheFlatQbeButton)
{
    EXPECT_EQ(qbe->size(), QSize(28, 28));
    EXPECT_TRUE(qbe->flat());
    EXPECT_EQ(qbe->glyphName(), QStringLiteral("QBE"));
    EXPECT_EQ(qbe->numGlyphs(), 2);
    EXPECT_EQ(qbe->hint(), QStringLiteral("Query By Example"));
}

TEST_F(TKSDBQbeTest, ConditionsOfTheDialogReachTheStatement)
{
    clickWith([](TKQBE* d) {
        // A failed ASSERT leaves only this lambda; clickWith would still accept the dialog
        // afterwards.
        ASSERT_GE(rowOf(d, "NOM_CURS"), 0);
        EXPECT_LT(rowOf(d, "COD_EMPR"), 0) << "the company is never offered";
        d->setCondition(rowOf(d, "NOM_CURS"), QStringLiteral("excel"));
    });
    EXPECT_EQ(provider->statements.last(),
              QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 and (UPPER(BI_ZELCU.NOM_CURS) like UPPER('excel'))"));
    EXPECT_TRUE(ds.active());

    // The next click shows the conditions of the last one.
    clickWith([](TKQBE* d) {
        EXPECT_EQ(d->condition(rowOf(d, "NOM_CURS")), QStringLiteral("excel"));
        d->setCondition(rowOf(d, "COD_EMPL"), QStringLiteral("> 7"));
    });
    // COD_EMPL comes first although it was typed last: the conditions follow the order of the
    // columns, not that of typing.
    EXPECT_EQ(provider->statements.last(),
              QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 and (BI_ZELCU.COD_EMPL > 7) "
                             "and (UPPER(BI_ZELCU.NOM_CURS) like UPPER('excel'))"));
}

TEST_F(TKSDBQbeTest, WithoutCompanyTheConditionOpensTheWhere)
{
    // A company of "0" counts as none. No COD_EMPR condition is written, so the first condition
    // has to bring the where itself, and the bare 5 becomes "=5".
    qbe->setCodEmpr(QStringLiteral("0"));
    clickWith([](TKQBE* d) { d->setCondition(rowOf(d, "COD_EMPL"), QStringLiteral("5")); });
    EXPECT_EQ(provider->statements.last(), QStringLiteral("SELECT * FROM BI_ZELCU where  (BI_ZELCU.COD_EMPL=5)"));
}

TEST_F(TKSDBQbeTest, StateLettersJoinTheContracts)
{
    clickWith([](TKQBE* d) { d->findChild<QCheckBox*>(QStringLiteral("ChkActivos"))->setChecked(true); });
    const QString sql = provider->statements.last();
    EXPECT_TRUE(sql.contains(QStringLiteral("NM_CONTR"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("NM_CONTR.IND_ACTI in ('A')"))) << sql.toStdString();
    EXPECT_EQ(qbe->query().extraFilters().stateLetters, QStringLiteral("A"));
}

TEST_F(TKSDBQbeTest, CancelledDialogRunsNothing)
{
    // Counted after SetUp has already opened the dataset, so only a statement caused by the dialog
    // would change it.
    const qsizetype before = provider->statements.size();
    clickWith([](TKQBE* d) { d->setCondition(0, QStringLiteral("x")); }, false);
    EXPECT_EQ(provider->statements.size(), before);
    // The text typed into row 0 must not reach the button's query, or the next click would show
    // it.
    EXPECT_EQ(qbe->query().descriptors().value(0).condition, QString());
}

TEST_F(TKSDBQbeTest, RefusedStatementIsShownWithTheStatement)
{
    // The dataset is open by now, so the failure hits the statement the dialog produces.
    provider->fail = true;
    dialogs.expect(MsgButton::Ok);
    clickWith([](TKQBE* d) { d->setCondition(rowOf(d, "COD_EMPL"), QStringLiteral("> 7")); });
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].icon, MsgIcon::Error);
    // The parts are separated by carriage returns: the provider's error text, a heading, then the
    // statement. Only the beginning of the statement is compared.
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith(QStringLiteral("columna desconocida\rCriterio de Busqueda :\rSELECT")))
        << dialogs.calls()[0].text.toStdString();
    // execute() raises it instead.
    ModalRunner::DriverScope driver([](QDialog* d) {
        d->findChild<QPushButton*>(QStringLiteral("BtnAceptar"))->click();
        return d->result();
    });
    // The provider still fails, so accepting the dialog unchanged is enough to get the error,
    // which here must reach the caller.
    EXPECT_THROW(qbe->execute(), EDatabaseError);
}

TEST_F(TKSDBQbeTest, ADockedFormKeepsItsQueriesUnderItsOwnName)
{
    // The form is made on its own, then docked into a panel of the host's window, as the
    // menu program does; its button sits on a panel of the form.
    TVentanaMenu host;
    host.resize(640, 400);
    auto* dock = new QWidget(&host);
    dock->setGeometry(host.rect());
    auto* docked = new TFrmCursos;
    auto* panel = new QWidget(docked);
    panel->setGeometry(0, 0, 200, 40);
    auto* button = new TKSDBQbe(panel);
    button->move(10, 6);
    button->setDataset(&ds);
    button->setCodEmpr(QStringLiteral("1"));
    // Initialised while the form is still a window of its own. The docking below changes window()
    // for the button, yet ownerForm() must go on naming the form.
    button->inicializar(false);
    // Makes the form a child of the dock, which also hands its ownership to the host.
    docked->setParent(dock, Qt::Widget);
    docked->setGeometry(dock->rect());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(button->window(), &host);
    EXPECT_EQ(button->ownerForm(), docked);

    QString owner;
    QWidget* parent = nullptr;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        auto* dlg = qobject_cast<TKQBE*>(d);
        owner = dlg->ownerClassName();
        parent = dlg->parentWidget();
        dlg->setCondition(rowOf(dlg, "NOM_CURS"), QStringLiteral("excel"));
        auto* nueva = dlg->findChild<QPushButton*>(QStringLiteral("BtnNueva"));
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
        // Sent to the native window at a mapped position, so Qt itself finds the widget under the
        // point, as with a real mouse. That is why the dialog must be active first.
        QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, {}, nueva->mapTo(dlg, nueva->rect().center()));
        // Cancelling does not take back what BtnNueva stored: the SQL001 file is looked for
        // afterwards.
        dlg->findChild<QPushButton*>(QStringLiteral("BtnCancelar"))->click();
        return dlg->result();
    });
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, button->mapTo(&host, button->rect().center()));

    EXPECT_EQ(owner, QStringLiteral("TFrmCursos"));
    EXPECT_EQ(parent, docked);
    // Where the form's quick filters look for them, not in a folder of the host.
    EXPECT_TRUE(QFile::exists(QbeSavedQueries(QStringLiteral("TFrmCursos")).fileName(QStringLiteral("SQL001"))));
    EXPECT_FALSE(QDir(QbeSavedQueries(QStringLiteral("TVentanaMenu")).folder()).exists());

    // A button deep in the form's record view (a tab of a page in a scroll area) belongs
    // to the form too.
    auto* scroll = new QScrollArea(docked);
    // setWidget() moves the view under the scroll area's viewport, and addTab() moves the tab
    // under the tab widget's inner stack, so several Qt helper widgets stand between the button
    // and the form.
    auto* view = new QWidget;
    scroll->setWidget(view);
    auto* tabs = new QTabWidget(view);
    auto* tab = new QWidget;
    tabs->addTab(tab, QStringLiteral("Perfiles"));
    auto* profiles = new TKSDBQbe(tab);
    EXPECT_EQ(profiles->ownerForm(), docked);

    // A form given to the button wins over the widgets around it.
    button->setOwnerForm(&host);
    EXPECT_EQ(button->ownerForm(), &host);
}

} // namespace

#include "TKSDBQbeTest.moc"

// The master form's records as the user moves through them with the navigator, the tool
// buttons and the company selector: Insert and Paste given up with Cancel go back to the
// record the user was on, a delete leaves the record after it, the record count follows
// every post and delete, and choosing the company shown again changes nothing.
#include "MasterFormFixture.h"

#include "components/TKNavegador.h"
#include "components/TKsCmbCodigo.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/TSpeedButton.h"
#include "session/TSessionContext.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace masterfixture;

namespace {

class MasterFormRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        startSession(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")));
        s_form = new TestProgramForm(localServer());
        s_form->show();
        ASSERT_EQ(dialogs.problems(), QString());
    }
    static void TearDownTestSuite()
    {
        delete s_form;
        s_form = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_form->accessGranted()) << s_form->errors.join('\n').toStdString();
        form = s_form;
        qry = form->qry;
        if (qry->active() && qry->state() != TDataSetState::Browse)
            qry->cancel();
        form->qbe().kquery(QString());
        ASSERT_GT(qry->recordCount(), 3);
        form->errors.clear();
    }

public:
    void TearDown() override
    {
        if (qry->active() && qry->state() != TDataSetState::Browse)
            qry->cancel();
        EXPECT_EQ(dialogs.problems(), QString());
    }
    void clickNavigator(const char* name)
    {
        auto* b = form->KNvgdrFrm()->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void clickTool(const char* name)
    {
        TSpeedButton* b = form->speedButton(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString key() const
    {
        return qry->fieldByName(QStringLiteral("RMT_ZELC"))->asString() + u'/' + qry->fieldByName(QStringLiteral("COD_EMPL"))->asString();
    }

protected:
    static TestProgramForm* form_() { return s_form; }
    static TestProgramForm* s_form;
    TestProgramForm* form = nullptr;
    TClientDataSet* qry = nullptr;
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
};
TestProgramForm* MasterFormRecords::s_form = nullptr;

TEST_F(MasterFormRecords, CancelledInsertAndPasteGoBackToTheRecordTheUserWasOn)
{
    const struct {
        const char* name;
        std::function<void(MasterFormRecords*)> start;
    } cases[] = {
        {"insert", [](MasterFormRecords* t) { t->clickNavigator("nav_insert"); }},
        {"paste",
         [](MasterFormRecords* t) {
             t->clickTool("SpeedButton2");
             t->clickTool("SpeedButton4");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qry->first();
        qry->next();
        qry->next();
        const QString was = key();
        const int row = qry->currentRow();
        c.start(this);
        ASSERT_EQ(qry->state(), TDataSetState::Insert);
        clickNavigator("nav_cancel");
        EXPECT_EQ(qry->state(), TDataSetState::Browse);
        EXPECT_EQ(key(), was) << key().toStdString();
        EXPECT_EQ(qry->currentRow(), row);
        EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    }
}

TEST_F(MasterFormRecords, RecordCountFollowsEveryPostAndDelete)
{
    const auto shown = [this] { return form->Panel4()->text(); };
    const int count = qry->recordCount();
    ASSERT_EQ(shown(), QString::number(count));

    // A copy pasted and posted is one record more.
    qry->first();
    clickTool("SpeedButton2");
    clickTool("SpeedButton4");
    clickNavigator("nav_post");
    ASSERT_EQ(qry->state(), TDataSetState::Browse) << form->errors.join('\n').toStdString();
    EXPECT_EQ(qry->recordCount(), count + 1);
    EXPECT_EQ(shown(), QString::number(count + 1));

    // A delete confirmed takes it away again, and the record after it takes its place.
    qry->first();
    qry->next();
    const int row = qry->currentRow();
    qry->next();
    const QString next = key();
    qry->prior();
    dialogs.expect(MsgButton::Ok);
    clickNavigator("nav_delete");
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Eliminar Registro ?")});
    EXPECT_EQ(qry->recordCount(), count);
    EXPECT_EQ(shown(), QString::number(count));
    EXPECT_EQ(qry->currentRow(), row);
    EXPECT_EQ(key(), next) << key().toStdString();

    // A declined one changes nothing.
    dialogs.clear();
    dialogs.expect(MsgButton::Cancel);
    clickNavigator("nav_delete");
    EXPECT_EQ(shown(), QString::number(count));
    EXPECT_EQ(key(), next);
}

// The company entries chosen as the user does, in the selector's list: the selector says
// "activated" again when the entry shown is chosen once more.
TEST_F(MasterFormRecords, ChoosingTheSameCompanyAgainChangesNothing)
{
    TKsCmbCodigo* combo = form->cmbEmpresa();
    if (combo->indexOfCodigo(QStringLiteral("0")) < 0)
        combo->addItemCodigo(QStringLiteral("Todas"), QStringLiteral("0"));
    // Opens the selector's list with the mouse and chooses the company's entry with the keys.
    const auto choose = [combo](const QString& code) {
        form_()->activateWindow();
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        for (int row = list->currentIndex().row(), to = combo->indexOfCodigo(code); row != to; row += row < to ? 1 : -1)
            QTest::keyClick(list, row < to ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_FALSE(list->window()->isVisible());
        EXPECT_EQ(combo->codigo(), code);
    };
    const auto insertShown = [this] { return form->KNvgdrFrm()->visibleButtons().contains(TNavigateBtn::nbInsert); };
    ASSERT_TRUE(insertShown());

    // "0" twice: the insert button comes back with the next real company.
    choose(QStringLiteral("0"));
    EXPECT_EQ(form->applicationTag(), 0);
    EXPECT_FALSE(insertShown());
    choose(QStringLiteral("0"));
    EXPECT_FALSE(insertShown());
    choose(QStringLiteral("2"));
    EXPECT_TRUE(insertShown());
    EXPECT_EQ(form->applicationTag(), 2);

    // The same real company again keeps the rows the user asked for.
    form->qbe().kquery(QString());
    const int rows = qry->recordCount();
    ASSERT_GT(rows, 0);
    const QString statement = qry->commandText();
    qry->last();
    const int row = qry->currentRow();
    choose(QStringLiteral("2"));
    EXPECT_EQ(qry->recordCount(), rows);
    EXPECT_EQ(qry->commandText(), statement);
    EXPECT_EQ(qry->currentRow(), row);

    // The program's handler can still run the change twice: the button stays remembered.
    combo->selectCodigo(QStringLiteral("0"));
    form->cmbEmpresaChange();
    form->cmbEmpresaChange();
    combo->selectCodigo(QStringLiteral("1"));
    form->cmbEmpresaChange();
    EXPECT_TRUE(insertShown());
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
}

} // namespace

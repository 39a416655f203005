/*
 * Runs SClientDataSet against an application server and, in the later tests, on its own. In the
 * server tests the edits go through a CountingProvider, which tells how often changes were sent,
 * while helper datasets read or delete the same rows over the plain connection. Reconcile errors
 * are provoked by deleting the row on the server first; the answer to the reconcile question then
 * decides what becomes of the local change. The tests without a server cover how the command text,
 * the SQL lines and the parameters follow each other.
 */
#include "DataTestEnv.h"
#include "data/ReconcileErrorDialog.h"
#include "data/SClientDataSet.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

namespace {

using datatest::CountingProvider;

// Answers the reconcile question from a script and keeps what it was asked.
class ScriptedReconcile : public IReconcileErrorDialog {
public:
    ReconcileAction ask(TClientDataSet*, const ReconcileError& error, UpdateKind kind) override
    {
        messages << error.message;
        kinds << kind;
        return answer;
    }
    ReconcileAction answer = ReconcileAction::Skip;
    QStringList messages;
    QList<UpdateKind> kinds;
};

class ClientDataSetOnServer : public datatest::ServerFixture {
protected:
    void SetUp() override
    {
        ds = new SClientDataSet(owner());
        ds->setName(QStringLiteral("QryBiZelcu"));
        // Counts the applies of ds alone: the helper datasets below use connection() directly and
        // leave the count as it is.
        counter = std::make_shared<CountingProvider>(connection()->provider());
        ds->setRemoteServer(counter);
        ds->setProviderName(QStringLiteral("DtsPBiZelcu"));
        ds->setCommandText(zelcuSql());
        ds->open();
        ASSERT_GT(ds->recordCount(), 3);
    }
    void TearDown() override { delete ds; }

    // The stored NOM_CURS of the dataset's active row, read again from the server.
    QString storedName()
    {
        // A separate dataset, because ds would show its own copy of the row, pending changes
        // included.
        SClientDataSet check;
        check.setRemoteServer(connection());
        check.setProviderName(QStringLiteral("DtsPBiZelcu"));
        check.setCommandText(QStringLiteral("SELECT NOM_CURS FROM BI_ZELCU WHERE COD_EMPR = :E AND RMT_ZELC = :R AND COD_EMPL = :P"));
        // The parameters come from the colon names in the command text, in order of appearance: E,
        // R, P. The text must therefore be set before they are filled.
        check.params()[0].setAsSmallInt(ds->fieldByName(QStringLiteral("COD_EMPR"))->asInteger());
        check.params()[1].setAsInteger(ds->fieldByName(QStringLiteral("RMT_ZELC"))->asInteger());
        check.params()[2].setAsFloat(ds->fieldByName(QStringLiteral("COD_EMPL"))->asFloat());
        check.open();
        // The marker tells a deleted row from one whose name is empty.
        return check.isEmpty() ? QStringLiteral("<gone>") : check.fields().at(0)->asString();
    }

    // Deletes the active row behind the dataset's back.
    void removeOnServer()
    {
        SClientDataSet other;
        other.setRemoteServer(connection());
        other.setProviderName(QStringLiteral("DtsPBiZelcu"));
        other.setCommandText(zelcuSql());
        other.open();
        ASSERT_TRUE(other.locate(QStringLiteral("RMT_ZELC;COD_EMPL"), ds->fieldValues(QStringLiteral("RMT_ZELC;COD_EMPL"))));
        // AutoApply is on by default, so the delete reaches the server at once; the empty change
        // log confirms it. ds is not refreshed and keeps showing the row.
        other.deleteRecord();
        ASSERT_EQ(other.changeCount(), 0);
    }

    SClientDataSet* ds = nullptr;
    std::shared_ptr<CountingProvider> counter;
};

TEST_F(ClientDataSetOnServer, AutoApplySendsEachPostAtOnceOrLeavesItInTheLog)
{
    for (bool autoApply : {true, false}) {
        SCOPED_TRACE(autoApply);
        ds->setAutoApply(autoApply);
        ds->setRecNo(2);
        const QString name = QStringLiteral("Curso %1").arg(autoApply ? QStringLiteral("aplicado") : QStringLiteral("pendiente"));
        const int before = counter->applies;
        ds->edit();
        ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(name);
        ds->post();
        EXPECT_EQ(counter->applies - before, autoApply ? 1 : 0);
        EXPECT_EQ(ds->changeCount(), autoApply ? 0 : 1);
        EXPECT_EQ(storedName() == name, autoApply);
        ds->cancelUpdates();
    }
}

TEST_F(ClientDataSetOnServer, PostWithoutARealChangeSendsNothing)
{
    // Two ways to change nothing: assigning the value the field already has, and posting without
    // assigning.
    ds->setRecNo(3);
    const QString same = ds->fieldByName(QStringLiteral("NOM_CURS"))->asString();
    ds->edit();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(same);
    ds->post();
    ds->edit();
    ds->post();
    EXPECT_EQ(counter->applies, 0);
    EXPECT_EQ(ds->changeCount(), 0);
}

TEST_F(ClientDataSetOnServer, AutoApplyOfADeleteRemovesTheRowOnTheServer)
{
    ds->last();
    const int before = ds->recordCount();
    ds->deleteRecord();
    EXPECT_EQ(counter->applies, 1);
    EXPECT_EQ(ds->changeCount(), 0);
    // Reopening loads the rows from the server, so the lower count is the server's and not just
    // the local one.
    ds->close();
    ds->open();
    EXPECT_EQ(ds->recordCount(), before - 1);
}

TEST_F(ClientDataSetOnServer, FailedApplyNamesTheDatasetBeforeTheServersMessage)
{
    ds->setRecNo(4);
    removeOnServer();

    // The default handler asks the reconcile question; the message it shows is the
    // server's.
    ScriptedReconcile dialog;
    // Cancel also drops the local change, which lets the same edit be made a second time below
    // with the other handler.
    dialog.answer = ReconcileAction::Cancel;
    {
        ReconcileErrorDialog::Scope scope(dialog);
        ds->edit();
        ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Cambio local"));
        EXPECT_NO_THROW(ds->post());
    }
    ASSERT_EQ(dialog.messages.size(), 1);
    EXPECT_EQ(dialog.kinds.value(0), UpdateKind::Modify);
    const QString serverMessage = dialog.messages.value(0);
    EXPECT_FALSE(serverMessage.isEmpty());

    // This handler raises an exception instead of asking. Its text must be the dataset's name, a
    // colon and the same server message that the first round recorded.
    ds->OnReconcileError = ds->tarvelReconcileErrorHandler();
    ds->edit();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Cambio local"));
    try {
        ds->post();
        FAIL() << "the apply should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("QryBiZelcu: ") + serverMessage);
    }
    EXPECT_EQ(storedName(), QStringLiteral("<gone>"));
}

TEST_F(ClientDataSetOnServer, ApplyErrorsOfTheServerItselfAreNamedToo)
{
    // The rows stay loaded when the provider name changes; the unknown name first matters when the
    // post is applied.
    ds->setProviderName(QStringLiteral("DtsPNoExiste"));
    ds->first();
    ds->edit();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("x"));
    try {
        ds->post();
        FAIL() << "the apply should fail";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("QryBiZelcu: "))) << e.message().toStdString();
        // The prefix QryBiZelcu with its colon and blank is 12 characters long, so a longer
        // message has a cause after it.
        EXPECT_GT(e.message().size(), 12);
    }
    EXPECT_EQ(ds->changeCount(), 1);
    ds->cancelUpdates();
}

TEST_F(ClientDataSetOnServer, ReconcileLeavesTheRowInEditUnlessCancelled)
{
    // Skip keeps the change pending and the row open for another try; Cancel drops the change and
    // returns to browsing.
    const struct {
        ReconcileAction answer;
        TDataSetState state;
        int changes;
    } cases[] = {
        {ReconcileAction::Skip, TDataSetState::Edit, 1},
        {ReconcileAction::Cancel, TDataSetState::Browse, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        ds->setRecNo(5);
        removeOnServer();
        const QVariant key = ds->fieldValues(QStringLiteral("RMT_ZELC;COD_EMPL"));
        ScriptedReconcile dialog;
        dialog.answer = c.answer;
        ReconcileErrorDialog::Scope scope(dialog);
        ds->edit();
        ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Mi cambio"));
        ds->post();
        EXPECT_EQ(ds->state(), c.state);
        EXPECT_EQ(ds->changeCount(), c.changes);
        EXPECT_TRUE(var::equals(ds->fieldValues(QStringLiteral("RMT_ZELC;COD_EMPL")), key));
        // Undoes what Skip left, first the edit and then the logged change. Reopening then loses
        // the row deleted on the server, so row 5 of the next pass is another row.
        ds->cancel();
        ds->cancelUpdates();
        ds->close();
        ds->open();
    }
}

TEST(SClientDataSet, CommandTextAndSqlStayEqual)
{
    SClientDataSet ds;
    int sqlChanges = 0;
    // The dataset has its own handler on the lines, which carries changes over to the command
    // text. The test's handler must call it, or the two would drift apart.
    auto inner = ds.sql().OnChange;
    ds.sql().OnChange = [&](TStringList* l) {
        ++sqlChanges;
        inner(l);
    };

    ds.setCommandText(QStringLiteral("SELECT *\nFROM BI_ZELCU WHERE COD_EMPR = :CODEMPR"));
    EXPECT_EQ(ds.sql().strings(), (QStringList{QStringLiteral("SELECT *"), QStringLiteral("FROM BI_ZELCU WHERE COD_EMPR = :CODEMPR")}));
    EXPECT_EQ(ds.params().count(), 1);
    EXPECT_EQ(sqlChanges, 1);

    // The same text, with other line breaks too, leaves the lines alone.
    ds.setCommandText(QStringLiteral("SELECT *\nFROM BI_ZELCU WHERE COD_EMPR = :CODEMPR"));
    ds.setCommandText(QStringLiteral("SELECT *\r\nFROM BI_ZELCU WHERE COD_EMPR = :CODEMPR\r\n"));
    EXPECT_EQ(sqlChanges, 1);

    ds.sql().add(QStringLiteral("AND COD_EMPL = :CODEMPL"));
    // Lines are joined with a single line feed, and none follows the last one.
    EXPECT_EQ(ds.commandText(), QStringLiteral("SELECT *\nFROM BI_ZELCU WHERE COD_EMPR = :CODEMPR\nAND COD_EMPL = :CODEMPL"));
    EXPECT_EQ(ds.params().count(), 2);
    ds.setSQL({QStringLiteral("SELECT 1")});
    EXPECT_EQ(ds.commandText(), QStringLiteral("SELECT 1"));
    ds.sql().clear();
    EXPECT_EQ(ds.commandText(), QString());
    ds.setCommandText(QString());
    EXPECT_EQ(ds.sql().count(), 0);
}

TEST(SClientDataSet, ChangingTheTextOrTheLinesClosesTheDataset)
{
    SClientDataSet ds;
    ds.fieldDefs() = {FieldDef{QStringLiteral("A"), FieldType::Integer}};
    const std::function<void()> changes[] = {
        [&] { ds.setCommandText(QStringLiteral("SELECT 2")); },
        [&] { ds.sql().add(QStringLiteral("WHERE 1 = 1")); },
        [&] { ds.setSQL({QStringLiteral("SELECT 3")}); },
    };
    for (const auto& change : changes) {
        ds.createDataSet();
        ASSERT_TRUE(ds.active());
        change();
        EXPECT_FALSE(ds.active());
    }
}

TEST(SClientDataSet, LoadedCopiesTheCommandTextIntoTheLines)
{
    SClientDataSet ds;
    ds.sql().setText(QStringLiteral("SELECT 1"));
    // The qualified call goes to the base class and skips the copying into the lines. That gives
    // the unequal pair SELECT 1 and SELECT 2, which loaded() settles in favour of the command
    // text.
    ds.TClientDataSet::setCommandText(QStringLiteral("SELECT 2"));
    ds.loaded();
    EXPECT_EQ(ds.sql().strings(), QStringList{QStringLiteral("SELECT 2")});
    // An empty command text does not clear the lines.
    ds.TClientDataSet::setCommandText(QString());
    ds.loaded();
    EXPECT_EQ(ds.sql().strings(), QStringList{QStringLiteral("SELECT 2")});
}

TEST(SClientDataSet, DefaultsAndRemoteServer)
{
    // Declared before ds so that the connection it owns outlives the dataset using it.
    QObject owner;
    SClientDataSet ds;
    EXPECT_TRUE(ds.autoApply());
    EXPECT_FALSE(ds.debugMode());
    EXPECT_EQ(ds.company(), 0);
    EXPECT_TRUE(bool(ds.OnReconcileError));
    SDCOMConnection* c = datatest::localConnection(&owner);
    ds.setRemoteServer(c);
    EXPECT_EQ(ds.remoteServerComponent(), c);
    EXPECT_EQ(ds.remoteServer(), c->provider());
    // Clearing the provider also clears the connection component it came from.
    ds.setRemoteServer(DataProviderPtr());
    EXPECT_EQ(ds.remoteServerComponent(), nullptr);
}

TEST(TStringList, SplitsAtEveryKindOfLineBreak)
{
    // A CR LF pair is one break, and a break at the end adds no further line: the letter a with a
    // line feed gives one line, a lone line feed one empty line, an empty text none.
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TStringList::splitLines(QLatin1String(c.text)), c.lines);
    }
    TStringList l;
    int changes = 0;
    l.OnChange = [&](TStringList*) { ++changes; };
    l.beginUpdate();
    l.add(QStringLiteral("a"));
    l.add(QStringLiteral("b"));
    l.endUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(l.remove(2), EListError);
    EXPECT_THROW(l.insert(-1, QString()), EListError);
}

} // namespace

/*
 * Checks which dataset operations write a row to GN_LOGBO, what the row holds, how the log hooks
 * into the dataset's callbacks and when a failure stops the operation. A typical test attaches a
 * log with setDataSet, edits or deletes a record, and reads back the rows of its own user code. A
 * TracingServer stands between the log and the database, so the date is fixed and the order of
 * calls can be compared. Callbacks of the dataset's own are assigned before the log is attached,
 * since the log chains to what it finds.
 */
#include "audit/TKDatasetLog.h"

#include "AuditTestServer.h"
#include "audit/Workstation.h"
#include "data/SClientDataSet.h"
#include "data/SQuery.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "support/FixedConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {

// Separates the field lines of a row's text and also the addresses in its ips column.
const QString kCrLf = QStringLiteral("\r\n");

// Builds the line expected for one field of an edit, for example "COD: Anterior = A1, Actual =
// A1".
QString editLine(const QString& label, const QString& before, const QString& now)
{
    return label + QStringLiteral(": Anterior = ") + before + QStringLiteral(", Actual = ") + now;
}

FieldDef column(const char* name, FieldType type, int size = 0)
{
    FieldDef d;
    d.name = QString::fromUtf8(name);
    d.type = type;
    d.size = size;
    return d;
}

// The log is declared after the server and the trace, so it is destroyed before them. Datasets
// local to a test are gone by then, which the log has to cope with.
class ChangeLog : public ::testing::Test {
public:
    static void SetUpTestSuite() { AuditTestServer::start(); }
    static void TearDownTestSuite() { AuditTestServer::stop(); }

    void SetUp() override
    {
        // A null result means that the variable was not set, as opposed to set but empty. TearDown
        // relies on the difference to restore the exact state.
        m_savedComputer = qgetenv("COMPUTERNAME");
        qputenv("COMPUTERNAME", "AULA-07");
        server = std::make_shared<TracingServer>(AuditTestServer::server());
        server->fixedNow = QDateTime(QDate(2023, 5, 17), QTime(8, 30, 15));
        server->trace = &trace;
        // A code of its own keeps a test's rows apart from those of other tests, as the database
        // is shared by the suite.
        user = AuditTestServer::freshUser();
        log.setUsua(user);
    }
    void TearDown() override
    {
        if (m_savedComputer.isNull())
            qunsetenv("COMPUTERNAME");
        else
            qputenv("COMPUTERNAME", m_savedComputer);
    }

    // Reads with the current value of user, so a test that replaces the member sees the rows of
    // the new code.
    QVector<LogRow> rows() const { return AuditTestServer::rowsOf(user); }
    QStringList lines(const LogRow& row) const { return row.text.split(kCrLf); }

    // A client dataset in memory whose statement names the table; its server answers the
    // log's calls. Key COD_EMPR;COD_EMPL; CALC is calculated.
    std::unique_ptr<TClientDataSet> memoryDataSet(const QString& commandText = QStringLiteral("SELECT * FROM BI_ZELCU"))
    {
        auto ds = std::make_unique<TClientDataSet>();
        ds->setRemoteServer(server);
        ds->setCommandText(commandText);
        // COD is not part of the key, but its name is contained in the names of both key fields.
        // One of the tests depends on that.
        ds->fieldDefs() = {column("COD", FieldType::String, 4), column("COD_EMPR", FieldType::Smallint),
                           column("COD_EMPL", FieldType::Float), column("NOM_CURS", FieldType::String, 40)};
        // The calculated field is there to be left out: the expected texts below have no line for
        // CALC.
        ds->createField(FieldType::String, QStringLiteral("CALC"), FieldKind::Calculated, 10);
        ds->OnCalcFields = [](TDataSet* d) { d->fieldByName(QStringLiteral("CALC"))->setAsString(QStringLiteral("calc")); };
        ds->createDataSet();
        // The primary index is what tells the log which fields form the key.
        ds->indexDefs().add(QStringLiteral("PK"), QStringLiteral("COD_EMPR;COD_EMPL"), IndexOption::Primary);
        // The record is posted before a log is attached, so a test starts with one record and an
        // empty trace.
        ds->append();
        ds->fieldByName(QStringLiteral("COD"))->setAsString(QStringLiteral("A1"));
        ds->fieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(1);
        ds->fieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(71234567);
        ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Excel avanzado"));
        ds->post();
        return ds;
    }

    std::shared_ptr<TracingServer> server;
    QStringList trace;
    QString user;
    TKDatasetLog log;

private:
    QByteArray m_savedComputer;
};

// Key fields are listed although they did not change, with the same text on both sides. The other
// lines are the two changed fields, and the whole follows the dataset's field order.
TEST_F(ChangeLog, EditWritesTheChangedAndKeyFieldsWithTheirOldAndNewTexts)
{
    auto ds = AuditTestServer::courseRecords(server);
    log.setDataSet(ds.get());
    // A display label replaces the field name in the text. NOM_INST gets none, so its line keeps
    // the name.
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setDisplayLabel(QStringLiteral("Curso"));
    // The old texts are read before the edit, because afterwards the dataset holds the new ones.
    const QString empr = ds->fieldByName(QStringLiteral("COD_EMPR"))->asString();
    const QString rmt = ds->fieldByName(QStringLiteral("RMT_ZELC"))->asString();
    const QString empl = ds->fieldByName(QStringLiteral("COD_EMPL"))->asString();
    const QString course = ds->fieldByName(QStringLiteral("NOM_CURS"))->asString();
    const QString institution = ds->fieldByName(QStringLiteral("NOM_INST"))->asString();

    ds->edit();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Auditoría básica"));
    ds->fieldByName(QStringLiteral("NOM_INST"))->setAsString(QStringLiteral("SENA"));
    ds->post();

    const QVector<LogRow> written = rows();
    ASSERT_EQ(written.size(), 1);
    const LogRow& row = written[0];
    EXPECT_EQ(row.kind, QStringLiteral("E"));
    EXPECT_EQ(row.user, user);
    EXPECT_EQ(row.when, server->fixedNow);
    EXPECT_EQ(row.table, QStringLiteral("BI_ZELCU"));
    EXPECT_EQ(lines(row), (QStringList{editLine(QStringLiteral("COD_EMPR"), empr, empr), editLine(QStringLiteral("RMT_ZELC"), rmt, rmt),
                                       editLine(QStringLiteral("COD_EMPL"), empl, empl),
                                       editLine(QStringLiteral("Curso"), course, QStringLiteral("Auditoría básica")),
                                       editLine(QStringLiteral("NOM_INST"), institution, QStringLiteral("SENA"))}));
    EXPECT_EQ(row.ips, Workstation::ipv4Addresses().join(kCrLf));
    EXPECT_EQ(row.computer, QStringLiteral("AULA-07"));
    EXPECT_EQ(row.employee, ds->fieldByName(QStringLiteral("COD_EMPL"))->asFloat());
    // Zero is what a row gets without an employee number, so the comparison above would prove
    // little if the record's number were 0.
    EXPECT_NE(row.employee, 0.0);
}

TEST_F(ChangeLog, UnchangedEditListsTheKeyAndTheAlwaysReportedFields)
{
    struct Case {
        const char* toReport;
        QStringList extraFields;
    };
    const Case cases[] = {
        {"", {}},
        {"nom_curs", {QStringLiteral("NOM_CURS")}},
        {"NOM_INST;Nom_Curs", {QStringLiteral("NOM_CURS"), QStringLiteral("NOM_INST")}},
    };
    auto ds = AuditTestServer::courseRecords(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toReport);
        // A new code for each case lets the test expect exactly one row. The member itself is
        // replaced because rows() reads it.
        user = AuditTestServer::freshUser();
        // Local to the round, so its destruction takes it off the shared dataset before the next
        // case attaches its own log.
        TKDatasetLog caseLog;
        caseLog.setUsua(user);
        caseLog.setFieldsToReportOnEdit(QString::fromUtf8(c.toReport));
        caseLog.setDataSet(ds.get());
        ds->edit();
        ds->post();
        const QVector<LogRow> written = rows();
        ASSERT_EQ(written.size(), 1);
        QStringList expected;
        for (const QString& name : QStringList{QStringLiteral("COD_EMPR"), QStringLiteral("RMT_ZELC"), QStringLiteral("COD_EMPL")} + c.extraFields) {
            const QString text = ds->fieldByName(name)->asString();
            expected << editLine(name, text, text);
        }
        EXPECT_EQ(written[0].kind, QStringLiteral("E"));
        EXPECT_EQ(lines(written[0]), expected);
    }
}

TEST_F(ChangeLog, FieldNamesInsideAKeyFieldNameCountAsKeyFields)
{
    // COD occurs in "COD_EMPR;COD_EMPL"; NOM_CURS does not.
    auto ds = memoryDataSet();
    log.setDataSet(ds.get());
    // Nothing changes between edit and post, so a line can appear only because its field counts as
    // a key field.
    ds->edit();
    ds->post();
    const QVector<LogRow> written = rows();
    ASSERT_EQ(written.size(), 1);
    const QString empl = ds->fieldByName(QStringLiteral("COD_EMPL"))->asString();
    EXPECT_EQ(lines(written[0]), (QStringList{editLine(QStringLiteral("COD"), QStringLiteral("A1"), QStringLiteral("A1")),
                                              editLine(QStringLiteral("COD_EMPR"), QStringLiteral("1"), QStringLiteral("1")),
                                              editLine(QStringLiteral("COD_EMPL"), empl, empl)}));
    // The employee column is filled from COD_EMPL of the same record.
    EXPECT_EQ(written[0].employee, 71234567.0);
}

// Leaving Insert state through post, or any edit through cancel, must not reach the point where a
// row is built.
TEST_F(ChangeLog, InsertsAndCancelledEditsWriteNothing)
{
    const std::function<void(TDataSet*)> operations[] = {
        [](TDataSet* d) {
            d->append();
            d->fieldByName(QStringLiteral("COD"))->setAsString(QStringLiteral("B2"));
            d->post();
        },
        [](TDataSet* d) {
            d->edit();
            d->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Word"));
            d->cancel();
        },
        [](TDataSet* d) {
            d->insert();
            d->cancel();
        },
    };
    auto ds = memoryDataSet();
    log.setDataSet(ds.get());
    for (const auto& operation : operations) {
        operation(ds.get());
        EXPECT_TRUE(rows().isEmpty());
        // The date is requested while a row is being written, so its absence from the trace shows
        // that no write was begun. The trace is not cleared between operations and covers all
        // those run so far.
        EXPECT_FALSE(trace.contains(QStringLiteral("call:BuscarFechaServidor")));
    }
}

// A delete has no new values, so a line holds just the label and the value. All stored fields are
// listed, not only the key.
TEST_F(ChangeLog, DeleteWritesEveryDataFieldAsLabelEqualsValue)
{
    auto ds = memoryDataSet();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setDisplayLabel(QStringLiteral("Nombre del curso"));
    log.setDataSet(ds.get());
    // Read beforehand, because the record is gone once the delete returns.
    const QString empl = ds->fieldByName(QStringLiteral("COD_EMPL"))->asString();
    ds->deleteRecord();

    EXPECT_TRUE(ds->isEmpty());
    const QVector<LogRow> written = rows();
    ASSERT_EQ(written.size(), 1);
    const LogRow& row = written[0];
    EXPECT_EQ(row.kind, QStringLiteral("D"));
    EXPECT_EQ(row.user, user);
    EXPECT_EQ(row.when, server->fixedNow);
    EXPECT_EQ(row.table, QStringLiteral("BI_ZELCU"));
    // Four lines for five fields: the calculated one is not stored and is left out.
    EXPECT_EQ(lines(row), (QStringList{QStringLiteral("COD = A1"), QStringLiteral("COD_EMPR = 1"), QStringLiteral("COD_EMPL = ") + empl,
                                       QStringLiteral("Nombre del curso = Excel avanzado")}));
    EXPECT_EQ(row.employee, 71234567.0);
    EXPECT_EQ(row.computer, QStringLiteral("AULA-07"));
}

// A missing COD_EMPL is not an error; the column is written as 0. The lower-case table name in the
// statement arrives in upper case.
TEST_F(ChangeLog, DatasetWithoutEmployeeNumberLogsZero)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->setRemoteServer(server);
    ds->setCommandText(QStringLiteral("select * from ac_tiprg"));
    ds->fieldDefs() = {column("COD_REGI", FieldType::String, 4)};
    ds->createDataSet();
    ds->append();
    ds->fieldByName(QStringLiteral("COD_REGI"))->setAsString(QStringLiteral("R1"));
    ds->post();
    log.setDataSet(ds.get());
    ds->deleteRecord();
    const QVector<LogRow> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].employee, 0.0);
    EXPECT_EQ(written[0].table, QStringLiteral("AC_TIPRG"));
    EXPECT_EQ(written[0].text, QStringLiteral("COD_REGI = R1"));
}

// The application clock is set to 2001 and the fixed date is removed, so the request reaches the
// real server. A date near the present can then come only from there.
TEST_F(ChangeLog, TheDateIsTheServersNotTheWorkstationsClock)
{
    Clock::Scope workstation(QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5)));
    server->fixedNow = QDateTime();
    // A second on either side leaves room for a date stored with less precision than the clock
    // has.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    auto ds = memoryDataSet();
    log.setDataSet(ds.get());
    ds->deleteRecord();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QVector<LogRow> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_GE(written[0].when, before);
    EXPECT_LE(written[0].when, after);
    // One delete asks for the date once.
    EXPECT_EQ(trace.count(QStringLiteral("call:BuscarFechaServidor")), 1);
}

// The name is cut by length, not parsed: ten characters after the first FROM, trimmed and in upper
// case. In "FROM AC_TIPRG_HISTORICO" the space uses one of them and leaves AC_TIPRG_. With a line
// break two are used, which leaves AC_TIPRG.
TEST_F(ChangeLog, TheTableOfAPlainClientDatasetIsTheTenCharactersAfterFrom)
{
    struct Case {
        const char* commandText;
        const char* table;
    };
    const Case cases[] = {
        {"SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1", "BI_ZELCU"},
        {"select * from bi_zelcu", "BI_ZELCU"},
        {"SELECT * FROM AC_TIPRG_HISTORICO", "AC_TIPRG_"},
        {"SELECT * FROM\r\nAC_TIPRG_HISTORICO", "AC_TIPRG"},
        {"SELECT A FROM X, Y", "X, Y"},
        {"SELECT (SELECT MAX(A) FROM T1) FROM T2", "T1) FROM"},
        {"SELECT 1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKDatasetLog::tableFromCommandText(QString::fromUtf8(c.commandText)), QString::fromUtf8(c.table)) << c.commandText;

    auto ds = memoryDataSet(QStringLiteral("SELECT * FROM AC_TIPRG_HISTORICO WHERE 1 = 1"));
    log.setDataSet(ds.get());
    ds->deleteRecord();
    const QVector<LogRow> written = rows();
    ASSERT_EQ(written.size(), 1);
    // The same cut applies when the name comes from an attached dataset, and tableName() still
    // answers it after the write.
    EXPECT_EQ(written[0].table, QStringLiteral("AC_TIPRG_"));
    EXPECT_EQ(log.tableName(), QStringLiteral("AC_TIPRG_"));
}

TEST_F(ChangeLog, PreviousCallbacksRunFirstAndTheOthersStillRun)
{
    auto ds = memoryDataSet();
    // The inner lambda keeps a bare pointer to the text, which is fine for the string literals
    // passed here since they last for the whole program.
    const auto note = [this](const char* what) { return [this, what](TDataSet*) { trace << QString::fromUtf8(what); }; };
    ds->BeforeEdit = note("BeforeEdit");
    ds->BeforePost = note("BeforePost");
    ds->AfterPost = note("AfterPost");
    ds->BeforeDelete = note("BeforeDelete");
    ds->AfterDelete = note("AfterDelete");
    log.setDataSet(ds.get());

    ds->edit();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Access"));
    ds->post();
    // The log works inside BeforePost, after the callback that was there before: it reads its own
    // dataset, asks for the date and applies the row. AfterPost comes last, so the row is stored
    // before the post is complete.
    EXPECT_EQ(trace, (QStringList{QStringLiteral("BeforeEdit"), QStringLiteral("BeforePost"), QStringLiteral("getData:DtsPTemporal"),
                                  QStringLiteral("call:BuscarFechaServidor"), QStringLiteral("apply:DtsPTemporal"),
                                  QStringLiteral("AfterPost")}));
    trace.clear();
    ds->deleteRecord();
    // getData appears again, so the log's dataset is read anew for this write and not kept from
    // the edit.
    EXPECT_EQ(trace, (QStringList{QStringLiteral("BeforeDelete"), QStringLiteral("getData:DtsPTemporal"),
                                  QStringLiteral("call:BuscarFechaServidor"), QStringLiteral("apply:DtsPTemporal"),
                                  QStringLiteral("AfterDelete")}));
    const QVector<LogRow> written = rows();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].kind, QStringLiteral("E"));
    EXPECT_TRUE(lines(written[0]).contains(editLine(QStringLiteral("NOM_CURS"), QStringLiteral("Excel avanzado"), QStringLiteral("Access"))));
    EXPECT_EQ(written[1].kind, QStringLiteral("D"));
}

// The earlier callback runs before the log does, so its exception leaves the chain before any
// server call is made. That is why the trace stays empty too.
TEST_F(ChangeLog, AnAbortInThePreviousCallbackLogsNothing)
{
    auto ds = memoryDataSet();
    ds->BeforePost = [](TDataSet*) { Abort(); };
    ds->BeforeDelete = [](TDataSet*) { Abort(); };
    log.setDataSet(ds.get());
    ds->edit();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Access"));
    EXPECT_THROW(ds->post(), EAbort);
    EXPECT_EQ(ds->state(), TDataSetState::Edit);
    // The aborted post leaves the dataset in Edit state, so the edit is cancelled before the
    // delete is tried.
    ds->cancel();
    EXPECT_THROW(ds->deleteRecord(), EAbort);
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(trace.isEmpty());
}

TEST_F(ChangeLog, DisabledLogRunsTheChainAndWritesNothing)
{
    auto ds = memoryDataSet();
    int previous = 0;
    ds->BeforePost = [&previous](TDataSet*) { ++previous; };
    ds->BeforeEdit = [&previous](TDataSet*) { ++previous; };
    ds->BeforeDelete = [&previous](TDataSet*) { ++previous; };
    log.setDataSet(ds.get());
    log.setEnabled(false);
    ds->edit();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Access"));
    ds->post();
    ds->deleteRecord();
    // One call each of BeforeEdit, BeforePost and BeforeDelete. Disabling the log stops its own
    // work but must not cut off the callbacks it has chained.
    EXPECT_EQ(previous, 3);
    EXPECT_TRUE(rows().isEmpty());
    // A disabled log does not even read its dataset or ask for the date.
    EXPECT_TRUE(trace.isEmpty());
}

// However the log lets go, the dataset must behave as if it had never been attached: its own
// callback runs, the slots that were empty are empty again, and no row is written.
TEST_F(ChangeLog, DetachingPutsThePreviousCallbacksBack)
{
    // Detached by assigning no dataset, another dataset, or by the log's end.
    const std::function<void(std::unique_ptr<TKDatasetLog>&, TClientDataSet*)> detachings[] = {
        [](std::unique_ptr<TKDatasetLog>& l, TClientDataSet*) { l->setDataSet(nullptr); },
        [](std::unique_ptr<TKDatasetLog>& l, TClientDataSet* other) { l->setDataSet(other); },
        [](std::unique_ptr<TKDatasetLog>& l, TClientDataSet*) { l.reset(); },
    };
    for (const auto& detach : detachings) {
        auto ds = memoryDataSet();
        auto other = memoryDataSet();
        int previous = 0;
        ds->BeforePost = [&previous](TDataSet*) { ++previous; };
        // Held by pointer so that the third case can destroy the log while the dataset lives on.
        auto own = std::make_unique<TKDatasetLog>();
        own->setUsua(user);
        own->setDataSet(ds.get());
        detach(own, other.get());
        // The third case has destroyed the log, so there is nothing left to ask.
        if (own) {
            EXPECT_NE(own->dataSet(), ds.get());
        }
        // These two had no callback before the log was attached, so an empty slot is the proper
        // former state. A leftover hook would still refer to the log.
        EXPECT_FALSE(ds->BeforeEdit);
        EXPECT_FALSE(ds->BeforeDelete);
        ds->edit();
        ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Access"));
        ds->post();
        ds->deleteRecord();
        // The one post ran the restored BeforePost once; more would mean that it was chained
        // twice.
        EXPECT_EQ(previous, 1);
        EXPECT_TRUE(rows().isEmpty());
    }
}

TEST_F(ChangeLog, ACallbackChainedOnTopKeepsRunningAfterDetaching)
{
    auto ds = memoryDataSet();
    QStringList order;
    ds->BeforePost = [&order](TDataSet*) { order << QStringLiteral("first"); };
    log.setDataSet(ds.get());
    // Copies the log's hook, as other code does when it chains itself on top later on.
    const TDataSet::Event underneath = ds->BeforePost;
    ds->BeforePost = [&order, underneath](TDataSet* d) {
        underneath(d);
        order << QStringLiteral("on top");
    };
    // The slot now holds the callback on top, so putting the old one back would silently drop it.
    // The log has to leave the slot alone, and its hook, still called through underneath, must
    // pass on to the first callback without logging.
    log.setDataSet(nullptr);
    ds->edit();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setAsString(QStringLiteral("Access"));
    ds->post();
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("on top")}));
    EXPECT_TRUE(rows().isEmpty());
}

// If the second assignment took the log's own hook for the previous callback, one delete would run
// it twice and write two rows.
TEST_F(ChangeLog, ReattachingTheSameDatasetLogsOnce)
{
    auto ds = memoryDataSet();
    log.setDataSet(ds.get());
    log.setDataSet(ds.get());
    ds->deleteRecord();
    EXPECT_EQ(rows().size(), 1);
}

// The log notices the end of its dataset and forgets it. The later detach must then do nothing,
// since putting callbacks back would write to a destroyed object.
TEST_F(ChangeLog, ADatasetDestroyedFirstLeavesTheLogDetached)
{
    auto ds = memoryDataSet();
    log.setDataSet(ds.get());
    ds.reset();
    EXPECT_EQ(log.dataSet(), nullptr);
    log.setDataSet(nullptr);
}

// The log runs before the change takes effect, so an exception from it leaves the record as it
// was. Post and delete are both tried in each case and must give the same message.
TEST_F(ChangeLog, FailuresAbortTheDeleteOrPostAndNameTheCause)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TDataSet>(ChangeLog&)> make;
        QString message;
    };
    const Case cases[] = {
        {"other dataset family",
         [](ChangeLog&) {
             // A bare TDataSet is none of the kinds that the log can build a matching dataset for,
             // and the message names its class.
             auto d = std::make_unique<TDataSet>();
             d->fieldDefs() = {column("COD", FieldType::String, 4)};
             d->open();
             d->append();
             d->fieldByName(QStringLiteral("COD"))->setAsString(QStringLiteral("A1"));
             d->post();
             return d;
         },
         QStringLiteral("El componente TDataSet no tiene programación")},
        {"no user code",
         [](ChangeLog& t) {
             t.log.setUsua(QString());
             return std::unique_ptr<TDataSet>(t.memoryDataSet());
         },
         QStringLiteral("No se ha asignado el campo usuario para las pistas de Auditoria")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before make() runs, because the second case empties the code again in there.
        // Swapping the two lines would undo that case.
        log.setUsua(user);
        std::unique_ptr<TDataSet> ds = c.make(*this);
        log.setDataSet(ds.get());
        ds->edit();
        ds->fieldByName(QStringLiteral("COD"))->setAsString(QStringLiteral("Z9"));
        // Caught by hand and not with EXPECT_THROW, because the text of the message is checked as
        // well.
        try {
            ds->post();
            ADD_FAILURE() << "post went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(ds->state(), TDataSetState::Edit);
        // The failed post leaves the edit open, and it has to be cancelled before the delete is
        // tried.
        ds->cancel();
        try {
            ds->deleteRecord();
            ADD_FAILURE() << "delete went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(ds->recordCount(), 1);
        // The log outlives the round's dataset, so it lets go before the dataset is destroyed.
        log.setDataSet(nullptr);
    }
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ChangeLog, AReadOnlyDatasetCannotBeAudited)
{
    auto ds = memoryDataSet();
    log.setDataSet(ds.get());
    ds->edit();
    // Set after edit(), so that the dataset is already in Edit state and it is the log, called
    // during post, that raises the objection.
    ds->setReadOnly(true);
    try {
        ds->post();
        ADD_FAILURE() << "post went through";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("La consulta para las pistas de Auditoría debe ser modificable y de una sola tabla"));
    }
    EXPECT_EQ(ds->state(), TDataSetState::Edit);
    EXPECT_TRUE(rows().isEmpty());
}

// With a plain client dataset a refused log row is dropped and the delete goes on. The trace
// proves that the row was sent, so its absence is due to the refusal.
TEST_F(ChangeLog, ApplyErrorsOfAPlainClientDatasetAreIgnored)
{
    server->failApplyOf = TKDatasetLog::kLogProvider;
    auto ds = memoryDataSet();
    log.setDataSet(ds.get());
    EXPECT_NO_THROW(ds->deleteRecord());
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_TRUE(trace.contains(QStringLiteral("apply:DtsPTemporal")));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ChangeLog, ReadErrorsOfTheLogDatasetAbortTheOperation)
{
    auto ds = memoryDataSet();
    // Without a server the log's dataset cannot be opened. Unlike a refused apply, this error is
    // passed on and the record stays.
    ds->setRemoteServer(nullptr);
    log.setDataSet(ds.get());
    EXPECT_THROW(ds->deleteRecord(), EDatabaseError);
    EXPECT_EQ(ds->recordCount(), 1);
}

TEST_F(ChangeLog, TheLogDatasetClosesAfterTheCloseTime)
{
    auto ds = memoryDataSet();
    log.setDataSet(ds.get());
    ds->edit();
    ds->post();
    ASSERT_NE(log.logDataSet(), nullptr);
    EXPECT_TRUE(log.logDataSet()->active());
    // Gives a pending close the chance to happen, which shows that without a close time none was
    // scheduled.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.logDataSet()->active()) << "no close time keeps it open";

    log.setCloseTime(5);
    ds->deleteRecord();
    // Closing is left to the event loop, so the dataset is still open when the delete returns.
    EXPECT_TRUE(log.logDataSet()->active());
    // The wait is bounded, so a log that does not close fails the check after ten seconds instead
    // of hanging the run.
    const QDeadlineTimer deadline(10000);
    while (log.logDataSet()->active() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(log.logDataSet()->active());
    // One row for the edit and one for the delete: closing the dataset loses neither.
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(ChangeLog, AnAppServerDatasetLogsItsMainTableThroughItsConnection)
{
    testsupport::FixedConnection connection(server);
    SClientDataSet ds;
    ds.setName(QStringLiteral("QryBiZelcu"));
    ds.setRemoteServer(&connection);
    ds.setProviderName(QStringLiteral("DtsPBiZelcu"));
    ds.setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 2 ORDER BY RMT_ZELC"));
    // The spaces are trimmed but the case is kept, so the row says bi_zelcu. A name taken from the
    // command text is turned into upper case instead.
    ds.setSMainTable(QStringLiteral("  bi_zelcu "));
    ds.open();
    ASSERT_FALSE(ds.isEmpty());
    log.setDataSet(&ds);
    // The log's dataset is of the same class as the audited one and exists as soon as the log is
    // attached, before anything is written.
    auto* logDataSet = qobject_cast<SClientDataSet*>(log.logDataSet());
    ASSERT_NE(logDataSet, nullptr);
    EXPECT_TRUE(logDataSet->autoApply());
    EXPECT_EQ(logDataSet->commandText(), TKDatasetLog::kLogCommandText);

    const QString hours = ds.fieldByName(QStringLiteral("NUM_HORA"))->asString();
    // Drops the calls made while the dataset was opened, so the comparison below covers the edit
    // alone.
    trace.clear();
    ds.edit();
    ds.fieldByName(QStringLiteral("NUM_HORA"))->setAsFloat(ds.fieldByName(QStringLiteral("NUM_HORA"))->asFloat() + 8);
    // The new text is taken from the field and not written out by hand, so it has the same number
    // format as the log's line.
    const QString newHours = ds.fieldByName(QStringLiteral("NUM_HORA"))->asString();
    ds.post();

    // The log row is applied by the log dataset itself, before the edit is.
    EXPECT_EQ(trace, (QStringList{QStringLiteral("getData:DtsPTemporal"), QStringLiteral("call:BuscarFechaServidor"),
                                  QStringLiteral("apply:DtsPTemporal"), QStringLiteral("apply:DtsPBiZelcu")}));
    // The log takes over the connection of the audited dataset and needs no setting of its own for
    // it.
    EXPECT_EQ(logDataSet->remoteServerComponent(), &connection);
    const QVector<LogRow> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].kind, QStringLiteral("E"));
    EXPECT_EQ(written[0].table, QStringLiteral("bi_zelcu"));
    EXPECT_EQ(written[0].when, server->fixedNow);
    EXPECT_TRUE(lines(written[0]).contains(editLine(QStringLiteral("NUM_HORA"), hours, newHours)));
    EXPECT_EQ(written[0].employee, ds.fieldByName(QStringLiteral("COD_EMPL"))->asFloat());
}

// Where the plain client dataset lets a refused log row pass, this class passes the error on and
// the operation stops. A main table of blanks counts as missing.
TEST_F(ChangeLog, AppServerDatasetFailures)
{
    struct Case {
        const char* name;
        const char* mainTable;
        bool readOnly;
        const char* failApplyOf;
        QString message;
    };
    const Case cases[] = {
        {"no main table", " ", false, "", QStringLiteral("La consulta no tiene asignada la tabla principal")},
        {"read-only", "BI_ZELCU", true, "", QStringLiteral("La consulta para las pistas de Auditoría debe ser modificable y de una sola tabla")},
        {"log row refused", "BI_ZELCU", false, "DtsPTemporal", QStringLiteral("KDtstLogBo: the audit table is not available")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->failApplyOf = QString::fromUtf8(c.failApplyOf);
        SClientDataSet ds;
        ds.setRemoteServer(server);
        // With automatic apply off, the test dataset sends nothing itself, so an apply that is
        // refused is the log's.
        ds.setAutoApply(false);
        ds.setSMainTable(QString::fromUtf8(c.mainTable));
        ds.fieldDefs() = {column("COD_EMPL", FieldType::Float)};
        ds.createDataSet();
        ds.append();
        ds.fieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(3);
        // Posted before the log is attached, so preparing the record cannot fail for the reason
        // under test.
        ds.post();
        TKDatasetLog caseLog;
        caseLog.setUsua(user);
        caseLog.setDataSet(&ds);
        ds.edit();
        // Takes effect after edit(), so the dataset is in Edit state when the log looks at it.
        ds.setReadOnly(c.readOnly);
        try {
            ds.post();
            ADD_FAILURE() << "post went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(ds.state(), TDataSetState::Edit);
        ds.cancel();
        ds.setReadOnly(false);
        // The flag has just been taken back so that the dataset can be used again, and without it
        // the delete would have no reason to fail in that case.
        if (!c.readOnly) {
            EXPECT_THROW(ds.deleteRecord(), Exception);
            EXPECT_EQ(ds.recordCount(), 1);
        }
    }
    EXPECT_TRUE(rows().isEmpty());
}

// The log builds an SQuery of its own to match and gives it the statement for the log table. Such
// a query cannot be modified, so the write is refused.
TEST_F(ChangeLog, ADirectQueryIsReadOnlySoItCannotBeAudited)
{
    SQuery query;
    query.setSMainTable(QStringLiteral("GN_DLOGE"));
    log.setDataSet(&query);
    ASSERT_NE(qobject_cast<SQuery*>(log.logDataSet()), nullptr);
    EXPECT_EQ(qobject_cast<SQuery*>(log.logDataSet())->sql().text(), TKDatasetLog::kLogCommandText);
    try {
        // The query is not opened and has no record to delete, so the hook that the log installed
        // is called directly.
        query.BeforeDelete(&query);
        ADD_FAILURE() << "the log let a direct query through";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("La consulta para las pistas de Auditoría debe ser modificable y de una sola tabla"));
    }
}

} // namespace

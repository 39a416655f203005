/*
 * Exercises writing through the server core: a delta of inserted, modified and deleted rows goes
 * to applyUpdates(), and the result is compared with what the tables then hold. Some tests call
 * the core in-process with the token from SetUp, others go through a wire client with its own
 * login. Much of it concerns the numbers the server assigns from the counters in GN_CORMT, which
 * must stay distinct under concurrent inserts, refused rows, rollbacks and a crash. Values in a
 * delta are matched to fields by position, so the field list and the value lists have to agree.
 */
#include "appserver/core/ServerTestEnv.h"
#include "appserver/core/helper/CrashDelta.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QProcess>
#include <QSet>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>

namespace {

class Resolve : public ServerTestBase {
protected:
    // A delta over a few BI_ZELCU columns.
    static Delta zelcuDelta()
    {
        // crashDelta(0) gives the first six fields and no rows. The two added here take positions
        // 6 and 7, which insertRow and the index checks in the tests rely on.
        Delta d = crashDelta(0);
        FieldDef obs;
        obs.name = QStringLiteral("OBS_ERVA");
        d.fields << obs;
        FieldDef calc; // a calculated field of the client: never written
        calc.name = QStringLiteral("DTFNOMEMPL");
        calc.readOnly = true;
        d.fields << calc;
        return d;
    }
    // A number of 0 asks the server to draw the next one; any other number is stored as given.
    static DeltaRow insertRow(int company, double employee, int number = 0)
    {
        DeltaRow r;
        r.kind = UpdateKind::Insert;
        // In field order: company, number, employee, MOD_ACAD, FEC_INIC, NOM_INST, OBS_ERVA and
        // the calculated DTFNOMEMPL, which has a value although it is never written.
        r.newValues = {company, number, employee, QStringLiteral("01"), QDateTime(QDate(2022, 1, 10), QTime(9, 30)),
                       QStringLiteral("SENA"), QStringLiteral("nuevo"), QStringLiteral("Nombre calculado")};
        return r;
    }
    // Applies in-process under m_token. With maxErrors -1 any number of rows may fail without a
    // rollback; the text matters to a provider such as DtsPTemporal, which finds its table in it.
    ApplyResult apply(const QString& provider, const Delta& d, int maxErrors = -1, const QString& text = {})
    {
        ApplyRequest rq;
        rq.provider = provider;
        rq.commandText = text;
        rq.delta = d;
        rq.maxErrors = maxErrors;
        return core().applyUpdates(m_token, rq);
    }
    int count(int company) { return scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ?"), {company}).toInt(); }

    void SetUp() override
    {
        ServerTestBase::SetUp();
        m_token = login();
    }
    QString m_token;
};

// The company has a row numbered 41 that was stored behind the server's back, with no counter for
// it. The first draw must therefore start from the highest number in the table: 42 and 43, not 1
// and 2.
TEST_P(Resolve, InsertGetsTheNextNumberAndComesBackAsStored)
{
    const int company = freshCompany();
    execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC) VALUES (?, 41, 5, '01', '2020-01-01 00:00:00.000')"),
               {company});
    Delta d = zelcuDelta();
    d.rows << insertRow(company, 10) << insertRow(company, 11);
    const ApplyResult r = apply(QStringLiteral("DtsPBiZelcu"), d);
    ASSERT_EQ(r.errorCount, 0) << r.rows.value(0).errorMessage.toStdString();
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0].storedValues[1].toInt(), 42);
    EXPECT_EQ(r.rows[1].storedValues[1].toInt(), 43);
    EXPECT_EQ(r.rows[0].storedValues[4].toDateTime(), QDateTime(QDate(2022, 1, 10), QTime(9, 30)));
    // The calculated field is not stored, yet its value comes back in its place, so the returned
    // row still lines up with the delta's fields.
    EXPECT_EQ(r.rows[0].storedValues[7].toString(), QStringLiteral("Nombre calculado"));
    // The counter is left at the last number drawn, ready for the next insert to take 44.
    EXPECT_EQ(scalar(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = ? AND NOM_TABL = 'BI_ZELCU'"), {company}).toInt(), 43);
    EXPECT_EQ(count(company), 3);
}

TEST_P(Resolve, ModifyAndDeleteFindTheRowByItsKey)
{
    const int company = freshCompany();
    Delta d = zelcuDelta();
    d.rows << insertRow(company, 20);
    const ApplyResult ins = apply(QStringLiteral("DtsPBiZelcu"), d);
    ASSERT_EQ(ins.errorCount, 0);
    // The insert's answer holds the number the server assigned, which the modify needs to find the
    // row by its key.
    const QVariantList stored = ins.rows[0].storedValues;

    DeltaRow mod;
    mod.kind = UpdateKind::Modify;
    mod.oldValues = stored;
    // Every entry starts as an invalid QVariant, meaning the column is unchanged. That differs
    // from var::null() at position 6 below, which sets the column to NULL.
    mod.newValues = QVariantList(stored.size());
    mod.newValues[5] = QStringLiteral("Universidad Nacional");
    mod.newValues[6] = var::null();
    d.rows = {mod};
    ApplyResult r = apply(QStringLiteral("DtsPBiZelcu"), d);
    ASSERT_EQ(r.errorCount, 0) << r.rows[0].errorMessage.toStdString();
    EXPECT_EQ(r.rows[0].storedValues[5].toString(), QStringLiteral("Universidad Nacional"));
    EXPECT_TRUE(var::isNull(r.rows[0].storedValues[6]));

    // Applying the same change again after the row went away is a per-row error. The
    // delete starts from the row as the modify stored it.
    DeltaRow del;
    del.kind = UpdateKind::Delete;
    del.oldValues = r.rows[0].storedValues;
    d.rows = {del};
    EXPECT_EQ(apply(QStringLiteral("DtsPBiZelcu"), d).errorCount, 0);
    EXPECT_EQ(count(company), 0);
    // With the row gone, both the old modify and the old delete must fail to find it. The failure
    // belongs to the row, so apply() returns normally and nothing is rolled back.
    for (const DeltaRow& again : {mod, del}) {
        d.rows = {again};
        r = apply(QStringLiteral("DtsPBiZelcu"), d);
        ASSERT_EQ(r.errorCount, 1);
        EXPECT_FALSE(r.rows[0].applied);
        EXPECT_EQ(r.rows[0].errorMessage, QStringLiteral("Record not found or changed by another user"));
        EXPECT_FALSE(r.rolledBack);
    }
}

// A course record's profile rows go with it, over the wire as the module sends the delete,
// and only with it: a delete that rolls back keeps them, another record's rows stay.
TEST_P(Resolve, DeletedCourseRecordTakesItsProfileRowsInTheSameTransaction)
{
    const int company = freshCompany();
    auto client = wireLogin();
    Delta d = zelcuDelta();
    d.rows << insertRow(company, 40) << insertRow(company, 41);
    const ApplyResult ins = client->applyUpdates(applyRq(QStringLiteral("DtsPBiZelcu"), d));
    ASSERT_EQ(ins.errorCount, 0) << ins.rows.value(0).errorMessage.toStdString();
    const QVariantList first = ins.rows[0].storedValues;
    const QVariantList second = ins.rows[1].storedValues;
    const int firstNumber = first[1].toInt();
    const int secondNumber = second[1].toInt();
    // Profile rows are inserted directly, not through a provider, so the only thing that can
    // remove them here is the server's handling of the course record's delete.
    auto profile = [&](int number, double employee, int requirement) {
        execDirect(QStringLiteral("INSERT INTO BI_DTPNF (COD_EMPR, RMT_ZELC, COD_REQU, COD_ESPE, COD_EMPL, TIP_REGI, PUN_OBTE, PUN_REQU) "
                                  "VALUES (?, ?, ?, 1, ?, 'CURSO', 0, 0)"),
                   {company, number, requirement, employee});
    };
    profile(firstNumber, 40, 1);
    profile(firstNumber, 40, 2);
    profile(secondNumber, 41, 1);
    profile(firstNumber, 41, 3); // the first record's number with another employee: not its row
    auto profiles = [&](int number, double employee) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM BI_DTPNF WHERE COD_EMPR = ? AND RMT_ZELC = ? AND COD_EMPL = ?"),
                      {company, number, employee})
            .toInt();
    };
    auto deleteOf = [](const QVariantList& stored) {
        DeltaRow del;
        del.kind = UpdateKind::Delete;
        del.oldValues = stored;
        return del;
    };

    // Rolled back by a failing row after it: the record and its profile rows stay.
    DeltaRow gone = deleteOf(second);
    // Company and number are right but no record has employee 99, so this delete finds no row and
    // fails.
    gone.oldValues[2] = 99.0;
    d.rows = {deleteOf(first), gone};
    // With maxErrors 0 the first failure undoes the whole delta. The delete of the first record
    // had already gone through by then, so the two counts below show that it and its profile rows
    // both came back.
    ApplyResult r = client->applyUpdates(applyRq(QStringLiteral("DtsPBiZelcu"), d, 0));
    EXPECT_TRUE(r.rolledBack);
    EXPECT_EQ(count(company), 2);
    EXPECT_EQ(profiles(firstNumber, 40), 2);

    d.rows = {deleteOf(first)};
    r = client->applyUpdates(applyRq(QStringLiteral("DtsPBiZelcu"), d));
    ASSERT_EQ(r.errorCount, 0) << r.rows[0].errorMessage.toStdString();
    EXPECT_EQ(count(company), 1);
    EXPECT_EQ(profiles(firstNumber, 40), 0);
    // The profile row that shares the number but belongs to employee 41 survives, so rows are
    // matched on the employee too.
    EXPECT_EQ(profiles(firstNumber, 41), 1);
    EXPECT_EQ(profiles(secondNumber, 41), 1);
}

TEST_P(Resolve, KeyConflictIsAPerRowErrorWithTheDatabaseMessage)
{
    const int company = freshCompany();
    Delta d = zelcuDelta();
    // The first two rows carry the same whole key, so the second must be refused. The third has no
    // number and has to be given one.
    d.rows << insertRow(company, 30, 5) << insertRow(company, 30, 5) << insertRow(company, 31);
    const ApplyResult r = apply(QStringLiteral("DtsPBiZelcu"), d);
    EXPECT_EQ(r.errorCount, 1);
    EXPECT_TRUE(r.rows[0].applied);
    EXPECT_FALSE(r.rows[1].applied);
    EXPECT_TRUE(r.rows[1].errorMessage.contains(isPostgres() ? QStringLiteral("duplicate key") : QStringLiteral("UNIQUE"), Qt::CaseInsensitive))
        << r.rows[1].errorMessage.toStdString();
    // The database's own error code is passed on along with its message.
    EXPECT_NE(r.rows[1].errorCode, 0);
    EXPECT_TRUE(r.rows[2].applied);
    // The draw goes on from the 5 the client chose itself, so the next number is 6.
    EXPECT_EQ(r.rows[2].storedValues[1].toInt(), 6);
    EXPECT_EQ(count(company), 2);
}

// One limit and its expected outcome for the five-row delta in ClassicSemantics, where two rows
// always fail.
struct MaxErrorsCase {
    int maxErrors;
    bool rolledBack;
    int rowsStored;
};

class MaxErrorsTable : public ServerTestBase {};

TEST_P(MaxErrorsTable, ClassicSemantics)
{
    const QString token = login();
    // The delta is rolled back when the errors exceed maxErrors, not when they equal it. With two
    // errors, 0 and 1 roll back, while 2 and 5 keep the three good rows; -1 sets no limit.
    const MaxErrorsCase cases[] = {{-1, false, 3}, {0, true, 0}, {1, true, 0}, {2, false, 3}, {5, false, 3}};
    for (const MaxErrorsCase& c : cases) {
        const int company = freshCompany();
        Delta d = crashDelta(0);
        // Six values, because crashDelta(0) is used here without the two extra fields. The
        // explicit number and fixed employee make every repeated number a key conflict.
        auto row = [&](int number) {
            DeltaRow r;
            r.kind = UpdateKind::Insert;
            r.newValues = {company, number, 1.0, QStringLiteral("01"), QDateTime(QDate(2022, 1, 1), QTime(0, 0)), QStringLiteral("X")};
            return r;
        };
        d.rows << row(1) << row(1) << row(2) << row(2) << row(3);
        const ApplyResult r = core().applyUpdates(token, applyRq(QStringLiteral("DtsPBiZelcu"), d, c.maxErrors));
        EXPECT_EQ(r.rolledBack, c.rolledBack) << "maxErrors " << c.maxErrors;
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ?"), {company}).toInt(), c.rowsStored)
            << "maxErrors " << c.maxErrors;
        if (c.rolledBack) {
            // Rows that had been accepted before the limit was passed are also reported as not
            // applied, since the rollback took them away.
            for (const AppliedRow& a : r.rows)
                EXPECT_FALSE(a.applied);
            // All rows bring their own numbers, so none is drawn ahead of the write, and the
            // rollback leaves the new company without a counter on either engine.
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT WHERE COD_EMPR = ?"), {company}).toInt(), 0);
        } else {
            EXPECT_EQ(r.errorCount, 2);
        }
    }
}

TEST_P(Resolve, ConcurrentInsertsGetDistinctNumbers)
{
    const int company = freshCompany();
    constexpr int kThreads = 6, kRows = 8;
    // One session applying from every thread at once: more than a session may run by default.
    ServerConfig parallel = config();
    parallel.maxStatementsPerSession = kThreads;
    parallel.maxStatementsPerUser = kThreads;
    // m_token was issued before this core was made, so the session has to be known to a core that
    // did not create it.
    m_core = std::make_shared<ServerCore>(parallel);
    // Sized before the threads start. Each thread writes only to its own slot, which is why no
    // lock is needed; growing the vectors while they run would break that.
    QVector<QVector<int>> numbers(kThreads);
    QVector<QString> failures(kThreads);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; the rest is
        // shared by reference and outlives them.
        threads.emplace_back(QThread::create([&, t] {
            try {
                for (int i = 0; i < kRows; ++i) {
                    Delta d = zelcuDelta();
                    // Each row has its own employee, such as 2003 for thread 2, row 3. The
                    // employee is part of the key, so the database would accept a repeated number;
                    // only the set built below reveals one.
                    d.rows << insertRow(company, 1000 * t + i);
                    const ApplyResult r = core().applyUpdates(m_token, applyRq(QStringLiteral("DtsPBiZelcu"), d));
                    if (r.errorCount)
                        failures[t] = r.rows[0].errorMessage;
                    else
                        numbers[t] << r.rows[0].storedValues[1].toInt();
                }
            } catch (const Exception& e) {
                // An exception that left the thread's function would end the whole test program,
                // so it is kept as text and checked after the wait.
                failures[t] = e.message();
            }
        }));
        threads.back()->start();
    }
    for (auto& t : threads)
        t->wait();
    QSet<int> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(failures[t].isEmpty()) << failures[t].toStdString();
        for (int n : numbers[t])
            all.insert(n);
    }
    EXPECT_EQ(all.size(), kThreads * kRows);
    // No row is refused here, so the 48 numbers must be exactly 1 to 48, without a gap on either
    // engine.
    for (int n = 1; n <= kThreads * kRows; ++n)
        EXPECT_TRUE(all.contains(n)) << n;
}

// Clients of their own, each over the wire protocol, insert into one company at once: one
// and two rows per apply, some applies with a row the database refuses. Every stored row has
// its own number, nobody waits forever, and on PostgreSQL a refused row's number is not
// given again (a gap), while on SQLite it goes back with the row.
TEST_P(Resolve, ManyWireClientsInsertingIntoOneCompanyGetDistinctNumbers)
{
    const int company = freshCompany();
    constexpr int kClients = 16, kApplies = 12;
    // Every client is the same user: more requests at once than one user may run by default.
    ServerConfig parallel = config();
    parallel.maxStatementsPerUser = kClients;
    m_core = std::make_shared<ServerCore>(parallel);
    // The clients log in one after another before any thread starts, and after the core with the
    // higher limit is in place.
    std::vector<std::shared_ptr<RemoteAppServer>> clients;
    for (int c = 0; c < kClients; ++c)
        clients.push_back(wireLogin());
    // What one client saw: the numbers its stored rows got, how many rows were refused, and the
    // message if a call threw.
    struct Outcome {
        QVector<int> numbers;
        int refused = 0;
        QString failure;
    };
    std::vector<Outcome> outcomes(kClients);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back(QThread::create([&, c] {
            Outcome& out = outcomes[size_t(c)];
            try {
                for (int a = 0; a < kApplies; ++a) {
                    Delta d = zelcuDelta();
                    // The offsets 0, 500 and 700 keep the employees of one client apart, and the
                    // factor 1000 keeps clients apart, so the missing MOD_ACAD is the only reason
                    // for a refusal.
                    d.rows << insertRow(company, 1000 * c + a);
                    if (a % 4 == 1)
                        d.rows << insertRow(company, 1000 * c + 500 + a);
                    if (a % 6 == 2) {
                        DeltaRow bad = insertRow(company, 1000 * c + 700 + a);
                        bad.newValues[3] = QVariant(); // MOD_ACAD must have a value
                        // Placed first so that the good rows after it must still be stored, and so
                        // that the last number of an apply never belongs to a refused row.
                        d.rows.insert(0, bad);
                    }
                    const ApplyResult r = clients[size_t(c)]->applyUpdates(applyRq(QStringLiteral("DtsPBiZelcu"), d));
                    for (const AppliedRow& row : r.rows) {
                        if (row.applied)
                            out.numbers << row.storedValues[1].toInt();
                        else
                            ++out.refused;
                    }
                }
            } catch (const Exception& e) {
                out.failure = e.message();
            }
        }));
        threads.back()->start();
    }
    // The wait has a time limit so that clients blocking each other show up as a failure instead
    // of a test that hangs.
    for (auto& t : threads)
        ASSERT_TRUE(t->wait(QDeadlineTimer(120000))) << "an inserting client never finished";

    QSet<int> distinct;
    int stored = 0, refused = 0;
    for (const Outcome& o : outcomes) {
        EXPECT_TRUE(o.failure.isEmpty()) << o.failure.toStdString();
        stored += int(o.numbers.size());
        refused += o.refused;
        for (int n : o.numbers)
            distinct.insert(n);
    }
    // An extra row goes in when a is 1, 5 or 9: 12 + 14 / 4 = 15 stored rows per client, 240 in
    // all.
    const int perClient = kApplies + (kApplies + 2) / 4;
    EXPECT_EQ(stored, kClients * perClient);
    // The bad row goes in when a is 2 or 8: 15 / 6 = 2 per client, 32 in all.
    EXPECT_EQ(refused, kClients * ((kApplies + 3) / 6));
    EXPECT_EQ(distinct.size(), stored) << "two rows got the same number";
    EXPECT_EQ(count(company), stored);
    const int counter = scalar(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = ? AND NOM_TABL = 'BI_ZELCU'"), {company}).toInt();
    // PostgreSQL ends at 272 because refused rows used up their numbers; SQLite ends at 240.
    EXPECT_EQ(counter, isPostgres() ? stored + refused : stored);
    // A refused row stands first in its apply, so the last number drawn went to a stored row.
    EXPECT_EQ(*std::max_element(distinct.cbegin(), distinct.cend()), isPostgres() ? counter : stored);
}

// Two kinds of numbering: attachment headers count within the company, attachment rows count
// within their header.
TEST_P(Resolve, AttachmentHeadersAndRowsAreNumbered)
{
    const int company = freshCompany();
    auto def = [](const char* name, FieldType t) {
        FieldDef f;
        f.name = QLatin1String(name);
        f.type = t;
        return f;
    };
    Delta header;
    header.fields = {def("COD_EMPR", FieldType::Smallint), def("RAD_CONT", FieldType::Integer), def("RAD_TABL", FieldType::String),
                     def("PRO_CODI", FieldType::String), def("RAD_LLAV", FieldType::String)};
    // RAD_CONT is sent as 0 and drawn by the server, so the two headers become 1 and 2, the values
    // the rows below refer to.
    for (int i = 0; i < 2; ++i)
        header.rows << DeltaRow{UpdateKind::Insert, {}, {company, 0, QStringLiteral("BI_ZELCU"), QStringLiteral("KBiZelcu"), QStringLiteral("1_%1").arg(i)}};
    const ApplyResult h = apply(QStringLiteral("DtsPGnRadju"), header);
    ASSERT_EQ(h.errorCount, 0) << h.rows[0].errorMessage.toStdString();
    EXPECT_EQ(h.rows[0].storedValues[1].toInt(), 1);
    EXPECT_EQ(h.rows[1].storedValues[1].toInt(), 2);

    Delta rows;
    rows.fields = {def("COD_EMPR", FieldType::Smallint), def("RAD_CONT", FieldType::Integer), def("ADJ_CONT", FieldType::Integer),
                   def("ADJ_NOMB", FieldType::String), def("ADJ_TIPO", FieldType::String)};
    // Headers are mixed on purpose. In delta order, header 2 gives 1 and 2, header 1 starts its
    // own count at 1, and header 2 goes on with 3.
    for (int header : {2, 2, 1, 2})
        rows.rows << DeltaRow{UpdateKind::Insert, {}, {company, header, 0, QStringLiteral("certificado.pdf"), QStringLiteral("A")}};
    const ApplyResult a = apply(QStringLiteral("DtsPGnAdjun"), rows);
    ASSERT_EQ(a.errorCount, 0) << a.rows[0].errorMessage.toStdString();
    QVector<int> got;
    for (const AppliedRow& r : a.rows)
        got << r.storedValues[2].toInt();
    EXPECT_EQ(got, (QVector<int>{1, 2, 1, 3}));
}

TEST_P(Resolve, AdHocProviderWritesTheSingleTableOfItsStatement)
{
    Delta d;
    FieldDef tipo, tabl, regi;
    tipo.name = QStringLiteral("LOG_TIPO");
    tabl.name = QStringLiteral("LOG_TABL");
    regi.name = QStringLiteral("LOG_REGI");
    regi.type = FieldType::Memo;
    d.fields = {tipo, tabl, regi};
    // The process id sets this run's log row apart from others, so the counts below find just the
    // one.
    const QString marker = QStringLiteral("prueba-%1").arg(QCoreApplication::applicationPid());
    d.rows << DeltaRow{UpdateKind::Insert, {}, {QStringLiteral("E"), QStringLiteral("bi_zelcu"), marker}};
    // The statement is there to name the table; its condition matches no row and does not hinder
    // the insert.
    const ApplyResult r = apply(QStringLiteral("DtsPTemporal"), d, -1, QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0"));
    ASSERT_EQ(r.errorCount, 0) << r.rows[0].errorMessage.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_REGI = ?"), {marker}).toInt(), 1);

    // The audit log is never rewritten by a client; server tables and joins are refused.
    d.rows = {DeltaRow{UpdateKind::Delete, {QStringLiteral("E"), QStringLiteral("bi_zelcu"), marker}, {}}};
    // These refusals throw for the whole request instead of marking a row, and the count after
    // this one shows that the log row is still there.
    EXPECT_THROW(apply(QStringLiteral("DtsPTemporal"), d, -1, QStringLiteral("SELECT * FROM GN_LOGBO")), EAccessDenied);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_REGI = ?"), {marker}).toInt(), 1);
    EXPECT_THROW(apply(QStringLiteral("DtsPTemporal"), d, -1, QStringLiteral("SELECT * FROM SV_USERS")), EAccessDenied);
    EXPECT_THROW(apply(QStringLiteral("DtsPTemporal"), d, -1, QStringLiteral("SELECT * FROM GN_LOGBO A, SV_USERS B")), EDatabaseError);
    EXPECT_THROW(apply(QStringLiteral("DtsPBusEmpl"), d), EDatabaseError);
}

TEST_P(Resolve, CrashBeforeCommitLeavesNothingAndTheDeltaAppliesAgain)
{
    const int before = count(1);
    const int counter = scalar(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1 AND NOM_TABL = 'BI_ZELCU'")).toInt();
    // The next draw starts from the larger of the counter and the highest number stored, so both
    // are read before the helper runs. With a counter of 40 and a highest number of 45, five draws
    // on PostgreSQL leave the counter at 50.
    const int highest = scalar(QStringLiteral("SELECT MAX(RMT_ZELC) FROM BI_ZELCU WHERE COD_EMPR = 1")).toInt();
    QProcess helper;
    // The variable is added to a copy of the environment given to the helper alone, so this
    // process's own apply further down is not affected.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVEL_FAULT_ABORT_AFTER_ROWS"), QStringLiteral("3"));
    helper.setProcessEnvironment(env);
    // The helper gets the same database as this test, with "-" in place of an empty schema name,
    // and the number of rows, 5, that the later checks count on.
    helper.start(QStringLiteral(TARVEL_APPLY_HELPER),
                 {config().databaseUrl, config().databaseSchema.isEmpty() ? QStringLiteral("-") : config().databaseSchema, QStringLiteral("5")});
    ASSERT_TRUE(helper.waitForFinished(60000));
    // A helper that ended normally would prove nothing, so the crash itself is checked before
    // looking at what it left behind.
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit) << helper.readAllStandardError().toStdString();
    EXPECT_EQ(count(1), before);
    // PostgreSQL draws the numbers before the write, in a transaction of their own: they stay
    // drawn and unused (a gap). On SQLite they go with the write.
    EXPECT_EQ(scalar(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1 AND NOM_TABL = 'BI_ZELCU'")).toInt(),
              isPostgres() ? qMax(counter, highest) + 5 : counter);

    // The apply now runs in this process and has to succeed in full, so the crash left neither
    // rows nor locks in its way.
    const ApplyResult r = core().applyUpdates(m_token, applyRq(QStringLiteral("DtsPBiZelcu"), crashDelta(5)));
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_EQ(count(1), before + 5);
}

// Inserts in a row go to the database together; a row the database refuses among them is
// still reported on its own and its neighbours are stored, with their own values, through
// the wire as the client sends them.
TEST_P(Resolve, RefusedRowsAmongManyInsertsAreReportedOneByOne)
{
    struct Case {
        const char* what;
        int rows;
        QVector<int> refused; // rows without their required MOD_ACAD (or too long a NOM_INST)
        int maxErrors;
        bool rolledBack;
        bool tooLong = false; // PostgreSQL only: SQLite keeps text of any length
    };
    // The 1100-row case refuses the first and last rows and the neighbours 499 and 500, where one
    // group of inserts could end and the next begin. The two cases that roll back give as many
    // errors as maxErrors plus one.
    const Case cases[] = {
        {"one in the middle", 7, {3}, -1, false},
        {"first and last", 7, {0, 6}, -1, false},
        {"at the edges of the statements", 1100, {0, 499, 500, 1099}, -1, false},
        {"none", 1100, {}, 0, false},
        {"stop at the first", 7, {3}, 0, true},
        {"more than allowed", 9, {2, 5}, 1, true},
        {"text too long for its column", 7, {1, 4}, -1, false, true},
    };
    auto client = wireLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tooLong && !isPostgres())
            continue;
        const int company = freshCompany();
        // Row i gets employee 500 + i and the text "Lote i", so a value that ends up in a
        // neighbour's row can be recognized.
        Delta d = courseRecordInserts(c.rows, company, 500, QStringLiteral("Lote"));
        for (int r : c.refused) {
            if (c.tooLong)
                d.rows[r].newValues[5] = QString(61, u'x');
            else
                d.rows[r].newValues[3] = var::null();
        }
        const ApplyResult r = client->applyUpdates(applyRq(QStringLiteral("DtsPBiZelcu"), d, c.maxErrors));
        EXPECT_EQ(r.rolledBack, c.rolledBack);
        // The work stops at the row that passes the limit, and that row is the last one reported.
        // With rows 2 and 5 refused and maxErrors 1, refused.value(1) gives 5; with maxErrors 0 it
        // is the first refused row.
        if (c.rolledBack) {
            EXPECT_EQ(count(company), 0);
            ASSERT_FALSE(r.rows.isEmpty());
            EXPECT_EQ(r.rows.last().deltaIndex, c.refused.value(c.maxErrors));
            EXPECT_FALSE(r.rows.last().applied);
            EXPECT_FALSE(r.rows.last().errorMessage.isEmpty());
            continue;
        }
        EXPECT_EQ(r.errorCount, c.refused.size());
        ASSERT_EQ(r.rows.size(), c.rows);
        QSet<int> numbers;
        for (int i = 0; i < c.rows; ++i) {
            const AppliedRow& a = r.rows[i];
            // Results come one per delta row and in delta order, even though the rows were sent to
            // the database in groups.
            EXPECT_EQ(a.deltaIndex, i);
            if (c.refused.contains(i)) {
                EXPECT_FALSE(a.applied) << "row " << i;
                EXPECT_TRUE(a.errorMessage.contains(c.tooLong ? QStringLiteral("too long") : QStringLiteral("MOD_ACAD"), Qt::CaseInsensitive))
                    << a.errorMessage.toStdString();
                // A refused row brings no values back, so callers must look at applied before they
                // read storedValues by position.
                EXPECT_TRUE(a.storedValues.isEmpty());
                continue;
            }
            ASSERT_TRUE(a.applied) << "row " << i << ": " << a.errorMessage.toStdString();
            ASSERT_EQ(a.storedValues.size(), d.fields.size());
            // The row's own values came back, with the number it was stored under.
            EXPECT_EQ(a.storedValues[2].toDouble(), 500.0 + i);
            EXPECT_EQ(a.storedValues[5].toString(), QStringLiteral("Lote %1").arg(i));
            const int number = a.storedValues[1].toInt();
            EXPECT_GT(number, 0);
            numbers.insert(number);
            // The row is looked up in the table by the number that came back. This catches an
            // answer whose numbers were handed to the wrong rows, which the checks on the answer
            // alone would miss.
            EXPECT_EQ(scalar(QStringLiteral("SELECT NOM_INST FROM BI_ZELCU WHERE COD_EMPR = ? AND RMT_ZELC = ? AND COD_EMPL = ?"),
                             {company, number, 500.0 + i})
                          .toString(),
                      QStringLiteral("Lote %1").arg(i));
        }
        EXPECT_EQ(numbers.size(), c.rows - c.refused.size()) << "two rows got the same number";
        EXPECT_EQ(count(company), c.rows - c.refused.size());
    }
}

// A row stored among many comes back exactly as the same row stored alone.
TEST_P(Resolve, InsertsStoredTogetherComeBackAsARowStoredAlone)
{
    const int company = freshCompany();
    // The one-row delta is the yardstick; apart from number and employee, each row of the
    // three-row delta must match it field by field.
    Delta alone = zelcuDelta();
    alone.rows << insertRow(company, 70);
    Delta many = zelcuDelta();
    for (int i = 0; i < 3; ++i)
        many.rows << insertRow(company, 71 + i);
    const ApplyResult a = apply(QStringLiteral("DtsPBiZelcu"), alone);
    const ApplyResult m = apply(QStringLiteral("DtsPBiZelcu"), many);
    ASSERT_EQ(a.errorCount + m.errorCount, 0);
    ASSERT_EQ(m.rows.size(), 3);
    for (const AppliedRow& row : m.rows) {
        ASSERT_EQ(row.storedValues.size(), a.rows[0].storedValues.size());
        for (int f = 0; f < row.storedValues.size(); ++f) {
            if (f == 1 || f == 2)
                continue; // number and employee differ
            EXPECT_EQ(row.storedValues[f], a.rows[0].storedValues[f]) << "field " << many.fields[f].name.toStdString();
            // The type is compared as well because QVariant may call values of different numeric
            // types equal, such as an integer 1 and a double 1.0.
            EXPECT_EQ(row.storedValues[f].typeId(), a.rows[0].storedValues[f].typeId()) << "field " << many.fields[f].name.toStdString();
        }
    }
}

// Each fixture is a suite of its own and needs its own line here, or its tests would not run for
// any engine.
INSTANTIATE_TEST_SUITE_P(Engines, Resolve, ::testing::ValuesIn(testEngines()), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, MaxErrorsTable, ::testing::ValuesIn(testEngines()), engineName);

} // namespace

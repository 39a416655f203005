/*
 * Drives a client dataset against a fake provider that hands out three course rows and answers the
 * changes sent to it. Edits go into a change log, delta() collapses that log into one entry per
 * changed row, and applyUpdates sends it and merges the answer, with failed rows passing through
 * OnReconcileError. Other tests cover undoing changes, refresh, XML and packet round trips,
 * persistent fields and a wall-clock time that the local zone skips. Expected counts and positions
 * depend on the starting rows Excel, Word and Access, with RMT_ZELC 1 to 3.
 */
#include "DbTestSupport.h"

#include "support/TempDir.h"
#include "support/TimeZoneOverride.h"

#include "platform/core/WallClock.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// The members are public because the change lists in DeltaCase reach them through a plain pointer
// to the fixture.
class ClientDataSet : public ::testing::Test {
public:
    // Provider, command and parameter must be in place before open(), which builds the request
    // from them. The fake returns the same packet whatever the parameter is.
    void SetUp() override
    {
        provider = std::make_shared<FakeProvider>();
        provider->packet = coursePacket({"Excel", "Word", "Access"});
        ds.setName("QryBiZelcu");
        ds.setRemoteServer(provider);
        ds.setProviderName("DtsPBiZelcu");
        ds.setCommandText("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :COD_EMPR");
        ds.params().paramByName("COD_EMPR").setAsSmallInt(1);
        ds.open();
    }

    // Record numbers start at 1. The cursor stays on the edited row, and several tests then delete
    // or revert "the current record" on that basis.
    void setName(int recNo, const QString& name)
    {
        ds.setRecNo(recNo);
        ds.edit();
        ds.fieldByName("NOM_CURS")->setAsString(name);
        ds.post();
    }
    // The zero stands in for a number that the server assigns when the insert is applied. The
    // cursor stays on the new row, which tests read or delete straight afterwards.
    void appendCourse(const QString& name)
    {
        ds.append();
        ds.fieldByName("COD_EMPR")->setAsInteger(1);
        ds.fieldByName("RMT_ZELC")->setAsInteger(0);
        ds.fieldByName("NOM_CURS")->setAsString(name);
        ds.post();
    }

    // Declared before the dataset and so destroyed after it; tests also keep this pointer to
    // change the packet and read the recorded calls.
    std::shared_ptr<FakeProvider> provider;
    TClientDataSet ds;
};

TEST_F(ClientDataSet, OpenSendsTheRequestAndBuildsFields)
{
    ASSERT_EQ(provider->requests.size(), 1);
    const DataRequest& r = provider->requests[0];
    EXPECT_EQ(r.provider, "DtsPBiZelcu");
    EXPECT_EQ(r.commandText, "SELECT * FROM BI_ZELCU WHERE COD_EMPR = :COD_EMPR");
    EXPECT_EQ(r.params, (ParamValues{{"COD_EMPR", FieldType::Smallint, QVariant(1)}}));
    EXPECT_EQ(ds.fieldCount(), 5);
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->size(), 20);
    EXPECT_TRUE(ds.fieldByName("RMT_ZELC")->providerFlags().testFlag(ProviderFlag::InKey));
    ASSERT_NE(ds.indexDefs().primaryOrUnique(), nullptr);
    // The packet carries no index of its own. The two fields flagged InKey make up the key, joined
    // by a semicolon in column order.
    EXPECT_EQ(ds.indexDefs().primaryOrUnique()->fields, "COD_EMPR;RMT_ZELC");
    TClientDataSet none;
    none.setName("Cds");
    try {
        none.open();
        // Reached only if open() did not throw, which would otherwise pass unnoticed.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Cds: Missing data provider or data packet");
    }
}

struct DeltaCase {
    const char* label;
    std::function<void(ClientDataSet*)> changes;
    QVector<UpdateKind> kinds;
    // May be null when the list of kinds says everything, as for a sequence that cancels itself
    // out.
    std::function<void(const Delta&)> check;
};

class DeltaContents : public ClientDataSet, public ::testing::WithParamInterface<DeltaCase> {};

TEST_P(DeltaContents, CollapsesSequencesOfChanges)
{
    const DeltaCase& c = GetParam();
    c.changes(this);
    const Delta d = ds.delta();
    QVector<UpdateKind> kinds;
    for (const auto& r : d.rows)
        kinds << r.kind;
    EXPECT_EQ(kinds, c.kinds);
    // The count must agree with the collapsed delta, not with the number of posts made: two edits
    // of one row count as 1.
    EXPECT_EQ(ds.changeCount(), c.kinds.size());
    if (c.check)
        c.check(d);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeltaContents,
    ::testing::Values(
        DeltaCase{"modify_sends_old_values_and_changed_fields_only",
                  [](ClientDataSet* t) { t->setName(2, "Word 365"); },
                  {UpdateKind::Modify},
                  [](const Delta& d) {
                      // The whole original record is sent, so the server can find the row and see
                      // what it held before the edit.
                      EXPECT_EQ(d.rows[0].oldValues, var::array(1, 2, "Word", 20.0, QDate(2024, 1, 2)));
                      // An invalid QVariant means "not changed". A null would mean that the field
                      // was set to null, so the two must not be mixed up.
                      EXPECT_EQ(d.rows[0].newValues, (QVariantList{QVariant(), QVariant(), "Word 365", QVariant(), QVariant()}));
                  }},
        DeltaCase{"modify_twice_keeps_the_first_originals",
                  [](ClientDataSet* t) {
                      t->setName(2, "A");
                      t->setName(2, "B");
                  },
                  {UpdateKind::Modify},
                  [](const Delta& d) {
                      EXPECT_EQ(d.rows[0].oldValues[2], QVariant("Word"));
                      EXPECT_EQ(d.rows[0].newValues[2], QVariant("B"));
                  }},
        DeltaCase{"post_without_change_logs_nothing",
                  [](ClientDataSet* t) {
                      // The record is edited and posted with the text it already had, so the
                      // comparison with the original finds nothing to send.
                      t->ds.edit();
                      t->ds.fieldByName("NOM_CURS")->setAsString("Excel");
                      t->ds.post();
                  },
                  {},
                  nullptr},
        DeltaCase{"insert_then_modify_is_one_insert",
                  [](ClientDataSet* t) {
                      t->appendCourse("Nuevo");
                      // Three loaded rows plus the new one make it record 4. The server does not
                      // know this row yet, so the edit has to fold into the insert.
                      t->setName(4, "Nuevo 2");
                  },
                  {UpdateKind::Insert},
                  [](const Delta& d) {
                      EXPECT_TRUE(d.rows[0].oldValues.isEmpty());
                      EXPECT_EQ(d.rows[0].newValues[2], QVariant("Nuevo 2"));
                      EXPECT_TRUE(var::isNull(d.rows[0].newValues[3])) << "inserts carry nulls as null";
                  }},
        DeltaCase{"modify_then_delete_is_one_delete_with_originals",
                  [](ClientDataSet* t) {
                      t->setName(1, "Excel 2");
                      // Deletes row 1, where setName left the cursor. The server still holds
                      // "Excel", so the edited name must not appear in the delete.
                      t->ds.deleteRecord();
                  },
                  {UpdateKind::Delete},
                  [](const Delta& d) {
                      EXPECT_EQ(d.rows[0].oldValues[2], QVariant("Excel"));
                      EXPECT_TRUE(d.rows[0].newValues.isEmpty());
                  }},
        DeltaCase{"insert_then_delete_is_nothing",
                  [](ClientDataSet* t) {
                      t->appendCourse("Efimero");
                      t->ds.deleteRecord();
                  },
                  {},
                  nullptr},
        DeltaCase{"changes_in_order_with_field_flags",
                  [](ClientDataSet* t) {
                      // The delta follows the order in which the changes were made, not the order
                      // of the rows: row 3 is deleted first and row 1 edited after it.
                      t->ds.setRecNo(3);
                      t->ds.deleteRecord();
                      t->setName(1, "X");
                      t->appendCourse("Y");
                  },
                  {UpdateKind::Delete, UpdateKind::Modify, UpdateKind::Insert},
                  [](const Delta& d) {
                      ASSERT_EQ(d.fields.size(), 5);
                      EXPECT_TRUE(d.fields[0].providerFlags.testFlag(ProviderFlag::InKey));
                      EXPECT_FALSE(d.fields[2].providerFlags.testFlag(ProviderFlag::InKey));
                  }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ClientDataSet, OldValueAndUpdateStatus)
{
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Unmodified);
    setName(1, "Uno");
    ds.edit();
    // By now the row has been posted once as "Uno" and is being edited again, so there are three
    // candidates for the old value.
    ds.fieldByName("NOM_CURS")->setAsString("Dos");
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->oldValue(), QVariant("Excel")) << "the original, before any change";
    ds.post();
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Modified);
    appendCourse("N");
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Inserted);
    ds.insert();
    // A new record has no earlier version, so its old value is null and not an error.
    EXPECT_TRUE(var::isNull(ds.fieldByName("NOM_CURS")->oldValue()));
}

TEST_F(ClientDataSet, ApplyMergesServerNumbersIntoTheCurrentRow)
{
    setName(2, "Word 365");
    appendCourse("Nuevo");
    EXPECT_EQ(ds.fieldByName("RMT_ZELC")->asInteger(), 0);
    // A limit of -1 accepts any number of errors. None is set up here, so both changes come back
    // applied and the log empties.
    EXPECT_EQ(ds.applyUpdates(-1), 0);
    ASSERT_EQ(provider->applies.size(), 1);
    EXPECT_EQ(provider->applies[0].provider, "DtsPBiZelcu");
    EXPECT_EQ(provider->applies[0].delta.rows.size(), 2);
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(ds.fieldByName("RMT_ZELC")->asInteger(), 100) << "the number the server assigned";
    // Merging the answer must not move the cursor: the appended course is still record 4 although
    // its key went from 0 to 100.
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Unmodified);
    // With an empty log the call returns 0 without contacting the provider.
    EXPECT_EQ(ds.applyUpdates(-1), 0);
    EXPECT_EQ(provider->applies.size(), 1) << "nothing left to send";
}

TEST_F(ClientDataSet, ApplyPostsAPendingEditFirst)
{
    ds.edit();
    ds.fieldByName("NOM_CURS")->setAsString("Pendiente");
    // No post() comes before this. The open edit has to be closed into the log first, or the
    // provider would have nothing to receive.
    EXPECT_EQ(ds.applyUpdates(0), 0);
    EXPECT_EQ(ds.state(), TDataSetState::Browse);
    EXPECT_EQ(provider->applies.size(), 1);
}

struct MaxErrorsCase {
    const char* label;
    // The largest number of errors that still lets the rest be applied; -1 sets no limit.
    int maxErrors;
    int expectedReturn;
    // A failed change stays in the log. After a rollback the ones that had gone through stay as
    // well.
    int changesLeft;
    bool firstRowApplied;
};

class ApplyMaxErrors : public ClientDataSet, public ::testing::WithParamInterface<MaxErrorsCase> {};

TEST_P(ApplyMaxErrors, CountsErrorsAndKeepsFailedChanges)
{
    const MaxErrorsCase& c = GetParam();
    // Four changes; the second and fourth fail.
    setName(1, "a");
    setName(2, "b");
    setName(3, "c");
    appendCourse("d");
    // The fake looks up keys by RMT_ZELC: 2 is the second row, and 0 is the appended course, which
    // has no number yet.
    provider->failKeys = {2, 0};
    QStringList reconciled;
    ds.OnReconcileError = [&](TClientDataSet*, const ReconcileError& e, UpdateKind) {
        reconciled << e.message;
        return ReconcileAction::Skip;
    };
    EXPECT_EQ(ds.applyUpdates(c.maxErrors), c.expectedReturn);
    EXPECT_EQ(provider->applies[0].maxErrors, c.maxErrors);
    EXPECT_EQ(ds.changeCount(), c.changesLeft);
    ds.first();
    // The first change had no error of its own, so its status shows whether the batch was kept or
    // rolled back.
    EXPECT_EQ(ds.updateStatus() == UpdateStatus::Unmodified, c.firstRowApplied);
    EXPECT_EQ(reconciled.size(), c.expectedReturn);
    EXPECT_EQ(reconciled.value(0), "Row 2 rejected");
    // A rolled-back answer also lists rows that did not fail, without a message. These must stay
    // in the log but not reach the handler.
    EXPECT_FALSE(reconciled.contains(QString())) << "a change that did not fail was reconciled";
}

// With a limit of 0 the error on the second change ends the batch, so one error is returned and
// four changes remain. With 1 the fourth change brings the count to 2 and rolls everything back.
// With 2 the count does not exceed the limit, so the first and third are merged and two remain.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyMaxErrors,
                         ::testing::Values(MaxErrorsCase{"no_limit", -1, 2, 2, true},
                                           MaxErrorsCase{"stop_at_first", 0, 1, 4, false},
                                           MaxErrorsCase{"one_allowed", 1, 2, 4, false},
                                           MaxErrorsCase{"two_allowed", 2, 2, 2, true}),
                         [](const auto& info) { return std::string(info.param.label); });

struct ReconcileCase {
    const char* label;
    ReconcileAction action;
    int changesLeft;
    const char* nameAfter;  // NOM_CURS of row 2 after the apply
    double hoursAfter;      // HOR_CURS of row 2 after the apply
};

class Reconcile : public ClientDataSet, public ::testing::WithParamInterface<ReconcileCase> {};

TEST_P(Reconcile, ActionsOnAFailedModify)
{
    const ReconcileCase& c = GetParam();
    setName(2, "Mine");
    // Row 2 is refused, so its change reaches the handler along with the server row set below.
    provider->failKeys = {2};
    // The server's row: someone else changed the hours.
    provider->currentValuesForFailures = var::array(1, 2, "Theirs", 77.0, QDate(2024, 1, 2));
    int calls = 0;
    ds.OnReconcileError = [&](TClientDataSet* d, const ReconcileError& e, UpdateKind kind) {
        ++calls;
        EXPECT_EQ(kind, UpdateKind::Modify);
        EXPECT_EQ(e.errorCode, 2627);
        EXPECT_EQ(e.fieldNames.value(2), "NOM_CURS");
        EXPECT_EQ(d->fieldByName("NOM_CURS")->asString(), "Mine") << "the failed row is the active record";
        // A corrected value is given to the dataset inside the handler, before the action that
        // makes use of it is returned.
        if (c.action == ReconcileAction::Correct)
            d->setReconcileValue("NOM_CURS", "Corrected");
        return c.action;
    };
    // Moves away from the failed row first, so that its being active inside the handler is the
    // work of applyUpdates.
    ds.first();
    EXPECT_EQ(ds.applyUpdates(-1), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.changeCount(), c.changesLeft);
    // Searches by key because the expectations name a row, not wherever the cursor stands after
    // reconciling.
    ASSERT_TRUE(ds.locate("RMT_ZELC", 2));
    EXPECT_EQ(ds.fieldByName("NOM_CURS")->asString(), c.nameAfter);
    EXPECT_EQ(ds.fieldByName("HOR_CURS")->asFloat(), c.hoursAfter);
}

// The pair of name and hours tells the actions apart. Skip and Abort leave the local row alone;
// Merge keeps our name and takes the server's 77 hours; Correct changes the name and keeps 20.
// Cancel goes back to the loaded row and Refresh takes the server's, and these two also clear the
// change.
INSTANTIATE_TEST_SUITE_P(Cases, Reconcile,
                         ::testing::Values(ReconcileCase{"skip", ReconcileAction::Skip, 1, "Mine", 20},
                                           ReconcileCase{"abort", ReconcileAction::Abort, 1, "Mine", 20},
                                           ReconcileCase{"merge", ReconcileAction::Merge, 1, "Mine", 77},
                                           ReconcileCase{"correct", ReconcileAction::Correct, 1, "Corrected", 20},
                                           ReconcileCase{"cancel", ReconcileAction::Cancel, 0, "Word", 20},
                                           ReconcileCase{"refresh", ReconcileAction::Refresh, 0, "Theirs", 77}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ClientDataSet, MergeMakesTheServerRowTheNewOriginal)
{
    setName(2, "Mine");
    provider->failKeys = {2};
    provider->currentValuesForFailures = var::array(1, 2, "Theirs", 77.0, QDate(2024, 1, 2));
    ds.OnReconcileError = [](TClientDataSet*, const ReconcileError&, UpdateKind) { return ReconcileAction::Merge; };
    ds.applyUpdates(-1);
    const Delta d = ds.delta();
    // The change survives the merge, now measured against the server's row, so a second apply
    // would send "Theirs" as the old name.
    ASSERT_EQ(d.rows.size(), 1);
    EXPECT_EQ(d.rows[0].oldValues[2], QVariant("Theirs"));
    EXPECT_EQ(d.rows[0].newValues[2], QVariant("Mine"));
    EXPECT_FALSE(d.rows[0].newValues[3].isValid()) << "the server's hours are not a change of ours";
}

TEST_F(ClientDataSet, AbortLeavesTheRemainingErrorsUnreconciled)
{
    setName(1, "a");
    setName(2, "b");
    // Both changes fail, so there is a second error left for Abort to pass over.
    provider->failKeys = {1, 2};
    int calls = 0;
    ds.OnReconcileError = [&](TClientDataSet*, const ReconcileError&, UpdateKind) {
        ++calls;
        return ReconcileAction::Abort;
    };
    // The return value counts the errors the provider reported, not the calls made to the handler.
    EXPECT_EQ(ds.applyUpdates(-1), 2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.changeCount(), 2);
}

TEST_F(ClientDataSet, CancelOfFailedInsertAndDelete)
{
    appendCourse("Nuevo");
    ds.setRecNo(1);
    ds.deleteRecord();
    // Key 0 belongs to the insert and is read from its new values; key 1 belongs to the deleted
    // row and is read from its old ones.
    provider->failKeys = {0, 1};
    ds.OnReconcileError = [](TClientDataSet*, const ReconcileError&, UpdateKind) { return ReconcileAction::Cancel; };
    EXPECT_EQ(ds.applyUpdates(-1), 2);
    EXPECT_EQ(ds.changeCount(), 0);
    // Cancelling takes the inserted row out and puts the deleted one back in its former place, not
    // at the end.
    EXPECT_EQ(column(&ds, "NOM_CURS"), (QStringList{"Excel", "Word", "Access"}));
}

TEST_F(ClientDataSet, CancelUpdatesRevertRecordAndMergeChangeLog)
{
    setName(2, "x");
    ds.setRecNo(1);
    ds.deleteRecord();
    appendCourse("y");
    // The log holds an edit, a delete and an insert at this point, so one call has to undo each
    // kind.
    ds.cancelUpdates();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(column(&ds, "NOM_CURS"), (QStringList{"Excel", "Word", "Access"}));
    setName(3, "z");
    setName(1, "w");
    // Reverts just the current record, which is row 1 after the last edit; the change to row 3
    // stays.
    ds.revertRecord();
    EXPECT_EQ(column(&ds, "NOM_CURS"), (QStringList{"Excel", "Word", "z"}));
    EXPECT_EQ(ds.changeCount(), 1);
    // Accepts the changes locally: the log empties while "z" stays, and nothing goes to the
    // provider.
    ds.mergeChangeLog();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(column(&ds, "NOM_CURS"), (QStringList{"Excel", "Word", "z"}));
    // With logging off an edit still changes the row but leaves no entry to send or undo.
    ds.setLogChanges(false);
    setName(1, "no log");
    EXPECT_EQ(ds.changeCount(), 0);
}

TEST_F(ClientDataSet, RefreshNeedsAnEmptyChangeLogAndKeepsTheRecord)
{
    // The cursor starts on Access, key 3. In the new packet that key belongs to Word, so what is
    // kept is the key and not the course name.
    ds.setRecNo(3);
    provider->packet = coursePacket({"Nuevo primero", "Excel", "Word", "Access"});
    // The server now numbers differently: Access is RMT_ZELC 4.
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.fieldByName("RMT_ZELC")->asInteger(), 3) << "kept by its key";
    // One logged change is enough to block the next refresh, which would otherwise replace the
    // rows and lose it.
    setName(1, "cambio");
    try {
        ds.refresh();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "QryBiZelcu: Must apply updates before refreshing data");
    }
}

TEST_F(ClientDataSet, XmlRoundTripKeepsValuesAndChangeLog)
{
    // One column for each kind of value the XML has to carry, with flags on the first so that the
    // definitions are compared in full.
    FieldDefs defs;
    defs << FieldDef{"S", FieldType::String, 50} << FieldDef{"M", FieldType::Memo} << FieldDef{"I", FieldType::Largeint}
         << FieldDef{"F", FieldType::Float} << FieldDef{"B", FieldType::Boolean} << FieldDef{"D", FieldType::Date}
         << FieldDef{"T", FieldType::Time} << FieldDef{"DT", FieldType::DateTime} << FieldDef{"BL", FieldType::Blob};
    defs[0].required = true;
    defs[0].providerFlags = ProviderFlags(ProviderFlag::InKey) | ProviderFlag::InWhere;
    TClientDataSet src;
    src.fieldDefs() = defs;
    src.createDataSet();
    // The first row holds values that are easily damaged: markup and quotes, line ends and a
    // control character, an integer beyond the exact range of a double, a sum that needs full
    // precision, milliseconds, and bytes including zero and 0xff. The second is null after its
    // first column; the third has outer blanks, non-ASCII text, zeros and empty bytes.
    const QList<QVariantList> rows = {
        {"<b>&amp; \"q\" 'a'</b>", "line1\r\nline2\ttab\x01", qlonglong(-9007199254740993LL), 0.1 + 0.2, true,
         QDate(1899, 12, 30), QTime(23, 59, 59, 999), QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0, 1)),
         QByteArray("\x00\xff<>", 4)},
        {"null row", var::null(), var::null(), var::null(), var::null(), var::null(), var::null(), var::null(),
         var::null()},
        {"  spaces  ", QString::fromUtf8("ñandú 😀"), qlonglong(0), -0.0, false, QDate(9999, 12, 31), QTime(0, 0),
         QDateTime(QDate(1970, 1, 1), QTime(0, 0)), QByteArray()},
    };
    for (const auto& r : rows) {
        src.append();
        for (int c = 0; c < r.size(); ++c)
            src.fields()[c]->setValue(r[c]);
        src.post();
    }
    // Makes the three rows the starting state. Without it they would stay logged as inserts, and
    // the edit and delete below would fold into them.
    src.mergeChangeLog();
    src.first();
    src.edit();
    src.fieldByName("S")->setAsString("edited <x>");
    src.post();
    // Moves to the null row, which is then deleted, so the log ends up with one edit, one delete
    // and one insert.
    src.next();
    src.deleteRecord();
    src.append();
    src.fieldByName("S")->setAsString("inserted");
    src.post();

    const QByteArray xml = src.saveToXml();
    TClientDataSet back;
    back.loadFromXml(xml);
    EXPECT_EQ(back.fieldDefs(), defs);
    ASSERT_EQ(back.recordCount(), src.recordCount());
    for (int r = 0; r < src.recordCount(); ++r)
        for (int c = 0; c < src.fieldCount(); ++c) {
            const QVariant a = src.valueAt(r, c), b = back.valueAt(r, c);
            EXPECT_EQ(a.typeId(), b.typeId()) << r << "," << c;
            // Nulls are compared through var::isNull, so that two nulls count as the same value
            // whatever QVariant's own comparison says.
            EXPECT_TRUE(a == b || (var::isNull(a) && var::isNull(b))) << r << "," << c;
        }
    EXPECT_EQ(back.valueAt(0, 1), QVariant(QString("line1\r\nline2\ttab\x01")));
    EXPECT_EQ(back.changeCount(), 3);
    const Delta da = src.delta(), db = back.delta();
    ASSERT_EQ(da.rows.size(), db.rows.size());
    for (int i = 0; i < da.rows.size(); ++i) {
        EXPECT_EQ(da.rows[i].kind, db.rows[i].kind) << i;
        EXPECT_EQ(da.rows[i].oldValues.size(), db.rows[i].oldValues.size()) << i;
        // The originals have to survive as well, since after loading they are what the dataset
        // would send to the server or go back to on a cancel.
        for (int c = 0; c < da.rows[i].oldValues.size(); ++c)
            EXPECT_TRUE(var::equals(da.rows[i].oldValues[c], db.rows[i].oldValues[c])) << i << "," << c;
    }

    TempDir dir;
    const QString file = dir.path() + "/cds.xml";
    back.saveToFile(file);
    TClientDataSet fromFile;
    fromFile.loadFromFile(file);
    EXPECT_EQ(fromFile.recordCount(), back.recordCount());
    // The text has now been through memory, a file and two datasets; getting identical bytes shows
    // that saving depends on the content alone.
    EXPECT_EQ(fromFile.saveToXml(), xml);
    EXPECT_THROW(fromFile.loadFromFile(dir.path() + "/missing.xml"), EFOpenError);
    // Saving does not create directories that are absent; the error is about creating the file,
    // while a failed load reports opening it.
    EXPECT_THROW(fromFile.saveToFile(dir.path() + "/no/such/dir/x.xml"), EFCreateError);
}

TEST_F(ClientDataSet, MalformedXmlIsRejected)
{
    // In order: no XML at all, a different root, a row without field definitions, text in an
    // integer column, more values than fields, an unknown type name, and a row marked modified
    // that has no original row to go with it.
    const char* cases[] = {
        "not xml",
        "<other/>",
        "<datapacket><rows><row><v>1</v></row></rows></datapacket>",
        "<datapacket><fields><field name=\"A\" type=\"integer\"/></fields><rows><row><v>x</v></row></rows></datapacket>",
        "<datapacket><fields><field name=\"A\" type=\"integer\"/></fields><rows><row><v>1</v><v>2</v></row></rows></datapacket>",
        "<datapacket><fields><field name=\"A\" type=\"nope\"/></fields></datapacket>",
        "<datapacket><fields><field name=\"A\" type=\"integer\"/></fields><rows><row state=\"modified\" change=\"0\"><v>1</v></row></rows></datapacket>",
    };
    for (const char* xml : cases) {
        TClientDataSet d;
        EXPECT_THROW(d.loadFromXml(QByteArray(xml)), EDatabaseError) << xml;
        // A failed load must not leave a half-filled dataset open.
        EXPECT_FALSE(d.active());
    }
}

TEST_F(ClientDataSet, PersistentFieldsAreMatchedByName)
{
    ds.close();
    ds.clearFields();
    // The name is in lower case and the size is 0: the match ignores case, and open() fills the
    // size in from the column definition.
    TField* name = ds.createField(FieldType::String, "nom_curs", FieldKind::Data, 0);
    name->setDisplayLabel("Curso");
    TField* calc = ds.createField(FieldType::Integer, "DtfCant", FieldKind::Calculated);
    ds.open();
    EXPECT_EQ(ds.fieldByName("NOM_CURS"), name);
    EXPECT_EQ(name->size(), 20) << "size from the definition";
    EXPECT_EQ(ds.fields()[0], name) << "persistent fields keep their order";
    EXPECT_EQ(ds.fields()[1], calc);
    // Two persistent fields, one of them matched to a column, plus default fields for the other
    // four columns: 2 + 4 = 6.
    EXPECT_EQ(ds.fieldCount(), 6);
    ds.close();
    EXPECT_EQ(ds.fieldCount(), 2) << "default fields go with the close";
    ds.clearFields();
    ds.createField(FieldType::Integer, "NOM_CURS");
    EXPECT_THROW(ds.open(), EDatabaseError) << "a text column cannot feed an integer field";
    ds.clearFields();
    ds.createField(FieldType::String, "NOT_THERE");
    try {
        ds.open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "QryBiZelcu: Field 'NOT_THERE' not found");
    }
    // The open that failed must leave the dataset closed, even though the provider had already
    // been set up.
    EXPECT_FALSE(ds.active());
}

TEST_F(ClientDataSet, FieldsMadePersistentKeepTheirSettings)
{
    ds.fieldByName("NOM_CURS")->setDisplayLabel("Curso");
    ds.makeFieldsPersistent();
    // Added while the dataset is open; after reopening it stands next to the five fields made
    // persistent, hence 6.
    ds.createField(FieldType::String, "DtfExtra", FieldKind::Calculated, 10);
    TField* before = ds.fieldByName("NOM_CURS");
    ds.close();
    ds.open();
    EXPECT_EQ(ds.fieldByName("NOM_CURS"), before);
    EXPECT_EQ(before->displayLabel(), "Curso");
    EXPECT_EQ(ds.fieldCount(), 6);
}

TEST_F(ClientDataSet, AppendThenPostLeavesTheEnd)
{
    appendCourse("z");
    // Posting an appended record leaves the cursor on that record, not past it, so a field read at
    // this point still gives its values.
    EXPECT_FALSE(ds.eof());
    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.fieldByName("NOM_CURS")->asString();
    EXPECT_EQ(seen, (QStringList{"Excel", "Word", "Access", "z"}));
}

TEST_F(ClientDataSet, PacketsInAndOut)
{
    setName(1, "cambiado");
    // The packet is taken in index order, which is case-sensitive: capital W sorts before small c,
    // so "cambiado" comes last.
    ds.setIndexFieldNames("NOM_CURS");
    const DataPacket p = ds.toPacket();
    ASSERT_EQ(p.rows.rowCount(), 3);
    EXPECT_EQ(p.rows.value(0, 2), QVariant("Access"));
    TClientDataSet copy;
    copy.loadPacket(p);
    EXPECT_EQ(column(&copy, "NOM_CURS"), (QStringList{"Access", "Word", "cambiado"}));
    // The packet holds current values without the log, so the edit made in the source arrives as
    // plain data.
    EXPECT_EQ(copy.changeCount(), 0);
    copy.emptyDataSet();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_TRUE(copy.active());
}

// A stored wall-clock time in the hour the local clock skips (Santiago de Chile, 2024-09-08
// 00:00 to 01:00) shows as stored, and an edit writes it back unchanged.
TEST(ClientDataSetWallClock, TimeTheLocalClockSkipsShowsAndWritesBackAsStored)
{
    const TimeZoneOverride santiago("America/Santiago");
    // Checks that the zone override took effect. Without the gap the rest of the test would pass
    // and prove nothing.
    ASSERT_FALSE(QDateTime(QDate(2024, 9, 8), QTime(0, 30)).isValid()) << "the zone has no gap there";
    FieldDefs defs = courseDefs();
    FieldDef stamp;
    stamp.name = "FEC_ACTU";
    stamp.type = FieldType::DateTime;
    defs << stamp;
    auto provider = std::make_shared<FakeProvider>();
    provider->packet.rows = RowStore(defs);
    const int r = provider->packet.rows.appendRow();
    provider->packet.rows.setRowValues(r, var::array(1, 7, QStringLiteral("Excel"), 10.0, QDate(2024, 9, 8)));
    // Built from a date and a time, because a QDateTime in local time cannot hold this moment.
    const qint64 wall = wallclock::fromDateTime(QDate(2024, 9, 8), QTime(0, 30, 15));
    // The row above fills the first five columns; the stamp is column 5 and is written directly as
    // wall-clock milliseconds.
    provider->packet.rows.setWallMsecs(r, 5, wall);

    TClientDataSet ds;
    ds.setRemoteServer(provider);
    ds.setProviderName("DtsPBiZelcu");
    ds.open();
    TField* f = ds.fieldByName("FEC_ACTU");
    const QDateTime shown = f->asDateTime();
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(shown.date(), QDate(2024, 9, 8));
    EXPECT_EQ(shown.time(), QTime(0, 30, 15));
    EXPECT_NE(f->asString().indexOf(QLatin1String("00:30:15")), -1) << f->asString().toStdString();

    ds.edit();
    // Writes the field's own value back, as a form does that copies its controls into the record.
    EXPECT_NO_THROW(f->setAsDateTime(f->asDateTime()));
    // A real change is needed, or the post would log nothing and there would be no delta to look
    // at.
    ds.fieldByName("NOM_CURS")->setAsString("Word");
    ds.post();
    ASSERT_EQ(ds.applyUpdates(0), 0);
    // Refers into the list kept by the fake, so no further apply may run while it is in use.
    const DeltaRow& sent = provider->applies.at(0).delta.rows.at(0);
    EXPECT_EQ(wallclock::fromDateTime(sent.oldValues.at(5).toDateTime()), wall);
    EXPECT_FALSE(sent.newValues.at(5).isValid()) << "the stamp did not change";
    // Read once more after the apply, because the answer's stored values have been merged into the
    // row by then.
    EXPECT_EQ(f->asDateTime().time(), QTime(0, 30, 15));

    // Saved to a file and read back, it keeps its date and time.
    TempDir dir;
    const QString file = dir.path() + "/gap.xml";
    ds.saveToFile(file);
    TClientDataSet loaded;
    loaded.loadFromFile(file);
    EXPECT_EQ(wallclock::fromDateTime(loaded.fieldByName("FEC_ACTU")->asDateTime()), wall);
}

} // namespace

// Two clients edit the same course record through the wire protocol, each with its own
// session: a change or delete made from a stale read never overwrites what the other
// stored; it reaches the client's reconcile handler with the row as it is now.
#include "appserver/core/ServerTestEnv.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"

#include <optional>

namespace {

// Compared word for word with the row error of a stale change and of a stale delete, so one text
// has to serve both.
const QString kNotFound = QStringLiteral("Record not found or changed by another user");

// In the conflict tests a and b hold the same row over different sessions; a applies first, so b's
// original values are stale when its turn comes. Every data set from open() reports its row errors
// into the same two members: the handler stores the error in reconciled and answers with action.
// Set action before applyUpdates, and reset reconciled before a step that must raise no error.
class LostUpdates : public ServerTestBase {
protected:
    void SetUp() override
    {
        ServerTestBase::SetUp();
        first = wireLogin();
        second = wireLogin();
        // count() expects exactly the rows inserted below, so the company number must have no
        // other courses.
        company = freshCompany();
        // The date-time is stored without milliseconds, as other tools write it.
        execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC, NOM_INST, OBS_ERVA, "
                                  "VAL_CURS, NUM_HORA, ACT_HORA) VALUES (?, 1, 7.25, '01', '2021-03-01 08:00:00', 'Instituto', 'leída', "
                                  "1234567.891, 0.1, '2021-03-01 08:00:00.123')"),
                   {company});
        // OBS_ERVA is left out and so stays NULL; the null comparison test depends on it.
        execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC, NOM_INST) "
                                  "VALUES (?, 2, 8, '01', '2021-03-02 08:00:00', 'Sin nota')"),
                   {company});
    }

    // One course record, opened by a client of its own.
    std::unique_ptr<TClientDataSet> open(const std::shared_ptr<RemoteAppServer>& server, int number)
    {
        auto ds = std::make_unique<TClientDataSet>();
        ds->setName(QStringLiteral("QryBiZelcu"));
        ds->setRemoteServer(server);
        ds->setProviderName(QStringLiteral("DtsPBiZelcu"));
        ds->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :C AND RMT_ZELC = :N"));
        ds->params().paramByName(QStringLiteral("C")).setAsSmallInt(qint16(company));
        ds->params().paramByName(QStringLiteral("N")).setAsInteger(number);
        ds->open();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return the data set.
        EXPECT_EQ(ds->recordCount(), 1);
        // The lambda keeps a pointer to the fixture, so the data set must not outlive the test.
        ds->OnReconcileError = [this](TClientDataSet*, const ReconcileError& e, UpdateKind) {
            reconciled = e;
            return action;
        };
        return ds;
    }

    static void change(TClientDataSet& ds, const char* field, const QString& value)
    {
        ds.edit();
        ds.fieldByName(QLatin1String(field))->setAsString(value);
        ds.post();
    }

    // A bound parameter cannot stand for a column name, so the name is pasted into the text while
    // company and number are bound.
    QVariant stored(const char* column, int number)
    {
        return scalar(QStringLiteral("SELECT %1 FROM BI_ZELCU WHERE COD_EMPR = ? AND RMT_ZELC = ?").arg(QLatin1String(column)),
                      {company, number});
    }
    int count() { return scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ?"), {company}).toInt(); }

    // Dereferences reconciled unchecked: call it only after asserting has_value(). A field the
    // error does not carry gives an invalid QVariant, whose text is empty, so the comparison with
    // an expected value fails instead of reading out of range.
    QVariant current(const char* field) const
    {
        const int i = reconciled->fieldNames.indexOf(QLatin1String(field), 0);
        return i >= 0 ? reconciled->currentValues.value(i) : QVariant();
    }

    std::shared_ptr<RemoteAppServer> first, second;
    int company = 0;
    // Empty means that no handler has run since the last reset.
    std::optional<ReconcileError> reconciled;
    // Skip leaves the refused change pending in the data set, which is why changeCount() is still
    // 1 after a refusal.
    ReconcileAction action = ReconcileAction::Skip;
};

TEST_P(LostUpdates, StaleChangeOfTheSameColumnReachesTheReconcileHandlerWithTheStoredValue)
{
    auto a = open(first, 1);
    auto b = open(second, 1);
    change(*a, "OBS_ERVA", QStringLiteral("de A"));
    ASSERT_EQ(a->applyUpdates(0), 0);

    // b still has 'leída' as its original for OBS_ERVA while the table holds 'de A', so its update
    // finds no matching row.
    change(*b, "OBS_ERVA", QStringLiteral("de B"));
    EXPECT_EQ(b->applyUpdates(0), 1);
    ASSERT_TRUE(reconciled.has_value());
    EXPECT_EQ(reconciled->message, kNotFound);
    EXPECT_EQ(reconciled->kind, UpdateKind::Modify);
    EXPECT_EQ(current("OBS_ERVA").toString(), QStringLiteral("de A"));
    // NOM_INST was changed by neither client; its presence shows that the whole stored row comes
    // back, not just the column in conflict.
    EXPECT_EQ(current("NOM_INST").toString(), QStringLiteral("Instituto"));
    EXPECT_EQ(stored("OBS_ERVA", 1).toString(), QStringLiteral("de A"));
    EXPECT_EQ(b->changeCount(), 1);

    // Merging takes the stored row as the new original: sending again is a deliberate
    // overwrite of what the user has now seen, and it applies.
    reconciled.reset();
    action = ReconcileAction::Merge;
    // The merging round still returns 1: the handler runs after the server has refused the row,
    // and nothing is stored yet. The next applyUpdates sends 'de B' against the new original 'de
    // A'.
    EXPECT_EQ(b->applyUpdates(0), 1);
    action = ReconcileAction::Skip;
    reconciled.reset();
    EXPECT_EQ(b->applyUpdates(0), 0);
    EXPECT_FALSE(reconciled.has_value());
    EXPECT_EQ(stored("OBS_ERVA", 1).toString(), QStringLiteral("de B"));
}

TEST_P(LostUpdates, ChangeOfAnotherColumnOfTheSameRowStillApplies)
{
    auto a = open(first, 1);
    auto b = open(second, 1);
    change(*a, "OBS_ERVA", QStringLiteral("de A"));
    ASSERT_EQ(a->applyUpdates(0), 0);

    // b's copy of OBS_ERVA is stale, but only NOM_INST was edited. The update would be refused if
    // it compared every column that was read instead of the key and the changed ones.
    change(*b, "NOM_INST", QStringLiteral("Otro instituto"));
    // The handler may not have run, so the message is read only when reconciled has a value.
    EXPECT_EQ(b->applyUpdates(0), 0) << (reconciled ? reconciled->message.toStdString() : std::string());
    EXPECT_EQ(stored("OBS_ERVA", 1).toString(), QStringLiteral("de A"));
    EXPECT_EQ(stored("NOM_INST", 1).toString(), QStringLiteral("Otro instituto"));
}

TEST_P(LostUpdates, StaleDeleteIsRefusedAndAFreshOneApplies)
{
    auto a = open(first, 1);
    auto b = open(second, 1);
    change(*a, "NOM_INST", QStringLiteral("Cambiado por A"));
    ASSERT_EQ(a->applyUpdates(0), 0);

    // Unlike a change, a delete compares the columns it did not touch, so A's new NOM_INST is
    // enough to refuse it.
    b->deleteRecord();
    EXPECT_EQ(b->applyUpdates(0), 1);
    ASSERT_TRUE(reconciled.has_value());
    EXPECT_EQ(reconciled->message, kNotFound);
    EXPECT_EQ(reconciled->kind, UpdateKind::Delete);
    EXPECT_EQ(current("NOM_INST").toString(), QStringLiteral("Cambiado por A"));
    EXPECT_EQ(count(), 2);

    // A delete of a row nobody changed since the read matches every column it carries,
    // the date-time without milliseconds and the fractional employee number included.
    reconciled.reset();
    auto fresh = open(second, 1);
    fresh->deleteRecord();
    EXPECT_EQ(fresh->applyUpdates(0), 0) << (reconciled ? reconciled->message.toStdString() : std::string());
    EXPECT_EQ(count(), 1);

    // Deleting a row that is gone: the error carries no current row.
    reconciled.reset();
    // Both clients open row 2 before either deletes it, since open() expects to find one record.
    auto gone = open(first, 2);
    auto late = open(second, 2);
    gone->deleteRecord();
    ASSERT_EQ(gone->applyUpdates(0), 0);
    late->deleteRecord();
    EXPECT_EQ(late->applyUpdates(0), 1);
    ASSERT_TRUE(reconciled.has_value());
    // An empty list is how a handler tells a vanished row from one that was changed.
    EXPECT_TRUE(reconciled->currentValues.isEmpty());
}

TEST_P(LostUpdates, FractionalNumbersAndMillisecondsMatchTheirOriginals)
{
    const struct {
        const char* field;
        const char* value;
    } changes[] = {{"VAL_CURS", "2.5"}, {"NUM_HORA", "0.3"}, {"ACT_HORA", "02/03/2021 09:10:11"}};
    // Each turn edits one column, whose original must compare equal to the stored value:
    // 1234567.891, then 0.1, which has no exact binary form, then a time ending in .123. Opening
    // the row anew gives each turn current originals.
    for (const auto& c : changes) {
        reconciled.reset();
        auto ds = open(first, 1);
        change(*ds, c.field, QLatin1String(c.value));
        EXPECT_EQ(ds->applyUpdates(0), 0) << c.field << ": " << (reconciled ? reconciled->message.toStdString() : std::string());
    }
}

TEST_P(LostUpdates, NullOriginalsAreComparedAsNull)
{
    auto a = open(first, 2);
    auto b = open(second, 2);
    // In SQL a comparison with = NULL is never true, so this first note can only be stored if the
    // NULL original is matched as null.
    change(*a, "OBS_ERVA", QStringLiteral("primera nota"));
    ASSERT_EQ(a->applyUpdates(0), 0) << (reconciled ? reconciled->message.toStdString() : std::string());

    change(*b, "OBS_ERVA", QStringLiteral("segunda nota"));
    // b's original is NULL too, but the column now holds a text. Leaving null originals out of the
    // comparison would let this update through and lose A's note.
    EXPECT_EQ(b->applyUpdates(0), 1);
    ASSERT_TRUE(reconciled.has_value());
    EXPECT_EQ(current("OBS_ERVA").toString(), QStringLiteral("primera nota"));
    EXPECT_EQ(stored("OBS_ERVA", 2).toString(), QStringLiteral("primera nota"));
}

INSTANTIATE_TEST_SUITE_P(Engines, LostUpdates, ::testing::ValuesIn(testEngines()), engineName);

} // namespace

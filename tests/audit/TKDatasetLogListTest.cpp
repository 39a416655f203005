/*
 * Checks the list that gives a form's datasets their change logs: adding, finding and removing
 * entries, passing on the user code, and what happens when an owner is destroyed. The logs belong
 * to the owner object and not to the list, so a log can outlive its entry, and an entry can
 * outlive its log and then reads as null. Where it matters that a log really works, a record is
 * deleted and the rows of a fresh user code are counted.
 */
#include "audit/TKDatasetLogList.h"

#include "AuditTestServer.h"
#include "audit/TKDatasetLog.h"
#include "platform/db/TClientDataSet.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class ChangeLogList : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AuditTestServer::start(); }
    static void TearDownTestSuite() { AuditTestServer::stop(); }

    // A client dataset in memory with one record, whose deletes the logs can write.
    std::unique_ptr<TClientDataSet> dataSet()
    {
        // The records live in memory, but the server is still needed because the logs write
        // through it. The command text gives the log its table name.
        auto ds = std::make_unique<TClientDataSet>();
        ds->setRemoteServer(AuditTestServer::server());
        ds->setCommandText(QStringLiteral("SELECT * FROM BI_DTPNF"));
        FieldDef d;
        d.name = QStringLiteral("COD_EMPL");
        d.type = FieldType::Float;
        ds->fieldDefs() = {d};
        ds->createDataSet();
        ds->append();
        ds->fieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(5);
        ds->post();
        return ds;
    }
};

// add() answers the position of the new entry, 0 and then 1. A dataset that is not in the list,
// including null, has index -1.
TEST_F(ChangeLogList, AddGivesEachDatasetOneLogOwnedByTheListsOwner)
{
    QObject form;
    TKDatasetLogList list(&form, QStringLiteral("JPEREZ"));
    auto a = dataSet();
    auto b = dataSet();
    EXPECT_EQ(list.add(a.get()), 0);
    EXPECT_EQ(list.add(b.get()), 1);
    ASSERT_EQ(list.count(), 2);
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list.items(i)->owner(), &form);
        EXPECT_EQ(list.items(i)->usua(), QStringLiteral("JPEREZ"));
        EXPECT_TRUE(list.items(i)->enabled());
    }
    EXPECT_EQ(list.items(0)->dataSet(), a.get());
    EXPECT_EQ(list.items(1)->dataSet(), b.get());
    EXPECT_TRUE(list.contains(b.get()));
    EXPECT_EQ(list.indexOf(b.get()), 1);
    EXPECT_EQ(list.indexOf(nullptr), -1);
}

// The existing log is reused, and its enabled flag and user code are set back to the list's
// values. The answer is 0 even though the entry sits at position 1, so the result cannot be used
// as an index after a repeated add.
TEST_F(ChangeLogList, AddingADatasetAgainReenablesItsLogAndAnswersZero)
{
    QObject form;
    TKDatasetLogList list(&form, QStringLiteral("JPEREZ"));
    auto a = dataSet();
    auto b = dataSet();
    list.add(a.get());
    list.add(b.get());
    TKDatasetLog* log = list.items(1);
    log->setEnabled(false);
    log->setUsua(QStringLiteral("OTRO"));

    EXPECT_EQ(list.add(b.get()), 0);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.items(1), log);
    EXPECT_TRUE(log->enabled());
    EXPECT_EQ(log->usua(), QStringLiteral("JPEREZ"));
}

// The code is changed after the datasets were added, so it has to reach logs that already exist.
TEST_F(ChangeLogList, SetUsuaReachesEveryLog)
{
    QObject form;
    TKDatasetLogList list(&form, QStringLiteral("JPEREZ"));
    auto a = dataSet();
    auto b = dataSet();
    list.add(a.get());
    list.add(b.get());
    list.setUsua(QStringLiteral("MGOMEZ"));
    EXPECT_EQ(list.usua(), QStringLiteral("MGOMEZ"));
    EXPECT_EQ(list.items(0)->usua(), QStringLiteral("MGOMEZ"));
    EXPECT_EQ(list.items(1)->usua(), QStringLiteral("MGOMEZ"));
}

// remove() answers the position the entry had, or -1 when there is none, and later entries move up
// by one.
TEST_F(ChangeLogList, RemoveDropsTheEntryButKeepsTheLogWorking)
{
    QObject form;
    const QString user = AuditTestServer::freshUser();
    TKDatasetLogList list(&form, user);
    auto a = dataSet();
    auto b = dataSet();
    list.add(a.get());
    list.add(b.get());
    // The guarded pointer turns null if the log is destroyed, which is how the test tells a
    // dropped entry from a deleted log.
    QPointer<TKDatasetLog> removed = list.items(0);

    EXPECT_EQ(list.remove(a.get()), 0);
    EXPECT_EQ(list.remove(a.get()), -1);
    EXPECT_FALSE(list.contains(a.get()));
    EXPECT_EQ(list.indexOf(b.get()), 0);
    ASSERT_FALSE(removed.isNull());
    EXPECT_EQ(removed->dataSet(), a.get());
    // The log is still attached to its dataset, so this delete writes a row although the list no
    // longer knows the dataset.
    a->deleteRecord();
    EXPECT_EQ(AuditTestServer::rowsOf(user).size(), 1);
}

TEST_F(ChangeLogList, EachFormLogsItsDatasetsWithItsUserUntilItCloses)
{
    const QString first = AuditTestServer::freshUser();
    const QString second = AuditTestServer::freshUser();
    auto shared = dataSet();
    int ownCallback = 0;
    // Assigned before the logs attach, so both logs chain on top of it and it must run once per
    // delete however many logs are attached.
    shared->BeforeDelete = [&ownCallback](TDataSet*) { ++ownCallback; };
    auto* formA = new QObject;
    auto* formB = new QObject;
    TKDatasetLogList listA(formA, first);
    TKDatasetLogList listB(formB, second);
    listA.add(shared.get());
    listB.add(shared.get());

    // Both forms watch the dataset; closing one leaves the other's log in place.
    delete formA;
    // The entry of a destroyed log stays and reads as null, so code that walks the list has to
    // allow for null items. contains() does not count such an entry.
    EXPECT_EQ(listA.count(), 1);
    EXPECT_EQ(listA.items(0), nullptr);
    EXPECT_FALSE(listA.contains(shared.get()));
    EXPECT_TRUE(listB.contains(shared.get()));
    shared->deleteRecord();
    EXPECT_EQ(ownCallback, 1);
    // listA's log was attached first and lies beneath listB's. Taking it out from there must leave
    // both the dataset's own callback and the second log working.
    EXPECT_TRUE(AuditTestServer::rowsOf(first).isEmpty());
    ASSERT_EQ(AuditTestServer::rowsOf(second).size(), 1);
    EXPECT_EQ(AuditTestServer::rowsOf(second)[0].kind, QStringLiteral("D"));

    delete formB;
    EXPECT_FALSE(listB.contains(shared.get()));
    // The first delete emptied the dataset, so a new record is needed to show that deleting it now
    // logs nothing.
    shared->append();
    shared->post();
    shared->deleteRecord();
    EXPECT_EQ(ownCallback, 2);
    // Still the one row from before formB was destroyed, while the dataset's own callback has run
    // a second time.
    EXPECT_EQ(AuditTestServer::rowsOf(second).size(), 1);
}

TEST_F(ChangeLogList, WithoutAnOwnerTheApplicationOwnsTheLogs)
{
    TKDatasetLogList list;
    auto a = dataSet();
    list.add(a.get());
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.items(0)->owner(), QCoreApplication::instance());
    // Deleting the log directly has the same effect on the list as destroying its owner: the entry
    // reads as null.
    delete list.items(0);
    EXPECT_EQ(list.items(0), nullptr);
}

} // namespace

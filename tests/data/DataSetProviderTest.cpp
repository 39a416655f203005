/*
 * Runs client edits through a provider into an in-memory source and checks what arrives there. The
 * client opens on three rows, COD 1 to 3 named N1 to N3; a post or delete goes to the provider at
 * once, which calls BeforeUpdateRecord and then changes the source row unless the handler has
 * reported it as applied. A source row that no longer exists, or a provider without a source, ends
 * in an EDatabaseError.
 */
#include "data/SClientDataSet.h"
#include "data/SProvider.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

namespace {

// A client dataset served by a provider over an in-memory source dataset.
class ProviderOverDataSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.setName(QStringLiteral("CdsFuente"));
        source.fieldDefs() = {FieldDef{QStringLiteral("COD"), FieldType::Integer}, FieldDef{QStringLiteral("NOMBRE"), FieldType::String, 20}};
        source.createDataSet();
        for (int i = 1; i <= 3; ++i) {
            source.append();
            source.fields()[0]->setAsInteger(i);
            source.fields()[1]->setAsString(QStringLiteral("N%1").arg(i));
            source.post();
        }
        provider.setDataSet(&source);
        client.setName(QStringLiteral("QryCliente"));
        client.setRemoteServer(provider.asProvider());
        client.open();
        // COD is the key by which the provider finds the source row for a change. The flags are
        // set after open(), when the client's fields exist.
        client.fieldByName(QStringLiteral("COD"))->setProviderFlags(ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere | ProviderFlag::InKey);
    }

    QStringList sourceNames()
    {
        QStringList names;
        for (int r = 0; r < source.recordCount(); ++r)
            names << source.valueAt(r, 1).toString();
        return names;
    }

    TClientDataSet source;
    SProvider provider;
    SClientDataSet client;
};

TEST_F(ProviderOverDataSet, ServesTheRowsAndResolvesEveryKindOfChange)
{
    ASSERT_EQ(client.recordCount(), 3);
    QList<UpdateKind> seen;
    QStringList deltaNames;
    provider.BeforeUpdateRecord = [&](QObject* sender, TDataSet* src, TClientDataSet* delta, UpdateKind kind, bool&) {
        EXPECT_EQ(sender, &provider);
        EXPECT_EQ(src, &source);
        seen << kind;
        deltaNames << delta->fieldByName(QStringLiteral("NOMBRE"))->asString();
    };
    client.setRecNo(2);
    client.edit();
    client.fieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("cambiado"));
    client.post();
    client.append();
    client.fieldByName(QStringLiteral("COD"))->setAsInteger(9);
    client.fieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("nuevo"));
    client.post();
    client.first();
    client.deleteRecord();
    EXPECT_EQ(client.changeCount(), 0);
    EXPECT_EQ(seen, (QList<UpdateKind>{UpdateKind::Modify, UpdateKind::Insert, UpdateKind::Delete}));
    // For the delete the delta carries the removed row's old values, so N1 is seen although the
    // row is already gone from the client.
    EXPECT_EQ(deltaNames, (QStringList{QStringLiteral("cambiado"), QStringLiteral("nuevo"), QStringLiteral("N1")}));
    EXPECT_EQ(sourceNames(), (QStringList{QStringLiteral("cambiado"), QStringLiteral("N3"), QStringLiteral("nuevo")}));
}

TEST_F(ProviderOverDataSet, ARowThatIsGoneFailsAndAHandlerMaySkipTheWork)
{
    // Removed behind the client's back: its row with COD 1 stays in place but has no counterpart
    // left to update.
    source.first();
    source.deleteRecord();
    client.OnReconcileError = client.tarvelReconcileErrorHandler();
    client.first();
    client.edit();
    client.fieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("x"));
    try {
        client.post();
        FAIL() << "the row is gone";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("QryCliente: Record not found or changed by another user"));
    }
    // Drops the failed edit so that later posts send only their own change.
    client.cancelUpdates();

    // The suite's audit handler does nothing; a handler that applies the row itself
    // leaves the source alone.
    provider.BeforeUpdateRecord = provider.generarAuditoriaHandler();
    client.setRecNo(2); // N2, the first row left in the source
    client.edit();
    client.fieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("auditado"));
    client.post();
    EXPECT_EQ(sourceNames().value(0), QStringLiteral("auditado"));
    // Setting applied tells the provider that the row is dealt with: the client's pending count
    // returns to 0 while the source keeps "auditado".
    provider.BeforeUpdateRecord = [](QObject*, TDataSet*, TClientDataSet*, UpdateKind, bool& applied) { applied = true; };
    client.edit();
    client.fieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("ignorado"));
    client.post();
    EXPECT_EQ(client.changeCount(), 0);
    EXPECT_EQ(sourceNames().value(0), QStringLiteral("auditado"));
}

TEST(TDataSetProvider, WithoutASourceOrAfterItIsGone)
{
    auto* provider = new SProvider;
    provider->setName(QStringLiteral("DtsPFuente"));
    // The pointer is taken while the provider lives and used again after the delete, so what it
    // refers to must outlast the provider and throw instead of reaching the destroyed object.
    DataProviderPtr p = provider->asProvider();
    EXPECT_THROW(p->getData({}), EDatabaseError);
    delete provider;
    EXPECT_THROW(p->getData({}), EDatabaseError);
}

} // namespace

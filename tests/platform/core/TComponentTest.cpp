/*
 * Exercises the ownership tree of TComponent, its free notifications, and TComponentRef, a
 * reference that clears itself when its component is destroyed. RecordingClient keeps the pointers
 * it is told about and can run a hook in the middle of a destruction. With that hook the tests
 * delete, register or inspect objects while a component is still telling its clients. QPointer
 * shows from outside whether an owned object is still alive.
 */
#include "platform/core/TComponent.h"

#include "platform/core/FreeNotificationClient.h"
#include "platform/core/TComponentRef.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(TComponent, OwnerFreesWhatItOwns)
{
    auto* form = new TComponent;
    // A QPointer turns null when its object is destroyed, so the checks after the delete touch no
    // freed memory. The grandchild is owned by the child, which makes the delete reach down two
    // levels.
    QPointer<TComponent> child = new TComponent(form);
    QPointer<TComponent> grandChild = new TComponent(child);
    QPointer<QObject> plain = new QObject(form);
    delete form;
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(grandChild.isNull());
    EXPECT_TRUE(plain.isNull());
}

TEST(TComponent, ComponentsInCreationOrderAndFreedOnesLeave)
{
    TComponent form;
    auto* a = new TComponent(&form);
    auto* b = new QObject(&form);
    auto* c = new TComponent(&form);
    // Plain QObjects are listed among the components, in order of creation. What remains of them
    // is freed when form leaves scope, so the test deletes just b.
    EXPECT_EQ(form.components(), (QList<QObject*>{a, b, c}));
    delete b;
    EXPECT_EQ(form.components(), (QList<QObject*>{a, c}));
    EXPECT_EQ(form.componentCount(), 2);
    EXPECT_EQ(c->owner(), &form);
}

TEST(TComponent, FindComponentByNameWithoutRegardToCase)
{
    TComponent form;
    auto* qry = new TComponent(&form);
    qry->setName("QryBiZelcu");
    auto* edit = new QObject(&form);
    edit->setObjectName("DBEfec_inic");
    auto* nested = new TComponent(qry);
    nested->setName("Interno");

    EXPECT_EQ(form.findComponent("qrybizelcu"), qry);
    EXPECT_EQ(form.findComponent("DBEFEC_INIC"), edit);
    EXPECT_EQ(form.findComponent("Interno"), nullptr); // owned by qry, not by the form
    // An empty name finds nothing, even though an object that was given no name has an empty one
    // too.
    EXPECT_EQ(form.findComponent(""), nullptr);
    EXPECT_EQ(component::find(qry, "INTERNO"), nested);
    EXPECT_EQ(component::find(nullptr, "x"), nullptr);
}

TEST(TComponent, TagOnComponentsAndPlainObjects)
{
    TComponent c;
    QObject o;
    // The free functions accept a TComponent or a plain QObject. For a component they set the same
    // tag that its own tag() returns, and a null object reads as 0.
    component::setTag(&c, 7);
    component::setTag(&o, 9);
    EXPECT_EQ(c.tag(), 7);
    EXPECT_EQ(component::tag(&c), 7);
    EXPECT_EQ(component::tag(&o), 9);
    EXPECT_EQ(component::tag(nullptr), 0);
}

// A client that records which components told it they were freed.
class RecordingClient : public FreeNotificationClient {
public:
    // Kept for comparing addresses; the components are already destroyed when the tests look at
    // them.
    std::vector<TComponent*> freed;
    // Optional hook, run inside the notification after the pointer has been recorded.
    std::function<void(TComponent*)> onFreed;

protected:
    void componentFreed(TComponent* c) override
    {
        freed.push_back(c);
        // Calling an empty std::function throws std::bad_function_call, and several tests set no
        // hook.
        if (onFreed)
            onFreed(c);
    }
};

TEST(FreeNotification, EachClientIsToldOnceAndOnlyByWhatItWatches)
{
    RecordingClient client;
    auto* watched = new TComponent;
    TComponent other;
    watched->addFreeNotification(&client);
    // Registering twice must not bring a second call: freed holds watched once.
    watched->addFreeNotification(&client);
    delete watched;
    EXPECT_EQ(client.freed, std::vector<TComponent*>{watched});
    auto* unwatched = new TComponent;
    unwatched->addFreeNotification(&client);
    unwatched->removeFreeNotification(&client);
    delete unwatched;
    // The count is still 1, so the removed registration brought no call. A count also holds if the
    // second component was given the address of the first.
    EXPECT_EQ(client.freed.size(), 1u);
}

TEST(FreeNotification, AClientDestroyedFirstIsNotToldLater)
{
    auto a = std::make_unique<TComponent>();
    auto b = std::make_unique<TComponent>();
    RecordingClient stays;
    {
        RecordingClient gone;
        a->addFreeNotification(&gone);
        b->addFreeNotification(&gone);
        // Registered after gone, this client shows that taking gone off the list leaves the others
        // on it. It watches a but not b, hence one record at the end.
        a->addFreeNotification(&stays);
    }
    // A freed client still listed would be called here (AddressSanitizer reports it).
    a.reset();
    b.reset();
    EXPECT_EQ(stays.freed.size(), 1u);
}

TEST(FreeNotification, AClientDeletedByAnotherClientsNotificationIsNotTold)
{
    auto* c = new TComponent;
    RecordingClient first;
    auto* second = new RecordingClient;
    c->addFreeNotification(&first);
    c->addFreeNotification(second);
    // The hook deletes another client while c is still working through its clients, so that walk
    // has to cope with an entry vanishing. Setting second to null lets the last check prove that
    // the hook ran.
    first.onFreed = [&](TComponent*) {
        delete second;
        second = nullptr;
    };
    delete c;
    EXPECT_EQ(first.freed.size(), 1u);
    EXPECT_EQ(second, nullptr);
}

TEST(FreeNotification, AClientRegisteringWhileTheComponentIsFreedIsToldToo)
{
    auto* c = new TComponent;
    RecordingClient first;
    RecordingClient late;
    c->addFreeNotification(&first);
    // Here the list grows during the walk: a client added by the hook must still be told before
    // the component is gone.
    first.onFreed = [&](TComponent* dying) { dying->addFreeNotification(&late); };
    delete c;
    EXPECT_EQ(late.freed, std::vector<TComponent*>{c});
}

TEST(FreeNotification, ClientsAreToldBeforeOwnedComponentsAreFreed)
{
    auto* form = new TComponent;
    QPointer<TComponent> child = new TComponent(form);
    RecordingClient client;
    // Starts as false, so the test also fails if the hook is not run.
    bool childAlive = false;
    client.onFreed = [&](TComponent*) { childAlive = !child.isNull(); };
    form->addFreeNotification(&client);
    delete form;
    EXPECT_TRUE(childAlive);
    EXPECT_TRUE(child.isNull());
}

TEST(TComponentRef, ClearsWhenTheComponentIsDestroyedAndRunsItsHandler)
{
    int handled = 0;
    // The handler reaches the reference through this pointer, which can be set once ref is
    // constructed. It has to be set before the component is deleted, or the handler would go
    // through a null pointer.
    TComponentRef<TComponent>* seen = nullptr;
    TComponentRef<TComponent> ref([&] {
        ++handled;
        EXPECT_TRUE(seen->isNull()) << "already cleared when the handler runs";
    });
    seen = &ref;
    auto* c = new TComponent;
    ref = c;
    EXPECT_EQ(ref.get(), c);
    delete c;
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(handled, 1);
}

TEST(TComponentRef, FollowsOnlyTheComponentItPointsAtNow)
{
    int handled = 0;
    TComponentRef<TComponent> ref([&] { ++handled; });
    auto first = std::make_unique<TComponent>();
    TComponent second;
    ref = first.get();
    // Pointing at another component must end the watch on the first one: its destruction then
    // neither clears ref nor runs the handler.
    ref = &second;
    first.reset();
    EXPECT_EQ(ref.get(), &second);
    EXPECT_EQ(handled, 0);
    ref.reset();
    EXPECT_TRUE(ref.isNull());
}

TEST(TComponentRef, ARefDestroyedBeforeItsComponentLeavesNothingBehind)
{
    auto c = std::make_unique<TComponent>();
    int handled = 0;
    {
        TComponentRef<TComponent> ref([&] { ++handled; });
        ref = c.get();
    }
    // The reference is gone by now. Had it stayed registered, this would call into a destroyed
    // object; the handler count has to remain 0.
    c.reset();
    EXPECT_EQ(handled, 0);
}

} // namespace

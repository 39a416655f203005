#include "platform/core/TComponent.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(TComponent, OwnerFreesWhatItOwns)
{
    auto* form = new TComponent;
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
    EXPECT_EQ(form.findComponent(""), nullptr);
    EXPECT_EQ(component::find(qry, "INTERNO"), nested);
    EXPECT_EQ(component::find(nullptr, "x"), nullptr);
}

TEST(TComponent, TagOnComponentsAndPlainObjects)
{
    TComponent c;
    QObject o;
    component::setTag(&c, 7);
    component::setTag(&o, 9);
    EXPECT_EQ(c.tag(), 7);
    EXPECT_EQ(component::tag(&c), 7);
    EXPECT_EQ(component::tag(&o), 9);
    EXPECT_EQ(component::tag(nullptr), 0);
}

} // namespace

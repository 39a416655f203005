/*
 * Checks the control list that a TKLngDefi hands out and the items in it: order and bounds, what
 * an item takes from the control given to it, the text it displays for itself, and what assignment
 * copies. Items are reached through lng.controles(), so their pointers are used only while that
 * definition lives. Tests with widgets declare the form before the definition, which is therefore
 * destroyed first.
 */
#include "QtPrinters.h"
#include "platform/core/Exception.h"
#include "translation/TKLngDefi.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(TKLngGdControlList, ActiveItemsAndPositions)
{
    TKLngDefi lng;
    TKLngGdControlList& list = lng.controles();
    EXPECT_EQ(list.owner(), &lng);
    auto* a = list.add();
    auto* c = list.add();
    // Inserting at 1 pushes c from index 1 to 2, so the order becomes a, b, c.
    auto* b = list.insert(1);
    EXPECT_TRUE(a->activo());
    EXPECT_EQ(list.items(1), b);
    EXPECT_EQ(c->index(), 2);
    EXPECT_EQ(list.countActivos(), 3);
    b->setActivo(false);
    EXPECT_EQ(list.countActivos(), 2);
    // With three items, 4 lies beyond even the position after the last, while reads accept 0 to 2
    // only.
    EXPECT_THROW(list.insert(4), EListError);
    EXPECT_THROW(list.items(3), EListError);
    EXPECT_THROW(list.items(-1), EListError);
    // Removing a moves b from 1 to 0. The count is still 2 because it includes the inactive b,
    // unlike countActivos().
    list.deleteItem(0);
    EXPECT_EQ(b->index(), 0);
    EXPECT_EQ(list.count(), 2);
}

TEST(TKLngGdControlItem, ControlSetsOwnerAndLabelOnlyWhenEmpty)
{
    QWidget form;
    auto* lbl = new QLabel(&form);
    lbl->setObjectName(QStringLiteral("lblTipo"));
    TKLngDefi lng;
    auto* named = lng.controles().add();
    named->setControl(lbl);
    auto* labelled = lng.controles().add();
    // The label has to be there before setControl(), which fills in the object name only when it
    // finds none.
    labelled->setEtiqueta(QStringLiteral("TIPO"));
    labelled->setControl(lbl);
    EXPECT_EQ(named->etiqueta(), QStringLiteral("lblTipo"));
    EXPECT_EQ(named->owner(), &form);
    EXPECT_EQ(labelled->etiqueta(), QStringLiteral("TIPO"));

    // The item must notice that its control was destroyed elsewhere, or control() would return a
    // dangling pointer.
    delete lbl;
    EXPECT_EQ(named->control(), nullptr);
}

TEST(TKLngGdControlItem, DisplayName)
{
    QWidget form;
    auto* lbl = new QLabel(&form);
    lbl->setObjectName(QStringLiteral("lblTipo"));
    TKLngDefi lng;
    const struct {
        QObject* control;
        const char* etiqueta;
        const char* expected;
    } cases[] = {
        {nullptr, "", "Control 0"},
        {nullptr, "TIPO", "Control 1"},
        {lbl, "   ", "lblTipo"},
        {lbl, "TIPO", "TIPO (lblTipo)"},
    };
    // Every row adds to the same list, so the numbers in "Control 0" and "Control 1" are row
    // positions; reordering the rows changes the expected texts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto* item = lng.controles().add();
        item->setEtiqueta(QString::fromUtf8(c.etiqueta));
        item->setControl(c.control);
        EXPECT_EQ(item->displayName(), QString::fromUtf8(c.expected));
    }
}

TEST(TKLngGdControlItem, AssignCopiesTheControlOnly)
{
    QWidget form;
    auto* lbl = new QLabel(&form);
    lbl->setObjectName(QStringLiteral("lblTipo"));
    TKLngDefi lng;
    auto* source = lng.controles().add();
    source->setControl(lbl);
    // Strings and the inactive state are set on the source so that copying either would show in
    // the target.
    source->setStrings({QStringLiteral("Uno")});
    source->setActivo(false);
    auto* target = lng.controles().add();
    target->setEtiqueta(QStringLiteral("OTRA"));
    target->assign(*source);
    EXPECT_EQ(target->control(), lbl);
    EXPECT_EQ(target->etiqueta(), QStringLiteral("OTRA"));
    EXPECT_TRUE(target->strings().isEmpty());
    EXPECT_TRUE(target->activo());
}

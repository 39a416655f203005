/*
 * Checks a list widget that keeps a code beside each visible item and has to carry the codes along
 * when items are sorted or moved to another list. The tests start from the same four items in one
 * list and an empty second list. Codes are compared as whole sequences, so a code that is lost or
 * shifted to a neighbour shows up.
 */
#include "components/TKsListCodigo.h"

#include <gtest/gtest.h>

namespace {

class KsListCodigoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        available.addItemCodigo(QStringLiteral("Nombre del curso"), QStringLiteral("NOM_CURS"));
        available.addItemCodigo(QStringLiteral("Fecha de inicio"), QStringLiteral("FEC_INIC"));
        available.addItemCodigo(QStringLiteral("País"), QStringLiteral("PAI_CURS"));
        available.addItemCodigo(QStringLiteral("Horas"), QStringLiteral("INT_HORA"));
    }

    TKsListCodigo available;
    TKsListCodigo chosen;
};

TEST_F(KsListCodigoTest, CodesFollowTheirItems)
{
    EXPECT_EQ(available.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(available.codigos(), (QStringList{"NOM_CURS", "FEC_INIC", "PAI_CURS", "INT_HORA"}));
    EXPECT_EQ(available.codigoAt(2), QStringLiteral("PAI_CURS"));
    // With four items, index 4 is one past the end; a position outside the list on either side
    // gives an empty string.
    EXPECT_EQ(available.codigoAt(4), QString());
    EXPECT_EQ(available.codigoAt(-1), QString());
    EXPECT_EQ(available.indexOfCodigo(QStringLiteral("INT_HORA")), 3);
    // The code search is case-sensitive, and -1 means no match.
    EXPECT_EQ(available.indexOfCodigo(QStringLiteral("int_hora")), -1);

    // Sorting goes by the visible text, not the code: "Horas" moves from position 3 to 1 and
    // INT_HORA must move with it.
    available.sortItems();
    EXPECT_EQ(available.items(), (QStringList{"Fecha de inicio", "Horas", "Nombre del curso", "País"}));
    EXPECT_EQ(available.codigos(), (QStringList{"FEC_INIC", "INT_HORA", "NOM_CURS", "PAI_CURS"}));
}

TEST_F(KsListCodigoTest, AssignedCodesGoToTheItemsInOrder)
{
    // A shorter list blanks the codes of the remaining items instead of leaving the old ones;
    // surplus codes, such as "5" below, are dropped.
    available.setCodigos({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(available.codigos(), (QStringList{"A", "B", "", ""}));
    available.setCodigos({"1", "2", "3", "4", "5"});
    EXPECT_EQ(available.codigos(), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(KsListCodigoTest, MovingSelectedItemsTakesTheirCodes)
{
    available.item(1)->setSelected(true);
    available.item(3)->setSelected(true);
    EXPECT_EQ(available.selectedCodigos(), (QStringList{"FEC_INIC", "INT_HORA"}));

    EXPECT_EQ(available.moveSelectedTo(&chosen), 2);
    EXPECT_EQ(chosen.items(), (QStringList{"Fecha de inicio", "Horas"}));
    EXPECT_EQ(chosen.codigos(), (QStringList{"FEC_INIC", "INT_HORA"}));
    // Moved items arrive selected in the target, and the next move replaces that selection with
    // the newly arrived items.
    EXPECT_EQ(chosen.selectedCodigos(), chosen.codigos());
    EXPECT_EQ(available.codigos(), (QStringList{"NOM_CURS", "PAI_CURS"}));
    EXPECT_TRUE(available.selectedCodigos().isEmpty());

    EXPECT_EQ(available.moveAllTo(&chosen), 2);
    EXPECT_EQ(available.count(), 0);
    EXPECT_EQ(chosen.codigos(), (QStringList{"FEC_INIC", "INT_HORA", "NOM_CURS", "PAI_CURS"}));
    EXPECT_EQ(chosen.selectedCodigos(), (QStringList{"NOM_CURS", "PAI_CURS"}));

    // Moving to the same list or to null moves nothing and returns 0, even though two items are
    // selected here.
    EXPECT_EQ(chosen.moveSelectedTo(&chosen), 0);
    EXPECT_EQ(chosen.moveAllTo(nullptr), 0);
    EXPECT_EQ(chosen.count(), 4);
}

} // namespace

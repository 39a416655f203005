/*
 * Checks the sort list, whose items are texts such as "A - DESC" in order of priority. Moving an
 * item returns the index where it then stands, so a caller can keep it selected.
 */
#include "qbe/builder/QbeSortOrder.h"

#include <gtest/gtest.h>

TEST(QbeSortOrder, ItemsKeepTheirDirectionAndPriority)
{
    QbeSortOrder s;
    EXPECT_TRUE(s.add(u"Z.NOM_CURS", false));
    EXPECT_TRUE(s.add(u"Z.FEC_INIC", true));
    // The first eight characters decide whether a field is listed already.
    EXPECT_FALSE(s.add(u"Z.NOM_CURS", true));
    // Shares "Z.NOM_CU" with the first item, so it counts as listed.
    EXPECT_FALSE(s.add(u"Z.NOM_CUXX", false));
    EXPECT_EQ(s.items(), (QStringList{"Z.NOM_CURS - ASC", "Z.FEC_INIC - DESC"}));

    s.setDescending(0, true);
    EXPECT_EQ(s.items()[0], QStringLiteral("Z.NOM_CURS - DESC"));
    EXPECT_EQ(s.moveDown(0), 1);
    EXPECT_EQ(s.items(), (QStringList{"Z.FEC_INIC - DESC", "Z.NOM_CURS - DESC"}));
    EXPECT_EQ(s.moveDown(1), 1);
    EXPECT_EQ(s.moveUp(0), 0);
    EXPECT_EQ(s.moveUp(1), 0);
    s.remove(1);
    EXPECT_EQ(s.items(), (QStringList{"Z.NOM_CURS - DESC"}));
    // An index past the end is ignored.
    s.remove(5);
    EXPECT_EQ(s.count(), 1);
}

TEST(QbeSortOrder, NamesLoseOnlyTheirDirection)
{
    EXPECT_EQ(QbeSortOrder::name(u"A - ASC"), QStringLiteral("A"));
    // Only the last separator splits off the direction.
    EXPECT_EQ(QbeSortOrder::name(u"UPPER(A - B) - DESC"), QStringLiteral("UPPER(A - B)"));
    EXPECT_EQ(QbeSortOrder::name(u"A"), QStringLiteral("A"));
    EXPECT_TRUE(QbeSortOrder::isDescending(u"A - DESC"));
    EXPECT_FALSE(QbeSortOrder::isDescending(u"A - ASC"));
}

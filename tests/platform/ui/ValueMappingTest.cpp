/*
 * Checks the translation between field values and what check boxes and radio groups show, using
 * the plain value classes with no widgets. CheckBoxValues is tested in both directions: a table
 * goes from value to state, and a second test goes from state to stored value. RadioGroupValues
 * maps button positions to values and back, including positions and values that match nothing.
 */
#include "platform/core/Variant.h"
#include "platform/ui/CheckBoxValues.h"
#include "platform/ui/RadioGroupValues.h"

#include <gtest/gtest.h>

namespace {

struct CheckCase {
    // A list of accepted texts separated by semicolons; the first one is also the text written
    // back.
    const char* checked;
    const char* unchecked;
    QVariant value;
    bool booleanField;
    Qt::CheckState state;
};

class CheckBoxStates : public ::testing::TestWithParam<CheckCase> {};

} // namespace

TEST_P(CheckBoxStates, ShowsTheFieldValue)
{
    const CheckCase& c = GetParam();
    CheckBoxValues v(c.checked, c.unchecked);
    EXPECT_EQ(v.stateOf(c.value, c.booleanField), c.state) << c.value.toString().toStdString();
}

// Texts match without regard to case or outer blanks: "s" is checked and " N " unchecked. The
// number 0 matches through its text "0". A boolean decides by itself, even when the lists hold S
// and N. What matches neither list, empty and null included, shows as partially checked.
INSTANTIATE_TEST_SUITE_P(Table, CheckBoxStates,
    ::testing::Values(CheckCase{"S", "N", QVariant("S"), false, Qt::Checked},
        CheckCase{"S", "N", QVariant("N"), false, Qt::Unchecked},
        CheckCase{"S", "N", QVariant("s"), false, Qt::Checked},
        CheckCase{"S", "N", QVariant(" N "), false, Qt::Unchecked},
        CheckCase{"S", "N", QVariant("X"), false, Qt::PartiallyChecked},
        CheckCase{"S", "N", QVariant(""), false, Qt::PartiallyChecked},
        CheckCase{"S", "N", var::null(), false, Qt::PartiallyChecked},
        CheckCase{"S", "N", QVariant(), false, Qt::PartiallyChecked},
        CheckCase{"S;Y;1", "N;0", QVariant("y"), false, Qt::Checked},
        CheckCase{"S;Y;1", "N;0", QVariant(0), false, Qt::Unchecked},
        CheckCase{"S", "N", QVariant(true), true, Qt::Checked},
        CheckCase{"S", "N", QVariant(false), false, Qt::Unchecked},
        CheckCase{"True", "False", QVariant("true"), false, Qt::Checked}));

TEST(CheckBoxValues, WritesTheFirstTextOfEachList)
{
    CheckBoxValues v("S;Y", "N;0");
    EXPECT_EQ(v.valueFor(Qt::Checked), QVariant("S"));
    EXPECT_EQ(v.valueFor(Qt::Unchecked), QVariant("N"));
    // The undecided state is written as null, which the table above reads back as partially
    // checked.
    EXPECT_TRUE(var::isNull(v.valueFor(Qt::PartiallyChecked)));
    EXPECT_EQ(v.valueFor(Qt::Checked, true), QVariant(true));
    EXPECT_EQ(v.valueFor(Qt::Unchecked, true), QVariant(false));
}

TEST(RadioGroupValues, ValuesStandForButtonsCaptionsFillTheRest)
{
    // Three captions but two values: button 2 has no value of its own and uses its caption,
    // Relacionada.
    RadioGroupValues v({"General", "Especifica", "Relacionada"}, {"G", "E"});
    EXPECT_EQ(v.valueAt(0), "G");
    EXPECT_EQ(v.valueAt(1), "E");
    EXPECT_EQ(v.valueAt(2), "Relacionada");
    EXPECT_EQ(v.valueAt(3), "");
    EXPECT_EQ(v.valueAt(-1), "");

    // Unlike the check box texts, these match by exact case, so "g" finds nothing. "General" finds
    // nothing either, because button 0 stands for "G" and its caption no longer counts.
    const struct {
        const char* value;
        int index;
    } cases[] = {{"G", 0}, {"E", 1}, {"Relacionada", 2}, {"g", -1}, {"R", -1}, {"", -1}, {"General", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(v.indexOf(c.value), c.index) << c.value;
}

TEST(RadioGroupValues, DuplicateValueSelectsTheFirstButton)
{
    RadioGroupValues v({"A", "B", "C"}, {"X", "Y", "X"});
    EXPECT_EQ(v.indexOf("X"), 0);
}

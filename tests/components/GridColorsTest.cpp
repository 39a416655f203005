// Colours as the suite stores them.
#include "components/GridColors.h"

#include <gtest/gtest.h>

// Converts colours between number, text and Qt form, and checks that the text form can be read
// back to the same number. Plain colours hold blue, green and red from the high byte to the low
// one; system colours carry FF in the top byte and are looked up in a palette.
TEST(GridColors, TextsOfColours)
{
    // A known colour is written by name and others as eight hex digits; 0xFF0000FF matches no
    // name, so it stays a number despite its top byte.
    struct Case {
        TColor color;
        const char* text;
    } cases[] = {
        {0x000000, "clBlack"},       {0xFFFFFF, "clWhite"},      {0xFF0000, "clBlue"},
        {0x0000FF, "clRed"},         {0x808080, "clGray"},       {0xC0C0C0, "clSilver"},
        {0xFF000018, "clInfoBk"},    {0xFF00000D, "clHighlight"}, {0xFF000000, "clScrollBar"},
        {0xFBFBFB, "$00FBFBFB"},     {0xFF8000, "$00FF8000"},    {0x00E9E9E9, "$00E9E9E9"},
        {0xFF0000FF, "$FF0000FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GridColors::toString(c.color), QString::fromLatin1(c.text));
        EXPECT_EQ(GridColors::fromString(QString::fromLatin1(c.text)), c.color);
    }
}

TEST(GridColors, ReadsTheOtherSpellings)
{
    // Names ignore case and outer blanks. Decimals may be negative: -16777192 as 32 unsigned bits
    // is 0xFF000018.
    struct Case {
        const char* text;
        // An empty optional marks unreadable text, which 0 could not do because it is black.
        std::optional<TColor> color;
    } cases[] = {
        {"clinfobk", 0xFF000018},  {" clWhite ", 0xFFFFFF}, {"clDkGray", 0x808080}, {"$ff8000", 0xFF8000},
        {"0x00FBFBFB", 0xFBFBFB},  {"16711680", 0xFF0000},  {"-16777192", 0xFF000018},
        {"", std::nullopt},        {"clPink", std::nullopt}, {"$zz", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GridColors::fromString(QString::fromLatin1(c.text)), c.color);
    }
}

TEST(GridColors, PlainColoursAreBlueGreenRed)
{
    EXPECT_EQ(GridColors::toQColor(0x0000FF), QColor(255, 0, 0));
    // FF is blue, 80 green and 00 red, the reverse of QColor's argument order.
    EXPECT_EQ(GridColors::toQColor(0xFF8000), QColor(0, 0x80, 0xFF));
    EXPECT_EQ(GridColors::fromQColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
    QPalette pal;
    pal.setColor(QPalette::ToolTipBase, QColor(1, 2, 3));
    pal.setColor(QPalette::Highlight, QColor(4, 5, 6));
    EXPECT_EQ(GridColors::toQColor(GridColors::clInfoBk, pal), QColor(1, 2, 3));
    EXPECT_EQ(GridColors::toQColor(GridColors::clHighlight, pal), QColor(4, 5, 6));
    EXPECT_EQ(GridColors::toQColor(GridColors::clInactiveCaption, pal), QColor(0xBF, 0xCD, 0xDB));
}

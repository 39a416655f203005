// The encoding of web link parameters and the texts a link is made of.
#include "components/GridLink.h"
#include "components/GridLinkCodec.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"

#include <gtest/gtest.h>

namespace {

// Checks the digit encoding of link parameters first and then the link texts built on it.
// digitsOf() computes the expected digits on its own, character code plus offset padded to three
// places, so the encoder is not compared with itself. The later tests follow a link from the
// field's condition, through the parameter text, to the finished address, which is decoded,
// extended and encoded again.
QString digitsOf(QStringView text)
{
    QString out;
    for (QChar c : text)
        out += QString::number(c.unicode() + GridLinkCodec::kOffset).rightJustified(3, u'0');
    return out;
}

} // namespace

TEST(GridLinkCodec, ReordersThenShiftsEachCharacterIntoThreeDigits)
{
    // The characters at even positions come first in order, then those at odd positions backwards:
    // "123456" gives 2, 4, 6, then 5, 3, 1.
    struct Case {
        const char* text;
        const char* reordered;
    } cases[] = {
        {"", ""}, {"A", "A"}, {"AB", "BA"}, {"ABC", "BCA"}, {"ABCD", "BDCA"}, {"ABCDE", "BDECA"}, {"123456", "246531"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GridLinkCodec::scramble(QString::fromLatin1(c.text)), QString::fromLatin1(c.reordered));
        EXPECT_EQ(GridLinkCodec::encode(QString::fromLatin1(c.text)), digitsOf(QString::fromLatin1(c.reordered)));
    }
}

TEST(GridLinkCodec, DecodingUndoesEncoding)
{
    // Holds odd and even lengths, accented letters and a tilde, which turns into digits and so
    // does not end the text.
    const QString texts[] = {
        QString(),
        QStringLiteral("x"),
        QStringLiteral("KBIZELCU&ana&01&F&\"AND UPPER(NOM_CURS) = UPPER (ALGEBRA)\""),
        QStringLiteral("Año & educación: ÑANDÚ"),
        QStringLiteral("odd"),
        QStringLiteral("even"),
        QStringLiteral("~ inside"),
    };
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        const QString encoded = GridLinkCodec::encode(t);
        EXPECT_EQ(encoded.size(), t.size() * 3);
        EXPECT_EQ(GridLinkCodec::decode(encoded), t);
    }
}

TEST(GridLinkCodec, DecodingStopsAtTheFirstTildeAndIgnoresBrokenGroups)
{
    const QString ab = GridLinkCodec::encode(QStringLiteral("AB"));
    // A bare tilde can only be an end mark, because encoded text consists of digits; what follows
    // it is ignored.
    EXPECT_EQ(GridLinkCodec::decode(ab + QStringLiteral("~") + GridLinkCodec::encode(QStringLiteral("CD"))), "AB");
    EXPECT_EQ(GridLinkCodec::decode(ab + QStringLiteral("12")), "AB") << "an incomplete group at the end";
    EXPECT_EQ(GridLinkCodec::decode(QStringLiteral("~") + ab), QString());
}

TEST(GridLinkCodec, CharactersBeyondThreeDigitsTravelAsQuestionMarks)
{
    // The euro sign has code 8364, which does not fit three digits, so it is replaced and cannot
    // be recovered.
    const QString text = QStringLiteral("a€b");
    EXPECT_EQ(GridLinkCodec::decode(GridLinkCodec::encode(text)), QStringLiteral("a?b"));
    // The highest code that still fits must survive unchanged.
    const QString highest(QChar(char16_t(GridLinkCodec::kMaxCode)));
    EXPECT_EQ(GridLinkCodec::decode(GridLinkCodec::encode(highest)), highest);
}

TEST(GridLink, ConditionFollowsTheFieldKind)
{
    TClientDataSet ds;
    ds.fieldDefs() = FieldDefs{
        FieldDef{"NOM_CURS", FieldType::String, 20},
        FieldDef{"NUM_HORA", FieldType::Integer, 0},
        FieldDef{"COD_TIPO", FieldType::FixedChar, 2},
    };
    ds.createDataSet();
    ds.append();
    ds.fieldByName("NOM_CURS")->setValue(QStringLiteral("Álgebra"));
    ds.fieldByName("NUM_HORA")->setValue(40);
    ds.post();
    // A second record with nothing filled in, used for the null cases.
    ds.append();
    ds.post();

    ds.first();
    // Text is compared in upper case on both sides, while a number is compared directly.
    EXPECT_EQ(GridLink::condition(ds.fieldByName("NOM_CURS")), QStringLiteral("AND UPPER(NOM_CURS) = UPPER (Álgebra)"));
    EXPECT_EQ(GridLink::condition(ds.fieldByName("NUM_HORA")), QStringLiteral("AND NUM_HORA=40"));
    EXPECT_EQ(GridLink::condition(ds.fieldByName("COD_TIPO")), QString()) << "empty value";
    ds.next();
    EXPECT_EQ(GridLink::condition(ds.fieldByName("NOM_CURS")), QString());
    EXPECT_EQ(GridLink::condition(ds.fieldByName("NUM_HORA")), QString());
    EXPECT_EQ(GridLink::condition(nullptr), QString());
}

TEST(GridLink, WebTargetsContainHttpInAnyCase)
{
    EXPECT_TRUE(GridLink::isWebTarget("http://srv/a.aspx"));
    EXPECT_TRUE(GridLink::isWebTarget("HTTPS://srv"));
    // The match may stand anywhere in the text, even inside a file name.
    EXPECT_TRUE(GridLink::isWebTarget("c:\\prog\\xHtTpy.exe"));
    EXPECT_FALSE(GridLink::isWebTarget("c:\\Tarvel\\KBiPers.exe"));
    EXPECT_FALSE(GridLink::isWebTarget(""));
}

TEST(GridLink, ParametersTakeTheCompanyAndTheCondition)
{
    // The leading digits of the third parameter are replaced wherever they recur in it, so "01x01"
    // becomes "7x7". The condition follows in quotes after an ampersand, or after a blank once the
    // text already has six ampersands.
    struct Case {
        const char* name;
        const char* decoded;
        const char* expected;
    } cases[] = {
        {"company replaces the leading digits everywhere in the third parameter", "P&U&01x01&F",
         "P&U&7x7&F&\"C\""},
        {"third parameter without leading digits", "P&U&x01&F", "P&U&x01&F&\"C\""},
        {"fewer than three parameters", "01&02", "01&02&\"C\""},
        {"empty text", "", "&\"C\""},
        {"five ampersands still take one more", "a&b&1&d&e&f", "a&b&7&d&e&f&\"C\""},
        {"six ampersands take a blank", "a&b&1&d&e&f&g", "a&b&7&d&e&f&g \"C\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GridLink::webParameters(QString::fromLatin1(c.decoded), "7", "C"), QString::fromLatin1(c.expected));
    }
}

TEST(GridLink, AddressKeepsTheTargetUpToTheKey)
{
    // The encoded part starts after "K=" and ends at the tilde, so the tail is dropped and "2"
    // becomes company "5".
    const QString target = QStringLiteral("http://srv/p.aspx?X=1&K=") + GridLinkCodec::encode("a&b&2") + "~tail";
    const QString address = GridLink::webAddress(target, "5", "AND NUM_HORA=4");
    EXPECT_EQ(address, QStringLiteral("http://srv/p.aspx?X=1&K=") + GridLinkCodec::encode("a&b&5&\"AND NUM_HORA=4\""));
    // A target without a key comes back unchanged, with no condition added.
    EXPECT_EQ(GridLink::webAddress("http://srv/p.aspx", "5", "c"), QStringLiteral("http://srv/p.aspx"));
}

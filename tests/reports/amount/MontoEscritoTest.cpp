/*
 * Checks the Spanish wording that EscribirMonto gives an amount of money: the number groups and
 * their joints, the cents, the sign, the refused values and the words taken from a settings file.
 * Tests hand pairs of amount and text to expectAll, which compares whole strings, so double blanks
 * and the closing asterisks count. A test that needs other words calls writeSettings first, and
 * the next conversion must already use them.
 */
#include "reports/amount/MontoEscrito.h"

#include "platform/core/Exception.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

namespace {

struct Case {
    long double amount;
    const char* text;
};

// Each amount is written with a fresh settings folder that holds no settings file.
class MontoEscritoTest : public ::testing::Test {
protected:
    void SetUp() override { m_home.useAsTarvelHome(); }

    // Replaces the whole settings file, since opening for writing truncates it. The file closes
    // when f goes out of scope, so the content is on disk before the next conversion. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void writeSettings(const QByteArray& content)
    {
        ASSERT_TRUE(QDir().mkpath(m_home.file(QStringLiteral("Version"))));
        QFile f(m_home.file(QStringLiteral("Version/TEXTOS.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Uses EXPECT, so one wrong text does not hide the others. The trace shows the amount narrowed
    // to double, which may differ in its last digits from the long double that was converted.
    static void expectAll(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << static_cast<double>(c.amount));
            EXPECT_EQ(MontoEscrito::EscribirMonto(c.amount).toStdString(), c.text);
        }
    }

    TempDir m_home;
};

// The joints to keep: 100 alone is CIEN but 101 is CIENTO with two blanks; DE stands before PESOS
// only when nothing follows the millions, so 1000000 has it and 1000001 does not. Amounts are read
// in groups of six digits: 1234567890123 splits into 1 billon, 234567 millones and 890123. Zero
// ends without the asterisks.
TEST_F(MontoEscritoTest, WritesTheAmountsOfTheTableWithTheDefaultWords)
{
    expectAll({
        {0, "CERO PESOS MCTE"},
        {21, "VEINTIUN PESOS  MCTE *****"},
        {100, "CIEN PESOS  MCTE *****"},
        {101, "CIENTO  UN PESOS  MCTE *****"},
        {1000, "UN MIL PESOS  MCTE *****"},
        {101000, "CIENTO  UN MIL PESOS  MCTE *****"},
        {1234.56L, "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA Y SEIS CENTAVOS  MCTE *****"},
        {-45, "MENOS CUARENTA Y CINCO PESOS  MCTE *****"},
        {1000000, "UN MILLON DE PESOS  MCTE *****"},
        {1000001, "UN MILLON UN PESOS  MCTE *****"},
        {2500000, "DOS MILLONES QUINIENTOS MIL PESOS  MCTE *****"},
        {21000000, "VEINTIUN MILLONES DE PESOS  MCTE *****"},
        {1000000000, "UN MIL MILLONES DE PESOS  MCTE *****"},
        {12345678901.0L, "DOCE MIL TRESCIENTOS CUARENTA Y CINCO MILLONES SEISCIENTOS SETENTA Y OCHO MIL NOVECIENTOS UN "
                         "PESOS  MCTE *****"},
        {10010000000.0L, "DIEZ MIL DIEZ MILLONES DE PESOS  MCTE *****"},
        {1000000000000.0L, "UN BILLON DE PESOS  MCTE *****"},
        {1234567890123.0L, "UN BILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE MILLONES OCHOCIENTOS "
                           "NOVENTA MIL CIENTO  VEINTITRES PESOS  MCTE *****"},
    });
}

// Minus zero reads as plain zero, without MENOS. The last amount, fifteen nines, is the largest
// whole one that has words; one more is refused in RefusesWhatHasNoWords.
TEST_F(MontoEscritoTest, WritesEveryWordOfTheGroupsAndTheirJoints)
{
    expectAll({
        {-0.0L, "CERO PESOS MCTE"},
        {100000, "CIEN MIL PESOS  MCTE *****"},
        {100000000, "CIEN MILLONES DE PESOS  MCTE *****"},
        {115, "CIENTO  QUINCE PESOS  MCTE *****"},
        {10, "DIEZ PESOS  MCTE *****"},
        {11, "ONCE PESOS  MCTE *****"},
        {16, "DIECISEIS PESOS  MCTE *****"},
        {19, "DIECINUEVE PESOS  MCTE *****"},
        {20, "VEINTE PESOS  MCTE *****"},
        {29, "VEINTINUEVE PESOS  MCTE *****"},
        {30, "TREINTA PESOS  MCTE *****"},
        {31, "TREINTA Y UN PESOS  MCTE *****"},
        {99, "NOVENTA Y NUEVE PESOS  MCTE *****"},
        {555, "QUINIENTOS CINCUENTA Y CINCO PESOS  MCTE *****"},
        {987, "NOVECIENTOS OCHENTA Y SIETE PESOS  MCTE *****"},
        {2000000, "DOS MILLONES DE PESOS  MCTE *****"},
        {2000001, "DOS MILLONES UN PESOS  MCTE *****"},
        {1001000, "UN MILLON UN MIL PESOS  MCTE *****"},
        {1000000001, "UN MIL MILLONES UN PESOS  MCTE *****"},
        {1001000000, "UN MIL UN MILLONES DE PESOS  MCTE *****"},
        {2000000000000.0L, "DOS BILLONES DE PESOS  MCTE *****"},
        {1000000000001.0L, "UN BILLON UN PESOS  MCTE *****"},
        {999999999999999.0L, "NOVECIENTOS NOVENTA Y NUEVE BILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS "
                             "NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE "
                             "PESOS  MCTE *****"},
    });
}

// Ties go to the even cent: 2.125 is 212.5 cents and gives 12, 2.375 is 237.5 and gives 38. The
// pesos are taken before rounding, so 2.999 stays at two pesos with CIEN CENTAVOS.
TEST_F(MontoEscritoTest, RoundsTheCentsHalfToEvenWithoutCarryingThem)
{
    expectAll({
        {2.125L, "DOS PESOS CON DOCE CENTAVOS  MCTE *****"},
        {2.375L, "DOS PESOS CON TREINTA Y OCHO CENTAVOS  MCTE *****"},
        {2.999L, "DOS PESOS CON CIEN CENTAVOS  MCTE *****"},
        {5.21L, "CINCO PESOS CON VEINTIUN CENTAVOS  MCTE *****"},
        // Amounts that arrive as double (a report field) are rounded the same way.
        {static_cast<long double>(5.21), "CINCO PESOS CON VEINTIUN CENTAVOS  MCTE *****"},
        {static_cast<long double>(1234.56), "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA Y SEIS CENTAVOS  "
                                            "MCTE *****"},
        {-3.01L, "MENOS TRES PESOS CON UN CENTAVOS  MCTE *****"},
    });
}

// The singular PESO follows a whole part of one, with or without cents; a whole part of zero takes
// the plural. 0.004 rounds to no cents and so reads as zero, and its negative drops MENOS, while
// -0.5 keeps it.
TEST_F(MontoEscritoTest, WritesOneAndAmountsBelowOneAsChosen)
{
    expectAll({
        {1, "UN PESO  MCTE *****"},
        {1.5L, "UN PESO CON CINCUENTA CENTAVOS  MCTE *****"},
        {0.5L, "CERO PESOS CON CINCUENTA CENTAVOS  MCTE *****"},
        {-0.5L, "MENOS CERO PESOS CON CINCUENTA CENTAVOS  MCTE *****"},
        {0.004L, "CERO PESOS MCTE"},
        {-0.004L, "CERO PESOS MCTE"},
    });
}

// 1e15 is the first amount with sixteen digits. Infinities share its message, while NaN has its
// own.
TEST_F(MontoEscritoTest, RefusesWhatHasNoWords)
{
    for (const long double amount : {1e15L, -1e15L, 1e18L, std::numeric_limits<long double>::infinity(),
                                     -std::numeric_limits<long double>::infinity()}) {
        SCOPED_TRACE(static_cast<double>(amount));
        try {
            MontoEscrito::EscribirMonto(amount);
            // ADD_FAILURE does not return, so the remaining amounts are still tried.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("quince dígitos"))) << e.what();
        }
    }
    try {
        MontoEscrito::EscribirMonto(std::numeric_limits<long double>::quiet_NaN());
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no es un número"))) << e.what();
    }
}

TEST_F(MontoEscritoTest, WritesTheCentsInTheConfiguredFormat)
{
    // The digits replace the U without padding: five cents give 5/100, not 05/100. An amount
    // without cents, such as 3, ignores the format.
    writeSettings("[MONTO0]\nformato_centavo=U/100\n");
    expectAll({{1234.05L, "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON 5/100 CENTAVOS  MCTE *****"},
               {3, "TRES PESOS  MCTE *****"}});
    // Without an upper-case U the digits stand directly before the word for cents, with no blank
    // between them.
    writeSettings("[MONTO0]\nformato_centavo=centavos\n");
    expectAll({{1234.05L, "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON 5CENTAVOS  MCTE *****"}});
    // Only the first upper-case U takes the digits; "$U" is matched with its case.
    writeSettings("[MONTO0]\nformato_centavo=U de 100 U\n");
    expectAll({{7.3L, "SIETE PESOS CON 30 de 100 U CENTAVOS  MCTE *****"}});
    writeSettings("[MONTO0]\nformato_centavo=$u\n");
    expectAll({{7.3L, "SIETE PESOS CON 30CENTAVOS  MCTE *****"}});
}

TEST_F(MontoEscritoTest, UsesTheConfiguredWordsAsWrittenAndReadsThemAtEveryCall)
{
    // Section and key names match in any case. A terminal that is present but empty replaces MCTE
    // with nothing, while the blanks around it stay.
    writeSettings("[monto0]\nUNIDADES=DOLARES\nterminal=\n");
    expectAll({{21, "VEINTIUN DOLARES   *****"}, {0, "CERO DOLARES "}});
    // The second file takes effect with no reset between the calls. Here unidad serves the whole
    // part 1 and unidades the others.
    writeSettings("[MONTO0]\nunidades=Euros\nCentavos=céntimos\nterminal=exactos\nunidad=Euro\n");
    expectAll({{1.01L, "UN Euro CON UN céntimos  exactos *****"}, {2, "DOS Euros  exactos *****"}});
}

TEST_F(MontoEscritoTest, ASectionOtherThanMontoZeroGivesTheDefaults)
{
    // The name must be MONTO0 in full, so neither the unit nor the empty terminal given here is
    // used.
    writeSettings("[MONTO]\nunidades=DOLARES\nterminal=\n[GRILLA]\nColorFoco=clRed\n");
    expectAll({{21, "VEINTIUN PESOS  MCTE *****"}});
}

} // namespace

/*
 * Spells an amount in Spanish words. EscribirMonto() checks the range and splits the amount into
 * an integer part and cents, numberWords() cuts the integer into groups of three digits, and
 * appendGroup() words each group. Number words bring their own trailing blank, so the next word is
 * appended directly. The overload without words reads the settings file and passes the result on;
 * the rest depends on its arguments alone.
 */
#include "reports/amount/MontoEscrito.h"

#include "platform/core/Exception.h"
#include "platform/core/TIniFile.h"

#include <cmath>

namespace MontoEscrito {

namespace {

// Indexed by the digit itself, which is why entry 0 is a filler; kOnceADiecinueve starts at 11
// instead.
const char* const kUnidad[] = {"", "UN", "DOS", "TRES", "CUATRO", "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE"};
const char* const kDecena[] = {"", "DIEZ", "VEINTE", "TREINTA", "CUARENTA", "CINCUENTA",
                               "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
const char* const kCentena[] = {"", "CIEN", "DOSCIENTOS", "TRESCIENTOS", "CUATROCIENTOS", "QUINIENTOS",
                                "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};
const char* const kOnceADiecinueve[] = {"ONCE", "DOCE", "TRECE", "CATORCE", "QUINCE",
                                        "DIECISEIS", "DIECISIETE", "DIECIOCHO", "DIECINUEVE"};

// The words of one group of three digits (1 .. 999), each followed by one blank.
void appendGroup(QString& out, unsigned g)
{
    const unsigned hundreds = g / 100;
    const unsigned rest = g % 100;
    // Exactly 100 is CIEN. With more behind it the word is CIENTO with two blanks, so 101 gives
    // "CIENTO  UN ".
    if (hundreds == 1)
        out += rest == 0 ? QStringLiteral("CIEN ") : QStringLiteral("CIENTO  ");
    else if (hundreds > 1)
        out += QLatin1String(kCentena[hundreds]) + QLatin1Char(' ');
    if (rest == 0)
        return;
    // Numbers up to 29 are single words and later ones join with Y: 25 is "VEINTICINCO", 35 is
    // "TREINTA Y CINCO".
    const unsigned tens = rest / 10;
    const unsigned units = rest % 10;
    if (rest < 10)
        out += QLatin1String(kUnidad[rest]);
    else if (rest == 10)
        out += QLatin1String(kDecena[1]);
    else if (rest < 20)
        out += QLatin1String(kOnceADiecinueve[rest - 11]);
    else if (rest == 20)
        out += QLatin1String(kDecena[2]);
    else if (rest < 30)
        out += QStringLiteral("VEINTI") + QLatin1String(kUnidad[units]);
    else if (units == 0)
        out += QLatin1String(kDecena[tens]);
    else
        out += QLatin1String(kDecena[tens]) + QStringLiteral(" Y ") + QLatin1String(kUnidad[units]);
    out += QLatin1Char(' ');
}

// x rounded to the nearest whole number, halves to the even neighbour, whatever rounding
// mode the floating-point unit is in.
long double roundHalfEven(long double x)
{
    const long double down = std::floor(x);
    const long double diff = x - down;
    if (diff > 0.5L)
        return down + 1;
    if (diff < 0.5L)
        return down;
    // Exactly half: 2.5 goes to 2 and 3.5 to 4.
    return std::fmod(down, 2.0L) == 0 ? down : down + 1;
}

} // namespace

Words Words::fromSettings()
{
    const TIniFile ini(QStringLiteral("c:\\Tarvel\\Version\\textos.ini"));
    const QString section = QStringLiteral("MONTO0");
    Words w;
    w.unidades = ini.readString(section, QStringLiteral("unidades"), w.unidades);
    w.centavos = ini.readString(section, QStringLiteral("Centavos"), w.centavos);
    w.terminal = ini.readString(section, QStringLiteral("terminal"), w.terminal);
    w.formatoCentavo = ini.readString(section, QStringLiteral("formato_centavo"), w.formatoCentavo);
    w.unidad = ini.readString(section, QStringLiteral("unidad"), w.unidad);
    return w;
}

QString numberWords(unsigned long long n)
{
    // Group 0 holds the lowest three digits: 1234567 gives 567, 234 and 1 for indexes 0, 1 and 2.
    const auto group = [n](int index) {
        unsigned long long v = n;
        for (int i = 0; i < index; ++i)
            v /= 1000;
        return static_cast<unsigned>(v % 1000);
    };
    // Five groups cover the fifteen digits of kMaximo; digits above them are not looked at, so
    // callers must keep n within it.
    const unsigned u = group(0), t = group(1), m = group(2), tm = group(3), b = group(4);
    QString out;
    if (b > 0) {
        appendGroup(out, b);
        out += b == 1 ? QStringLiteral("BILLON ") : QStringLiteral("BILLONES ");
    }
    // Millions span two groups, because a thousand million has no word of its own here: 2000000000
    // is "DOS MIL MILLONES DE ". The singular needs a lone 1 in the lower group, so 1001 million
    // still ends in MILLONES.
    if (tm != 0 || m != 0) {
        if (tm > 0) {
            appendGroup(out, tm);
            out += QStringLiteral("MIL ");
        }
        if (m > 0)
            appendGroup(out, m);
        out += (tm == 0 && m == 1) ? QStringLiteral("MILLON ") : QStringLiteral("MILLONES ");
    }
    if (t > 0) {
        appendGroup(out, t);
        out += QStringLiteral("MIL ");
    }
    if (u > 0)
        appendGroup(out, u);
    // Whole millions take DE before the currency word, as in "DOS MILLONES DE PESOS"; 2000001 does
    // not.
    if (n >= 1'000'000ULL && t == 0 && u == 0)
        out += QStringLiteral("DE ");
    return out;
}

QString EscribirMonto(long double amount)
{
    return EscribirMonto(amount, Words::fromSettings());
}

QString EscribirMonto(long double amount, const Words& words)
{
    // NaN compares false with everything and would slip through the range check below, so it is
    // tested first.
    if (std::isnan(amount))
        throw EConvertError(QStringLiteral("El valor a escribir en letras no es un número."));
    const QString zero = QStringLiteral("CERO ") + words.unidades + QLatin1Char(' ') + words.terminal;
    if (amount == 0)
        return zero;
    const long double absolute = std::fabs(amount);
    // Comparing with kMaximo + 1 lets a fraction on top of the largest integer part through. The
    // check must come before the cast to an integer type, which could not hold much larger values.
    if (std::isinf(amount) || absolute >= static_cast<long double>(kMaximo) + 1)
        throw EConvertError(QStringLiteral("El monto %1 no se puede escribir en letras: su parte entera tiene más de "
                                           "quince dígitos.")
                                .arg(static_cast<double>(amount), 0, 'f', 0));

    const auto integer = static_cast<unsigned long long>(std::trunc(absolute));
    const auto cents = static_cast<unsigned>(roundHalfEven((absolute - static_cast<long double>(integer)) * 100));
    // Reached by amounts such as -0.004, which therefore get no MENOS.
    if (integer == 0 && cents == 0)
        return zero;

    QString centsText;
    if (cents > 0) {
        const QString digits = QString::number(cents);
        // "$U" spells the cents in words. Otherwise the first capital U is replaced by the digits,
        // so "U/100" with 56 cents gives "CON 56/100 CENTAVOS ".
        if (words.formatoCentavo == QLatin1String("$U")) {
            centsText = QStringLiteral("CON ") + numberWords(cents) + words.centavos + QLatin1Char(' ');
        } else if (const qsizetype at = words.formatoCentavo.indexOf(QLatin1Char('U')); at >= 0) {
            QString formatted = words.formatoCentavo;
            formatted.replace(at, 1, digits);
            centsText = QStringLiteral("CON ") + formatted + QLatin1Char(' ') + words.centavos + QLatin1Char(' ');
        } else {
            centsText = QStringLiteral("CON ") + digits + words.centavos + QLatin1Char(' ');
        }
    }

    QString out;
    if (amount < 0)
        out += QStringLiteral("MENOS ");
    // numberWords(0) is empty, hence the explicit CERO.
    out += integer == 0 ? QStringLiteral("CERO ") : numberWords(integer);
    out += integer == 1 ? words.unidad : words.unidades;
    // Two blanks precede the closing word with or without cents, since centsText is either empty
    // or ends in a blank of its own.
    out += QLatin1Char(' ') + centsText + QLatin1Char(' ') + words.terminal + QStringLiteral(" *****");
    return out;
}

} // namespace MontoEscrito

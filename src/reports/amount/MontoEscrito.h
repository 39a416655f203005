#pragma once
// An amount of money in upper-case Spanish words, as printed on cheques and receipts:
// number words, currency word, cents, a closing word and a row of asterisks.
//
//     MontoEscrito::EscribirMonto(1234.56L)
//       == "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA Y SEIS CENTAVOS  MCTE *****"
//
// The currency words come from the workstation settings file "c:\Tarvel\Version\textos.ini",
// section "MONTO0" (keys "unidades", "Centavos", "terminal", "formato_centavo", "unidad"),
// read afresh at every call; a missing file, section or key gives the default word.
#include <QString>

namespace MontoEscrito {

struct Words {
    QString unidades = QStringLiteral("PESOS");
    QString centavos = QStringLiteral("CENTAVOS");
    QString terminal = QStringLiteral("MCTE");
    QString formatoCentavo = QStringLiteral("$U");
    QString unidad = QStringLiteral("PESO");

    // The words of the workstation settings file, defaults where it says nothing.
    static Words fromSettings();
};

// The largest integer part that has words (fifteen digits).
inline constexpr unsigned long long kMaximo = 999'999'999'999'999ULL;

// The amount in words with the words of the settings file. Zero (of either sign) gives
// "CERO PESOS MCTE". The cents are the fraction times 100 rounded half to even, so 2.999
// gives "CON CIEN CENTAVOS" without carrying into the integer part. An integer part of
// exactly one takes the singular word ("UN PESO"); an amount below one writes "CERO"
// before the currency word, and one whose cents round to nothing is written as zero.
// Throws EConvertError for NaN, infinities and integer parts of sixteen digits or more.
QString EscribirMonto(long double amount);
QString EscribirMonto(long double amount, const Words& words);

// The number words of 1 .. kMaximo, every word followed by one blank ("CIENTO  UN MIL ").
QString numberWords(unsigned long long n);

} // namespace MontoEscrito

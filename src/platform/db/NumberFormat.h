#pragma once
// Numbers as text in the session's formats, with the classic format patterns of numeric
// fields' display and edit formats:
//   "0"  a digit, always shown          "#"  a digit, shown when significant
//   "."  the decimal separator           ","  thousands grouping (anywhere in the integer part)
//   "'text'" or "\"text\""  literal text  ";"  separates the positive;negative;zero sections
// Other characters are copied as they are.
//
//     NumberFormat::format("#,##0.00", 1234.5, fs);   // "1,234.50" with '.' and ','
//     NumberFormat::format("0.0;(0.0)", -2, fs);      // "(2.0)"
#include "platform/db/FormatSettings.h"

#include <QString>

class NumberFormat {
public:
    static QString format(const QString& pattern, double value, const FormatSettings& fs);
    // Shortest text that reads back as the same value at the given significant digits,
    // with the session's decimal separator and no grouping ("1.5", "1E20").
    static QString general(double value, const FormatSettings& fs, int precision = 15);
    // Fixed decimals with thousands grouping and the currency string in front.
    static QString currency(double value, const FormatSettings& fs);
    // Reads a number written with the session's decimal separator (or '.' where '.' is not
    // the thousands separator), an optional sign and exponent, and thousands separators in
    // their places ("24.678.060,5" with ',' and '.'; "1.23,4" is refused). False when the
    // text is not a number.
    static bool parse(const QString& text, const FormatSettings& fs, double* out);
};

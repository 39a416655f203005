#pragma once
// How the spreadsheet export shows each column: column letters, number formats and date
// formats, and which fields are identity columns.
//
// Number formats come in two notations. numberFormat() gives the suite's text, written
// with the session's separators ("$ #.##0,00" where ',' is the decimal separator); it is
// what values written as text are formatted with. workbookNumberFormat() gives the same
// format in the workbook's own notation, where '.' is always the decimal point and ',' the
// grouping: the program that opens the file shows it with its own separators.
#include "platform/db/FieldType.h"
#include "platform/db/FormatSettings.h"

#include <QString>

class TField;

namespace ExportFormats {

// 1 → "A", 26 → "Z", 27 → "AA", 702 → "ZZ", 703 → "AAA"; empty below 1.
QString columnLetter(int column);

// COD_EMPL, COD_RESP, COD_FREP, or a label that contains "IDENTIFICACIÓN"/"IDENTIFICACION".
bool isIdentityColumn(const TField& field);

// The kinds of field the spreadsheet writer writes (text, numbers, Boolean, dates, memo).
bool isSpreadsheetType(FieldType type);

// A number pattern with '.' and ',' in the session's separators.
QString localized(const QString& pattern, const FormatSettings& fs);

enum class Notation { Session, Workbook };
// The format of a numeric column: the currency format for a currency field, the display
// format, or "#,##0." plus the currency decimals for floats; the display format or "0" for
// integers and identity columns. Empty for fields that are not numeric.
QString numberFormat(const TField& field, const FormatSettings& fs, Notation notation = Notation::Session);
inline QString workbookNumberFormat(const TField& field, const FormatSettings& fs)
{
    return numberFormat(field, fs, Notation::Workbook);
}

// The session's date format (a Qt pattern: d, M, y, H, h, m, s, z, AP) in the workbook's
// date-part letters; with the time part when withTime. Quoted literal text stays literal.
QString workbookDateFormat(const QString& qtPattern);
QString workbookDateFormat(const FormatSettings& fs, FieldType type, bool withTime);

} // namespace ExportFormats

/*
 * Turns field properties and session settings into the column letters and format strings of a
 * spreadsheet. numberFormat() picks a pattern written with '.' for decimals and ',' for grouping,
 * then either swaps in the session's separators or converts its quotes for the workbook. Date
 * patterns go through a scanner that translates runs of equal letters. The functions keep no state
 * between calls, so their order does not matter.
 */
#include "exports/ExportFormats.h"

#include "platform/db/TField.h"
#include "platform/db/TFloatField.h"

#include <algorithm>

namespace ExportFormats {

QString columnLetter(int column)
{
    // Letters have no zero digit, so one is taken off before each division. For 28, 27 % 26 = 1
    // gives B and 27 / 26 = 1 leaves A, hence "AB".
    QString letters;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        letters.prepend(QChar(u'A' + rest));
        column = (column - 1) / 26;
    }
    return letters;
}

bool isIdentityColumn(const TField& field)
{
    const QString name = field.fieldName().toUpper();
    if (name == u"COD_EMPL" || name == u"COD_RESP" || name == u"COD_FREP")
        return true;
    const QString label = field.displayLabel().toUpper();
    return label.contains(QStringLiteral("IDENTIFICACIÓN")) || label.contains(QStringLiteral("IDENTIFICACION"));
}

bool isSpreadsheetType(FieldType type)
{
    return isTextType(type) || isIntegerType(type) || isFloatType(type) || isDateTimeType(type) ||
           type == FieldType::Boolean;
}

QString localized(const QString& pattern, const FormatSettings& fs)
{
    QString out;
    out.reserve(pattern.size());
    // Each character is replaced in a single pass, so a '.' that has become ',' is not swapped
    // back: with ',' for decimals and '.' for thousands, "#,##0.00" becomes "#.##0,00". Quoted
    // text keeps its punctuation until the same quote character closes it.
    bool quoted = false;
    QChar quote;
    for (const QChar c : pattern) {
        if (quoted) {
            out += c;
            if (c == quote)
                quoted = false;
        } else if (c == u'"' || c == u'\'') {
            quoted = true;
            quote = c;
            out += c;
        } else if (c == u'.') {
            out += fs.decimalSeparator;
        } else if (c == u',') {
            out += fs.thousandSeparator;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

QString decimals(const FormatSettings& fs)
{
    // Two decimals give ".00"; zero gives nothing, so the pattern does not end in a bare point.
    return fs.currencyDecimals > 0 ? QStringLiteral(".") + QString(fs.currencyDecimals, u'0') : QString();
}

// A currency string as literal text of the workbook's formats.
QString quotedLiteral(const QString& text)
{
    QString escaped = text;
    // A double quote inside the text would end the literal early.
    escaped.remove(u'"');
    return escaped.isEmpty() ? QString() : QStringLiteral("\"%1\"").arg(escaped);
}

// Single quotes of the suite's patterns become the workbook's double quotes.
QString workbookQuotes(const QString& pattern)
{
    QString out = pattern;
    out.replace(u'\'', u'"');
    return out;
}

} // namespace

QString numberFormat(const TField& field, const FormatSettings& fs, Notation notation)
{
    const FieldType type = field.dataType();
    const bool identity = isIdentityColumn(field);
    const auto finish = [&](const QString& pattern) {
        return notation == Notation::Session ? localized(pattern, fs) : workbookQuotes(pattern);
    };
    // Identity columns skip this branch: without a display format, 12345678 gets "0" and shows no
    // grouping or decimals, even in a float field.
    if (isFloatType(type) && !identity) {
        const auto* f = dynamic_cast<const TFloatField*>(&field);
        if (f && f->currency()) {
            // The currency string stays out of finish(), so a point inside it is not taken for a
            // separator.
            const QString currency = notation == Notation::Session ? fs.currencyString : quotedLiteral(fs.currencyString);
            return currency + QStringLiteral(" ") + finish(QStringLiteral("#,##0") + decimals(fs));
        }
        if (!field.displayFormat().isEmpty())
            return finish(field.displayFormat());
        return finish(QStringLiteral("#,##0") + decimals(fs));
    }
    if (isIntegerType(type) || (identity && isFloatType(type)))
        return field.displayFormat().isEmpty() ? QStringLiteral("0") : finish(field.displayFormat());
    return QString();
}

QString workbookDateFormat(const QString& qtPattern)
{
    QString out;
    const int n = int(qtPattern.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = qtPattern[i];
        if (c == u'\'') {
            // Quoted text: '' is a quote, anything else literal.
            if (i + 1 < n && qtPattern[i + 1] == u'\'') {
                out += QStringLiteral("\\'");
                ++i;
                continue;
            }
            // "d 'de' MMMM" becomes d "de" mmmm. The loop stops on the closing quote and the outer
            // ++i steps over it; an unclosed quote takes the rest of the pattern.
            QString literal;
            ++i;
            while (i < n && qtPattern[i] != u'\'')
                literal += qtPattern[i++];
            literal.remove(u'"');
            if (!literal.isEmpty())
                out += QStringLiteral("\"%1\"").arg(literal);
            continue;
        }
        int run = 1;
        while (i + run < n && qtPattern[i + run] == c)
            ++run;
        const QString repeated = QString(run, c);
        switch (c.unicode()) {
        case u'd': out += QString(std::min(run, 4), u'd'); break;
        // Months and minutes both become m; the workbook reads m as minutes next to hours or
        // seconds, and as the month elsewhere.
        case u'M': out += QString(std::min(run, 4), u'm'); break;
        case u'y': out += run >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy"); break;
        case u'H':
        case u'h': out += run >= 2 ? QStringLiteral("hh") : QStringLiteral("h"); break;
        case u'm': out += run >= 2 ? QStringLiteral("mm") : QStringLiteral("m"); break;
        case u's': out += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s"); break;
        case u'z': out += QString(std::min(run, 3), u'0'); break;
        case u'A':
        case u'a':
            // AP / ap (and AM/PM written out) keep the twelve-hour marker.
            if (i + 1 < n && (qtPattern[i + 1] == u'P' || qtPattern[i + 1] == u'p')) {
                out += QStringLiteral("AM/PM");
                ++i;
                // The P was already consumed by ++i, so the step after the switch must add
                // nothing.
                run = 1;
            } else {
                out += QStringLiteral("\\") + c;
            }
            break;
        case u' ':
        case u'/':
        case u'-':
        case u'.':
        case u':':
        case u',':
            out += repeated;
            break;
        default:
            // Any other character is shown as it is.
            for (int k = 0; k < run; ++k)
                out += QStringLiteral("\\") + c;
            break;
        }
        i += run - 1;
    }
    return out;
}

QString workbookDateFormat(const FormatSettings& fs, FieldType type, bool withTime)
{
    // A time field gets the time format whatever withTime says; a plain date never gets a time
    // part.
    if (type == FieldType::Time)
        return workbookDateFormat(fs.timeFormat);
    QString date = workbookDateFormat(fs.dateFormat);
    if (withTime && type == FieldType::DateTime)
        date += QStringLiteral(" ") + workbookDateFormat(fs.timeFormat);
    return date;
}

} // namespace ExportFormats

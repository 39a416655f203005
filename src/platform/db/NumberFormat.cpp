#include "platform/db/NumberFormat.h"

#include <QStringList>
#include <cmath>

namespace {
// Quotes stay in the sections because formatSection interprets them again; a ';' between quotes
// does not split. The result has at least one section, so the caller can use the first without a
// test.
QStringList splitSections(const QString& pattern)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar ch : pattern) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            cur.append(ch);
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            cur.append(ch);
        } else if (ch == QLatin1Char(';')) {
            sections.append(cur);
            cur.clear();
        } else {
            cur.append(ch);
        }
    }
    sections.append(cur);
    return sections;
}

QString groupDigits(const QString& digits, QChar sep)
{
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes before a digit when the digits left, itself included, are a multiple of
        // three: "1234567" becomes "1,234,567". A null separator leaves the digits ungrouped.
        if (i > 0 && (n - i) % 3 == 0 && !sep.isNull())
            out.append(sep);
        out.append(digits[i]);
    }
    return out;
}

QString formatSection(const QString& section, double value, const FormatSettings& fs)
{
    // Collect the placeholders and where they are.
    int firstPh = -1, lastPh = -1, pointPos = -1;
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool thousands = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar ch = section[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            continue;
        }
        const bool ph = ch == QLatin1Char('0') || ch == QLatin1Char('#');
        // A comma ahead of the first placeholder is ordinary text; after it, the comma belongs to
        // the number.
        if (ph || ch == QLatin1Char('.') || (ch == QLatin1Char(',') && firstPh >= 0)) {
            if (firstPh < 0)
                firstPh = i;
            lastPh = i;
        }
        if (ch == QLatin1Char('.') && pointPos < 0) {
            pointPos = i;
        } else if (ph) {
            if (pointPos < 0) {
                if (ch == QLatin1Char('0'))
                    ++intZeros;
            } else if (ch == QLatin1Char('0')) {
                // A '0' makes the '#' before it compulsory too: ".0##0" counts 1, then 1 + 2 more,
                // so four decimals are shown.
                fracZeros += 1 + fracHashes;
                fracHashes = 0;
            } else {
                ++fracHashes;
            }
        } else if (ch == QLatin1Char(',') && pointPos < 0 && firstPh >= 0) {
            thousands = true;
        }
    }
    // Copies a range without its quotes. It may start with no quote open because the first and
    // last placeholders lie outside quotes.
    auto literal = [&](int from, int to) {
        QString out;
        QChar q;
        for (int i = from; i < to; ++i) {
            const QChar ch = section[i];
            if (!q.isNull()) {
                if (ch == q)
                    q = QChar();
                else
                    out.append(ch);
                continue;
            }
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
                q = ch;
            else
                out.append(ch);
        }
        return out;
    };
    // Without placeholders the section is pure text and the value does not appear.
    if (firstPh < 0)
        return literal(0, int(section.size()));

    const int maxFrac = fracZeros + fracHashes;
    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString intPart = digits;
    QString fracPart;
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        fracPart = digits.mid(dot + 1);
    }
    // Decimals beyond the compulsory ones lose their trailing zeros: 2.5 under "0.0#" is first
    // "2.50", then "2.5".
    while (fracPart.size() > fracZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // With no '0' before the point, a lone zero goes: 0.5 under "#.00" is ".50".
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    // Padding comes before grouping, so 12 under "0,000" becomes "0012" and then "0,012".
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    if (thousands)
        intPart = groupDigits(intPart, fs.thousandSeparator);
    QString number = intPart;
    // The separator goes with the fraction: 3 under "0.##" is "3", not "3.".
    if (!fracPart.isEmpty())
        number += fs.decimalSeparator + fracPart;
    return literal(0, firstPh) + number + literal(lastPh + 1, int(section.size()));
}
} // namespace

QString NumberFormat::format(const QString& pattern, double value, const FormatSettings& fs)
{
    if (pattern.isEmpty())
        return general(value, fs);
    const QStringList sections = splitSections(pattern);
    // An empty section falls through to the first. The test is on the exact value, so 0.001 does
    // not use the zero section even if it rounds to zero.
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], 0, fs);
    // No '-' is added here; the negative section supplies its own mark, such as parentheses.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], value, fs);
    QString s = formatSection(sections[0], value, fs);
    // A negative value shown with the positive section gets its sign unless it rounds to zero.
    if (value < 0) {
        // -0.004 under "0.00" stays "0.00", while -1.5 becomes "-1.50".
        bool nonZero = false;
        for (QChar ch : s)
            if (ch.isDigit() && ch != QLatin1Char('0'))
                nonZero = true;
        if (nonZero)
            s.prepend(QLatin1Char('-'));
    }
    return s;
}

QString NumberFormat::general(double value, const FormatSettings& fs, int precision)
{
    // These texts are for display; parse refuses them.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString s = QString::number(value, 'g', precision);
    // Exponents as the classic general format writes them: "1E20", "1.5E-7".
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        const bool neg = exp.startsWith(QLatin1Char('-'));
        if (exp.startsWith(QLatin1Char('+')) || neg)
            exp.remove(0, 1);
        // Qt writes at least two exponent digits, so "1.5e-07" loses its zero here; one digit is
        // kept.
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    if (fs.decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), fs.decimalSeparator);
    return s;
}

QString NumberFormat::currency(double value, const FormatSettings& fs)
{
    QString pattern = QStringLiteral("#,##0");
    if (fs.currencyDecimals > 0)
        pattern += QLatin1Char('.') + QString(fs.currencyDecimals, QLatin1Char('0'));
    // The absolute value is formatted so that the sign can stand before the currency string:
    // -1234.5 gives "-$1,234.50" with the default settings.
    QString body = format(pattern, std::fabs(value), fs);
    bool nonZero = false;
    for (QChar ch : body)
        if (ch.isDigit() && ch != QLatin1Char('0'))
            nonZero = true;
    return (value < 0 && nonZero ? QStringLiteral("-") : QString()) + fs.currencyString + body;
}

bool NumberFormat::parse(const QString& text, const FormatSettings& fs, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar dec = fs.decimalSeparator;
    const QChar group = fs.thousandSeparator;
    // '.' reads as the decimal point too where it cannot be a thousands separator.
    const bool pointIsDecimal = dec != QLatin1Char('.') && group != QLatin1Char('.');
    QString plain;
    plain.reserve(t.size());
    qsizetype i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))
        plain.append(t[i++]);
    // The integer part: digits, grouped by threes when it holds a separator at all.
    int digits = 0;
    int sinceGroup = 0;
    bool grouped = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        // isDigit also accepts digits of other scripts; those end the integer part and are then
        // refused below.
        if (ch.isDigit() && ch.unicode() < 128) {
            plain.append(ch);
            ++digits;
            ++sinceGroup;
        } else if (ch == group && !group.isNull() && ch != dec) {
            // The first group has one to three digits and later ones exactly three: "24.678.060"
            // passes, "1234.567" fails at the separator.
            if (digits == 0 || (grouped ? sinceGroup != 3 : sinceGroup > 3))
                return false;
            grouped = true;
            sinceGroup = 0;
        } else {
            break;
        }
    }
    // The last group is checked here, since no separator follows it: "1.23,4" arrives with two
    // digits.
    if (grouped && sinceGroup != 3)
        return false;
    if (i < t.size() && (t[i] == dec || (pointIsDecimal && t[i] == QLatin1Char('.')))) {
        plain.append(QLatin1Char('.'));
        ++i;
    }
    // The fraction and exponent: digits, one 'E' with an optional sign.
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        const char c = ch.unicode() < 128 ? ch.toLatin1() : '\0';
        if (!((c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return false;
        if (grouped && (c == 'e' || c == 'E'))
            return false;
        plain.append(QLatin1Char(c));
    }
    bool ok = false;
    const double d = plain.toDouble(&ok);
    // The caller's variable is written on success alone and keeps its value otherwise.
    if (ok)
        *out = d;
    return ok;
}

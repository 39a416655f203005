/*
 * Turns parameter text into groups of three digits and back. encode reorders the characters and
 * then writes the shifted codes; decode reads the codes and then restores the order. Both
 * directions rest on placeOf, so a change there alters the two together.
 */
#include "components/GridLinkCodec.h"

namespace {

// Where the character at index i of a text of n characters is placed.
qsizetype placeOf(qsizetype i, qsizetype n) { return i % 2 == 0 ? n - 1 - i / 2 : i / 2; }

} // namespace

// For five characters, indexes 0 to 4 go to places 4, 0, 3, 1 and 2.
QString GridLinkCodec::scramble(const QString& text)
{
    const qsizetype n = text.size();
    QString out(n, QChar());
    for (qsizetype i = 0; i < n; ++i)
        out[placeOf(i, n)] = text[i];
    return out;
}

QString GridLinkCodec::unscramble(const QString& text)
{
    const qsizetype n = text.size();
    QString out(n, QChar());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = text[placeOf(i, n)];
    return out;
}

QString GridLinkCodec::encode(const QString& text)
{
    const QString reordered = scramble(text);
    QString out;
    out.reserve(reordered.size() * 3);
    for (QChar c : reordered) {
        const int code = c.unicode() <= kMaxCode ? c.unicode() : u'?';
        out += QString::number(code + kOffset).rightJustified(3, u'0');
    }
    return out;
}

QString GridLinkCodec::decode(const QString& encoded)
{
    const qsizetype end = encoded.indexOf(u'~');
    const QString digits = end < 0 ? encoded : encoded.left(end);
    QString reordered;
    reordered.reserve(digits.size() / 3);
    for (qsizetype i = 0; i + 3 <= digits.size(); i += 3) {
        bool ok = false;
        // The group "202" gives 202 - 137 = 65, "A"; "100" gives -37 and is skipped.
        const int code = digits.mid(i, 3).toInt(&ok) - kOffset;
        if (!ok || code < 0)
            continue;
        reordered += QChar(char16_t(code));
    }
    return unscramble(reordered);
}

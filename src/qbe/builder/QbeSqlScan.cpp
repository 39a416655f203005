/*
 * Finds keywords and separators in statement text without parsing it. walkTopLevel makes a single
 * pass from left to right and offers each top-level position to a visitor. findKeyword's visitor
 * stops the walk at the first match, while splitTopLevel's lets it run to the end and collects
 * pieces. startsWithKeyword needs no walk and tests one position.
 */
#include "qbe/builder/QbeSqlScan.h"

namespace qbesql {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

namespace {

// Walks text calling visit(position) for every character at top level; returns early when
// visit returns true. Quoted sections and bracketed sections are stepped over.
template <typename Visit>
qsizetype walkTopLevel(QStringView text, qsizetype from, Visit visit)
{
    int depth = 0;
    // The walk starts at 0 even when from is larger, because whether from lies inside quotes or
    // parentheses depends on the text before it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside the section is part of it.
            qsizetype j = i + 1;
            while (j < text.size()) {
                if (text[j] == c) {
                    if (j + 1 < text.size() && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote leaves j at the end of the text, which ends the walk.
            i = j;
            continue;
        }
        if (c == u'(') {
            ++depth;
            continue;
        }
        if (c == u')') {
            // A stray closing parenthesis is ignored; a negative depth would hide the rest of the
            // text from visit.
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth == 0 && i >= from && visit(i))
            return i;
    }
    return -1;
}

bool keywordAt(QStringView text, qsizetype i, QStringView keyword)
{
    if (i + keyword.size() > text.size())
        return false;
    if (i > 0 && isWordChar(text[i - 1]))
        return false;
    const qsizetype end = i + keyword.size();
    if (end < text.size() && isWordChar(text[end]))
        return false;
    return text.mid(i, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0;
}

} // namespace

qsizetype findKeyword(QStringView text, QStringView keyword, qsizetype from)
{
    if (keyword.isEmpty())
        return -1;
    return walkTopLevel(text, from, [&](qsizetype i) { return keywordAt(text, i, keyword); });
}

QStringList splitTopLevel(QStringView text, QChar separator)
{
    QStringList pieces;
    qsizetype start = 0;
    walkTopLevel(text, 0, [&](qsizetype i) {
        if (text[i] == separator) {
            pieces << text.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
        return false;
    });
    // The last piece is added even when empty, so n separators give n + 1 pieces: "A, F(B, C)"
    // gives "A" and "F(B, C)", and empty text gives one empty piece.
    pieces << text.mid(start).trimmed().toString();
    return pieces;
}

bool startsWithKeyword(QStringView text, QStringView keyword)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return keywordAt(text, i, keyword);
}

} // namespace qbesql

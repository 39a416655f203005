/*
 * Scans an SQL text once, from left to right, and records its words, placeholders, statement count
 * and source table while building the text with "?" marks. Quoted text, comments and dollar-quoted
 * bodies are copied whole, so nothing inside them is taken for a placeholder or a statement end.
 * The constructor does all the scanning; the other methods only read the lists it leaves.
 * m_placeholders and m_marks grow together, one entry for each occurrence.
 */
#include "appserver/core/SqlText.h"

namespace {
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Length of a dollar-quote tag at i ("$$" or "$tag$"), 0 when there is none.
qsizetype dollarTag(const QString& s, qsizetype i)
{
    if (s[i] != u'$')
        return 0;
    qsizetype j = i + 1;
    if (j < s.size() && s[j].isDigit())
        return 0; // $1 parameter
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
        ++j;
    return (j < s.size() && s[j] == u'$') ? j - i + 1 : 0;
}
} // namespace

SqlText::SqlText(const QString& s)
{
    m_positional.reserve(s.size());
    // Words at nesting depth 0 after the first FROM, to find a single source table.
    enum class From { Before, Expect, Got, Done } from = From::Before;
    bool sawContent = false; // something other than blanks/comments in the current statement
    int depth = 0;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Handles one unquoted word. Each goes into m_words, but only those outside parentheses move
    // the FROM state, so the FROM in EXTRACT(YEAR FROM D) or in a subquery is passed over.
    auto word = [&](qsizetype start, qsizetype end) {
        const QString w = s.mid(start, end - start).toUpper();
        m_words << w;
        if (m_keyword.isEmpty() && m_statements <= 1)
            m_keyword = w;
        if (depth != 0)
            return;
        if (from == From::Before && w == QLatin1String("FROM")) {
            from = From::Expect;
        } else if (from == From::Expect) {
            m_fromTable = w;
            from = From::Got;
        } else if (from == From::Got) {
            // A join means more than one table, so the name is dropped. Other words, such as an
            // alias, leave it standing.
            if (w == QLatin1String("JOIN") || w == QLatin1String("INNER") || w == QLatin1String("LEFT")
                || w == QLatin1String("RIGHT") || w == QLatin1String("CROSS") || w == QLatin1String("NATURAL")
                || w == QLatin1String("FULL"))
                m_fromTable.clear();
            // The table list ends here. Without this, the comma in "FROM T ORDER BY A, B" would be
            // read as a second table and clear T.
            if (w == QLatin1String("WHERE") || w == QLatin1String("ORDER") || w == QLatin1String("GROUP")
                || w == QLatin1String("UNION") || w == QLatin1String("LIMIT") || w == QLatin1String("JOIN"))
                from = From::Done;
        }
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            // With U& before the quote the text may hold escapes, which are not decoded here:
            // m_words gets the name as written.
            if (i >= 2 && s[i - 1] == u'&' && (s[i - 2] == u'U' || s[i - 2] == u'u'))
                m_unicodeEscapes = true;
            const qsizetype start = i++;
            while (i < n) {
                if (s[i] == c) {
                    // A doubled quote stands for one quote character and does not end the text, so
                    // 'it''s' is a single literal.
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // A quoted name counts as a word but does not pass through word(), so it can be
            // neither the leading keyword nor a SQL keyword such as FROM.
            if (c == u'"')
                m_words << s.mid(start + 1, i - start - 2).toUpper();
            if (c == u'"' && from == From::Expect && depth == 0) {
                m_fromTable = s.mid(start + 1, i - start - 2).toUpper();
                from = From::Got;
            }
            if (from == From::Expect && c == u'\'')
                from = From::Done;
            if (m_statements == 0)
                m_statements = 1;
            sawContent = true;
            m_positional += QStringView(s).mid(start, i - start);
            continue;
        }
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            const qsizetype start = i;
            while (i < n && s[i] != u'\n')
                ++i;
            m_positional += QStringView(s).mid(start, i - start);
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype start = i;
            i += 2;
            while (i < n && !(s[i] == u'*' && i + 1 < n && s[i + 1] == u'/'))
                ++i;
            i = qMin(n, i + 2);
            m_positional += QStringView(s).mid(start, i - start);
            continue;
        }
        if (const qsizetype tag = dollarTag(s, i)) {
            const QString t = s.mid(i, tag);
            const qsizetype end = s.indexOf(t, i + tag);
            // Without a closing tag, the rest of the text belongs to the quoted body.
            const qsizetype stop = end < 0 ? n : end + tag;
            m_positional += QStringView(s).mid(i, stop - i);
            i = stop;
            sawContent = true;
            continue;
        }
        // The semicolon is copied only if another statement follows. "SELECT 1; -- end" loses it
        // and stays one statement, while "SELECT 1; SELECT 2" keeps it and counts two. The look
        // ahead uses j alone, so the main loop still copies the blanks and comments after it.
        if (c == u';') {
            if (sawContent)
                sawContent = false;
            ++i;
            // A second statement begins only if something but blanks or comments follows.
            qsizetype j = i;
            bool more = false;
            while (j < n) {
                if (s[j].isSpace() || s[j] == u';') {
                    ++j;
                } else if (s[j] == u'-' && j + 1 < n && s[j + 1] == u'-') {
                    while (j < n && s[j] != u'\n')
                        ++j;
                } else if (s[j] == u'/' && j + 1 < n && s[j + 1] == u'*') {
                    j += 2;
                    while (j < n && !(s[j] == u'*' && j + 1 < n && s[j + 1] == u'/'))
                        ++j;
                    j = qMin(n, j + 2);
                } else {
                    more = true;
                    break;
                }
            }
            if (more) {
                m_statements = qMax(m_statements, 1) + 1;
                if (from != From::Got)
                    m_fromTable.clear();
                from = From::Done;
                m_positional += c;
            }
            continue;
        }
        if (!c.isSpace()) {
            if (m_statements == 0)
                m_statements = 1;
            sawContent = true;
        }
        // A cast is taken as a pair before the placeholder test; otherwise the second colon of
        // X::INT would start a placeholder named INT.
        if (c == u':' && i + 1 < n && s[i + 1] == u':') {
            m_positional += QStringLiteral("::");
            i += 2;
            continue;
        }
        // A colon right after a letter, digit, "_" or "$" starts no placeholder, so the bounds in
        // A[1:N] stay as they are.
        if (c == u':' && i + 1 < n && isIdentStart(s[i + 1]) && (i == 0 || !isIdentChar(s[i - 1]))) {
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_'))
                ++j;
            m_placeholders << s.mid(i + 1, j - i - 1);
            // The size before appending is the index where the "?" will stand.
            m_marks << m_positional.size();
            m_positional += u'?';
            i = j;
            continue;
        }
        if (c == u'?') {
            m_placeholders << QString();
            m_marks << m_positional.size();
            m_positional += c;
            ++i;
            continue;
        }
        if (c == u'(') {
            // A subquery or other parenthesis right after FROM names no single table.
            if (from == From::Expect && depth == 0)
                from = From::Done;
            ++depth;
        }
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0 && from == From::Got)
            m_fromTable.clear(), from = From::Done;
        if (isIdentStart(c)) {
            // Takes the whole identifier at once, including any "$", so that the "$" signs in A$B$
            // are not tried as a dollar-quote tag.
            qsizetype j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            word(i, j);
            m_positional += QStringView(s).mid(i, j - i);
            i = j;
            continue;
        }
        m_positional += c;
        ++i;
    }
    if (from == From::Expect)
        m_fromTable.clear();
}

// Goes by the recorded marks, since a "?" may also stand in a literal or comment. "A = ? AND B =
// ?" has marks 4 and 14 and gives "A = $1 AND B = $2". A name used twice gets two numbers,
// matching the one value per occurrence that SqlBinder returns.
QString SqlText::numberedSql() const
{
    QString out;
    out.reserve(m_positional.size() + m_marks.size() * 2);
    qsizetype from = 0;
    for (qsizetype i = 0; i < m_marks.size(); ++i) {
        out += QStringView(m_positional).mid(from, m_marks[i] - from);
        out += u'$';
        out += QString::number(i + 1);
        from = m_marks[i] + 1;
    }
    out += QStringView(m_positional).mid(from);
    return out;
}

// Each "?" is kept, as it needs a value of its own: A, ?, a, ? gives A, ?, ?.
QStringList SqlText::distinctPlaceholders() const
{
    QStringList out;
    for (const QString& p : m_placeholders) {
        if (p.isEmpty() || !out.contains(p, Qt::CaseInsensitive))
            out << p;
    }
    return out;
}

// Walks m_words from the word after the keyword. For "INSERT OR REPLACE INTO T" the index goes
// from 1 to 3 past OR REPLACE, then to 4 past INTO, where T stands. If the text ends too early the
// result is empty.
QString SqlText::writeTarget() const
{
    qsizetype i = 1;
    auto at = [&](const char* w) { return i < m_words.size() && m_words[i] == QLatin1String(w); };
    auto skipOr = [&] {
        if (at("OR"))
            i += 2;
    };
    if (m_keyword == QLatin1String("INSERT")) {
        skipOr();
        if (!at("INTO"))
            return {};
        ++i;
    } else if (m_keyword == QLatin1String("UPDATE")) {
        skipOr();
    } else if (m_keyword == QLatin1String("DELETE")) {
        if (!at("FROM"))
            return {};
        ++i;
    } else {
        return {};
    }
    if (at("ONLY"))
        ++i;
    return m_words.value(i);
}

// Compares whole words, and the parts of a qualified name are separate words: T.C counts once for
// T and once for C.
int SqlText::occurrences(QStringView identifier) const
{
    int n = 0;
    for (const QString& w : m_words)
        if (QStringView(w).compare(identifier, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

bool SqlText::mentions(QStringView identifier) const
{
    for (const QString& w : m_words)
        if (QStringView(w).compare(identifier, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

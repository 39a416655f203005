/*
 * Turns a typed date condition into SQL built on half-open ranges. tokenize() cuts the text up and
 * Parser reads the tokens by recursive descent, writing the SQL as it goes; readSpan() gives each
 * date a start and an end, from which the comparisons are made. If either stage returns nullopt,
 * term() throws for text that starts with a digit and otherwise passes it on through
 * withIsoDates(). A partly understood condition is thus never used: the parser's result counts
 * only when every token was read.
 */
#include "qbe/builder/QbeDateCondition.h"

#include "platform/core/Exception.h"
#include "qbe/builder/QbeSqlLiteral.h"

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <QTime>

#include <optional>

namespace {

// The text is normalised for the parser: a Word is in upper case, a Quoted has lost its outer
// quotes and its doubled ones, and "!=" arrives as "<>".
struct Token {
    enum Kind { Quoted, Bare, Word, Op, Open, Close, Comma } kind;
    QString text;
};

// Separators and colons belong to the token, so "09/03/2021 10:30" becomes two Bare tokens, split
// at the blank.
bool isBareChar(QChar c)
{
    return c.isDigit() || c == u'/' || c == u'.' || c == u'-' || c == u':';
}

// Tokens of the condition; nullopt when it holds something no date condition has.
std::optional<QList<Token>> tokenize(QStringView s)
{
    QList<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            QString text;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == u'\'') {
                    // Two quotes in a row stand for one quote inside the text and do not close it.
                    if (i + 1 < s.size() && s[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += s[i++];
            }
            if (!closed)
                return std::nullopt;
            out.append({Token::Quoted, text});
        } else if (c == u'(' || c == u')' || c == u',') {
            out.append({c == u'(' ? Token::Open : c == u')' ? Token::Close : Token::Comma, QString(c)});
            ++i;
        } else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
            QString op(c);
            ++i;
            // Joins "<=", ">=", "<>", "!=" and "==" into one operator; a "!" left alone is refused
            // below.
            if (i < s.size() && (s[i] == u'=' || (c == u'<' && s[i] == u'>')))
                op += s[i++];
            if (op == u"!")
                return std::nullopt;
            out.append({Token::Op, op == u"!=" ? QStringLiteral("<>") : op});
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            // The dot keeps a qualified name such as "Z.FEC_INIC" in one token.
            while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'.'))
                ++i;
            out.append({Token::Word, s.mid(start, i - start).toString().toUpper()});
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < s.size() && isBareChar(s[i]))
                ++i;
            out.append({Token::Bare, s.mid(start, i - start).toString()});
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The instants a typed date names: its day, or the minute or second of its time.
struct Span {
    // The start is inclusive and the end exclusive: 09/03/2021 runs from 2021-03-09 00:00 to
    // 2021-03-10 00:00, so a date-time in the last fraction of a second of the day still falls
    // inside.
    QDate fromDate;
    QTime fromTime;
    QDate toDate;
    QTime toTime;
};

QString literal(const QDate& d, const QTime& t)
{
    // Midnight as a bare date: on SQLite a date column holds "yyyy-MM-dd", which must
    // compare equal to the start of its day.
    if (t == QTime(0, 0))
        return QbeSqlLiteral::dateLiteral(d);
    // Fixed width with the largest unit first, so comparing these values as text also puts them in
    // time order.
    return QbeSqlLiteral::quoted(d.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + t.toString(QStringLiteral("HH:mm:ss")));
}

std::optional<Span> readSpan(const QString& dateText, const QString& timeText, QStringView format)
{
    const QDate d = QbeSqlLiteral::parseDate(dateText, format);
    if (!d.isValid())
        return std::nullopt;
    if (timeText.isEmpty())
        return Span{d, QTime(0, 0), d.addDays(1), QTime(0, 0)};
    static const QRegularExpression time(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = time.match(timeText);
    if (!m.hasMatch())
        return std::nullopt;
    const bool seconds = m.hasCaptured(3);
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), seconds ? m.captured(3).toInt() : 0);
    if (!t.isValid())
        return std::nullopt;
    // The precision typed sets the width: "10:30" covers 10:30:00 up to 10:31:00, "10:30:15" just
    // that second.
    const int step = seconds ? 1 : 60;
    // QTime wraps at midnight: 23:59 plus 60 seconds is 00:00, which is less than the start, and
    // so the end moves to the next day.
    const QTime end = t.addSecs(step);
    return Span{d, t, end < t ? d.addDays(1) : d, end};
}

// A quoted value: a date with an optional time after a blank.
std::optional<Span> readQuoted(const QString& text, QStringView format)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    if (blank < 0)
        return readSpan(t, QString(), format);
    return readSpan(t.left(blank), t.mid(blank + 1).trimmed(), format);
}

// m_at only moves forward and nothing is retried: a nullopt from any level ends the whole parse.
// Each method leaves m_at on the first token it did not use.
class Parser {
public:
    Parser(QList<Token> tokens, QString column, QStringView format)
        : m_tokens(std::move(tokens)), m_column(std::move(column)), m_format(format)
    {
    }

    std::optional<QString> parse()
    {
        auto out = disjunction();
        // Tokens left over mean the text says more than was understood, as in "09/03/2021 foo", so
        // the SQL made so far is discarded.
        if (!out || m_at != m_tokens.size())
            return std::nullopt;
        return out;
    }

private:
    const Token* peek() const { return m_at < m_tokens.size() ? &m_tokens[m_at] : nullptr; }
    bool isWord(const char16_t* w) const
    {
        const Token* t = peek();
        return t && t->kind == Token::Word && t->text == QStringView(w);
    }
    // Advances only on a match, so callers can use it to test for an optional token.
    bool take(Token::Kind kind)
    {
        const Token* t = peek();
        if (!t || t->kind != kind)
            return false;
        ++m_at;
        return true;
    }
    bool takeWord(const char16_t* w)
    {
        if (!isWord(w))
            return false;
        ++m_at;
        return true;
    }

    // A single part is returned as it is, since it already carries its own parentheses. Several
    // are wrapped, so that the group keeps its meaning inside a larger condition.
    static QString group(const QStringList& parts, const char16_t* connector)
    {
        if (parts.size() == 1)
            return parts.first();
        return u'(' + parts.join(QStringView(connector)) + u')';
    }

    // Each operand is a whole conjunction, which makes AND bind tighter: "a OR b AND c" comes out
    // as "(a OR (b AND c))". An operand must follow each OR.
    std::optional<QString> disjunction()
    {
        QStringList parts;
        do {
            auto p = conjunction();
            if (!p)
                return std::nullopt;
            parts << *p;
        } while (takeWord(u"OR"));
        return group(parts, u" OR ");
    }

    std::optional<QString> conjunction()
    {
        QStringList parts;
        do {
            auto p = atom();
            if (!p)
                return std::nullopt;
            parts << *p;
        } while (takeWord(u"AND"));
        return group(parts, u" AND ");
    }

    std::optional<Span> value()
    {
        const Token* t = peek();
        if (!t)
            return std::nullopt;
        if (t->kind == Token::Quoted) {
            ++m_at;
            return readQuoted(t->text, m_format);
        }
        if (t->kind != Token::Bare)
            return std::nullopt;
        ++m_at;
        QString time;
        const Token* next = peek();
        // The colon tells a time from another date; a quoted value carries its time inside its own
        // text instead.
        if (next && next->kind == Token::Bare && next->text.contains(u':')) {
            time = next->text;
            ++m_at;
        }
        return readSpan(t->text, time, m_format);
    }

    QString cmp(const char* op, const QDate& d, const QTime& t) const
    {
        return m_column + u' ' + QLatin1String(op) + u' ' + literal(d, t);
    }
    QString from(const Span& s, const char* op) const { return cmp(op, s.fromDate, s.fromTime); }
    QString to(const Span& s, const char* op) const { return cmp(op, s.toDate, s.toTime); }
    QString within(const Span& s) const { return u'(' + from(s, ">=") + QStringLiteral(" AND ") + to(s, "<") + u')'; }
    // Before the start of lo, or from the end of hi onwards. For "<>" both are the same date: "<>
    // 09/03/2021" on FEC_INIC gives "(FEC_INIC < '2021-03-09' OR FEC_INIC >= '2021-03-10')".
    QString outside(const Span& lo, const Span& hi) const
    {
        return u'(' + from(lo, "<") + QStringLiteral(" OR ") + to(hi, ">=") + u')';
    }

    std::optional<QString> atom()
    {
        const Token* t = peek();
        if (!t)
            return std::nullopt;
        // Parentheses start again at the OR level, so they can hold any condition and be nested.
        if (t->kind == Token::Open) {
            ++m_at;
            auto inner = disjunction();
            if (!inner || !take(Token::Close))
                return std::nullopt;
            return inner;
        }
        if (t->kind == Token::Op) {
            const QString op = t->text;
            ++m_at;
            const auto v = value();
            if (!v)
                return std::nullopt;
            if (op == u"=")
                return within(*v);
            if (op == u"<>")
                return outside(*v, *v);
            // ">" and "<=" are measured from the end of the span, ">=" and "<" from its start. "<=
            // 09/03/2021" becomes "< '2021-03-10'" and so keeps the date-times of that day.
            if (op == u">")
                return u'(' + to(*v, ">=") + u')';
            if (op == u">=")
                return u'(' + from(*v, ">=") + u')';
            if (op == u"<")
                return u'(' + from(*v, "<") + u')';
            if (op == u"<=")
                return u'(' + to(*v, "<") + u')';
            // Reached by "==", which the tokenizer joins but no branch reads.
            return std::nullopt;
        }
        if (takeWord(u"IS")) {
            const bool negated = takeWord(u"NOT");
            if (!takeWord(u"NULL"))
                return std::nullopt;
            return u'(' + m_column + (negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
        }
        const bool negated = takeWord(u"NOT");
        if (takeWord(u"BETWEEN")) {
            const auto lo = value();
            // This AND belongs to BETWEEN and is taken here, before conjunction() can see it; a
            // further AND after the second date joins the next term.
            if (!lo || !takeWord(u"AND"))
                return std::nullopt;
            const auto hi = value();
            if (!hi)
                return std::nullopt;
            if (negated)
                return outside(*lo, *hi);
            // The upper date counts whole: BETWEEN 01/03/2021 AND 09/03/2021 ends at "<
            // '2021-03-10'".
            return u'(' + from(*lo, ">=") + QStringLiteral(" AND ") + to(*hi, "<") + u')';
        }
        if (takeWord(u"IN")) {
            if (!take(Token::Open))
                return std::nullopt;
            QStringList days;
            do {
                const auto v = value();
                if (!v)
                    return std::nullopt;
                // Each listed date becomes its own range, joined by OR, because an SQL IN list
                // would miss date-times within the day.
                days << within(*v);
            } while (take(Token::Comma));
            if (!take(Token::Close))
                return std::nullopt;
            const QString in = group(days, u" OR ");
            return negated ? QStringLiteral("(NOT ") + in + u')' : in;
        }
        // NOT is read only before BETWEEN or IN.
        if (negated)
            return std::nullopt;
        const auto v = value();
        if (!v)
            return std::nullopt;
        return within(*v);
    }

    QList<Token> m_tokens;
    qsizetype m_at = 0;
    QString m_column;
    // A view, not a copy: the caller's format text must outlive the parser.
    QStringView m_format;
};

// SQL of the user's own, with each quoted date of the format as its ISO literal.
QString withIsoDates(QStringView condition, QStringView format)
{
    QString out;
    qsizetype i = 0;
    while (i < condition.size()) {
        if (condition[i] != u'\'') {
            out += condition[i++];
            continue;
        }
        qsizetype j = i + 1;
        QString text;
        while (j < condition.size()) {
            if (condition[j] == u'\'') {
                if (j + 1 < condition.size() && condition[j + 1] == u'\'') {
                    text += u'\'';
                    j += 2;
                    continue;
                }
                break;
            }
            text += condition[j++];
        }
        // The quote is never closed: the rest is copied as typed.
        if (j >= condition.size()) {
            out += condition.mid(i);
            break;
        }
        const auto span = readQuoted(text, format);
        // Only the start of the span is used, since the SQL around the date is not understood
        // here: "= DATE('09/03/2021')" becomes "= DATE('2021-03-09')". Quoted text that is not a
        // date keeps its quotes and content.
        out += span ? literal(span->fromDate, span->fromTime) : condition.mid(i, j - i + 1).toString();
        i = j + 1;
    }
    return out;
}

} // namespace

QString QbeDateCondition::term(const QString& column, QStringView condition, QStringView format)
{
    const QStringView c = condition.trimmed();
    if (auto tokens = tokenize(c)) {
        if (auto sql = Parser(std::move(*tokens), column, format).parse())
            return *sql;
    }
    // Text that starts with a digit has no operator to follow the column name, so it is reported
    // to the user instead of being sent as SQL.
    if (!c.isEmpty() && c.front().isDigit())
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida para %2").arg(c.toString(), column));
    return u'(' + column + u' ' + withIsoDates(c, format) + u')';
}

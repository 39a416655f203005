/*
 * Builds the filter and sort text for a statement from the rows of the grid. build() walks the
 * rows in order, asks term() for each fragment, skips the empty ones, adds the connectors and ends
 * with orderBy(). term() first drops conditions that cannot be used, then takes EXPR text as
 * written, and only after that branches on the row's type, handing dates to QbeDateCondition. The
 * prefix, placeholder and sort items must be set beforehand; building does not change them.
 */
#include "qbe/builder/QbeConditionText.h"

#include "qbe/builder/QbeDateCondition.h"
#include "qbe/builder/QbeSortOrder.h"
#include "qbe/builder/QbeSqlLiteral.h"

#include <QRegularExpression>

namespace {

bool startsWithDigit(QStringView s)
{
    return !s.isEmpty() && s.front().isDigit();
}

// The condition starts with the word w (a blank or "(" follows, or nothing).
bool startsWithWord(QStringView s, QStringView w)
{
    if (!s.startsWith(w, Qt::CaseInsensitive))
        return false;
    if (s.size() == w.size())
        return true;
    // The character after the word decides: "IN(1,2)" and "in (1,2)" match, while "Ingrid" is not
    // taken for the operator.
    const QChar next = s[w.size()];
    return next.isSpace() || next == u'(';
}

} // namespace

QString QbeConditionText::prefixFor(const QbeStatement& statement, const QbeFieldDescriptors& rows)
{
    if (statement.joinsTables() || statement.tableRef().isEmpty())
        return {};
    // One matching row is enough, and the prefix then goes to every unqualified name, not just to
    // that field.
    for (const QbeFieldDescriptor& d : rows) {
        if (d.sqlName.contains(u"COD_EMPL", Qt::CaseInsensitive))
            return statement.tableRef() + u'.';
    }
    return {};
}

bool QbeConditionText::isForbiddenExpression(QStringView condition)
{
    if (!condition.contains(u"EXPR", Qt::CaseInsensitive))
        return false;
    static const QStringView keywords[] = {u"SELECT", u"INSERT", u"DELETE", u"UPDATE",
                                           u"CREATE", u"ALTER",  u"MODIFY", u"DROP"};
    // Matches anywhere in the text, not on whole words: "EXPR(LAST_UPDATE)" is refused too,
    // because it contains UPDATE.
    for (QStringView k : keywords) {
        if (condition.contains(k, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QChar QbeConditionText::dateSeparator(QStringView format)
{
    for (QChar c : format) {
        if (!c.isLetter())
            return c;
    }
    return u'/';
}

bool QbeConditionText::hasPlaceholderLetters(QStringView condition, QStringView placeholder)
{
    const QChar sep = dateSeparator(placeholder);
    auto isLetter = [](QChar c) {
        const QChar u = c.toUpper();
        return u == u'Y' || u == u'M' || u == u'D';
    };
    // With "dd/mm/yyyy", "09/mm/yyyy" is caught by the m after the first slash, while "09/03/2021"
    // has digits around both.
    for (qsizetype i = 0; i < condition.size(); ++i) {
        if (condition[i] != sep)
            continue;
        if ((i > 0 && isLetter(condition[i - 1])) || (i + 1 < condition.size() && isLetter(condition[i + 1])))
            return true;
    }
    return false;
}

bool QbeConditionText::isUnfilled(const QString& condition) const
{
    const QString c = condition.trimmed();
    return c.isEmpty() || c == m_datePlaceholder;
}

QString QbeConditionText::qualified(const QString& name) const
{
    // A name with a dot already says its table; a second prefix would break it.
    return name.contains(u'.') ? name : m_prefix + name;
}

QString QbeConditionText::term(const QbeFieldDescriptor& row) const
{
    const QString c = row.condition.trimmed();
    if (c.isEmpty() || isForbiddenExpression(c) || c == m_datePlaceholder)
        return {};
    const bool hasExpr = c.contains(u"EXPR", Qt::CaseInsensitive);
    // A half-filled date counts as an untouched row. Passed on, "09/mm/yyyy" would make
    // QbeDateCondition throw, since it starts with a digit.
    if (row.type == QbeFieldDescriptor::Date && hasPlaceholderLetters(c, m_datePlaceholder))
        return {};
    if (row.type == QbeFieldDescriptor::Text && c.contains(u"''") && !hasExpr)
        return {};

    // The parentheses must run to the end of the condition. "EXPR(A > B)" becomes "(A > B)", with
    // no column name put before it.
    static const QRegularExpression expr(QStringLiteral("\\bexpr\\b\\s*\\(.*\\)$"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = expr.match(c);
    if (m.hasMatch()) {
        // The expression goes in as written, without its marker.
        static const QRegularExpression marker(QStringLiteral("\\bexpr\\b\\s*"),
                                               QRegularExpression::CaseInsensitiveOption);
        QString out = c;
        // Starts at the match found above, so the marker removed is the one that opens those
        // parentheses.
        const QRegularExpressionMatch mm = marker.match(out, m.capturedStart());
        out.remove(mm.capturedStart(), mm.capturedLength());
        return out;
    }

    const QString n = qualified(row.sqlName);
    if (row.type == QbeFieldDescriptor::Date)
        return QbeDateCondition::term(n, c, m_datePlaceholder);
    // A leading digit means equality: "5" gives "(N=5)", while "> 5" brings its own operator and
    // gives "(N > 5)".
    if (row.type == QbeFieldDescriptor::Other) {
        if (!startsWithDigit(c))
            return u'(' + n + u' ' + c + u')';
        return u'(' + n + u'=' + c + u')';
    }

    const bool memo = row.type == QbeFieldDescriptor::Memo;
    if (c.contains(u"NULL")) {
        if (memo)
            return u'(' + n + u' ' + c + u')';
        return QStringLiteral("(UPPER(") + n + QStringLiteral(") ") + c + u')';
    }
    if (memo) {
        if (startsWithWord(c, u"IN"))
            return {};
        return u'(' + n + QStringLiteral(" like ") + QbeSqlLiteral::quoted(c) + u')';
    }
    // The user's own operator is kept with its operand as typed, so these comparisons get no
    // UPPER.
    if (startsWithWord(c, u"in") || c.startsWith(u'=') || c.startsWith(u"<>"))
        return u'(' + n + u' ' + c + u')';
    return QStringLiteral("(UPPER(") + n + QStringLiteral(") like UPPER(") + QbeSqlLiteral::quoted(c) + QStringLiteral("))");
}

QString QbeConditionText::orderBy() const
{
    if (m_sortItems.isEmpty())
        return {};
    QString out = QStringLiteral(" order by ");
    for (qsizetype i = 0; i < m_sortItems.size(); ++i) {
        if (i > 0)
            out += u',';
        const QString& item = m_sortItems[i];
        out += qualified(QbeSortOrder::name(item));
        out += QbeSortOrder::isDescending(item) ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    }
    return out;
}

QString QbeConditionText::build(const QbeFieldDescriptors& rows) const
{
    QString out;
    bool first = true;
    for (const QbeFieldDescriptor& row : rows) {
        const QString t = term(row);
        if (t.isEmpty())
            continue;
        // The flag falls only after a term was written, so empty rows at the start do not use up
        // the WHERE. Without opensWhere even the first term gets " and ", which needs a condition
        // already in the statement.
        if (first && m_opensWhere)
            out += QStringLiteral(" where  ");
        else
            out += QStringLiteral(" and ");
        first = false;
        out += t;
    }
    return out + orderBy();
}

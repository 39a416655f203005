/*
 * Breaks a SELECT statement into its select list, tables and conditions by locating keywords, not
 * by parsing the full grammar. analyze finds FROM, WHERE and the tail at top level, cuts the text
 * between them, and passes the comma-separated pieces to parseSelectItem and parseFromItem. The
 * lookups then work on the stored result without going back to the text. sqlNameFor depends on
 * both halves: the tables and the join flag decide whether the select list is consulted at all.
 */
#include "qbe/builder/QbeStatement.h"

#include "qbe/builder/QbeSqlScan.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr QStringView kTailKeywords[] = {u"GROUP", u"HAVING", u"ORDER", u"UNION", u"EXCEPT", u"INTERSECT"};
// Words that can stand where an alias would. In "BI_ZELCU LEFT JOIN ..." the second word is LEFT,
// and without this list parseTable would take it for the alias.
constexpr QStringView kJoinWords[] = {u"JOIN", u"INNER", u"LEFT", u"RIGHT", u"FULL", u"CROSS",
                                      u"NATURAL", u"OUTER", u"ON", u"USING"};

bool isJoinWord(QStringView w)
{
    return std::any_of(std::begin(kJoinWords), std::end(kJoinWords),
                       [&](QStringView k) { return w.compare(k, Qt::CaseInsensitive) == 0; });
}

qsizetype firstOf(QStringView text, qsizetype from, std::initializer_list<QStringView> words)
{
    qsizetype best = -1;
    for (QStringView w : words) {
        const qsizetype p = qbesql::findKeyword(text, w, from);
        if (p >= 0 && (best < 0 || p < best))
            best = p;
    }
    return best;
}

// Takes the earliest position found, not the first keyword in the list, so the order of
// kTailKeywords does not matter.
qsizetype tailStart(QStringView text, qsizetype from)
{
    qsizetype best = -1;
    for (QStringView w : kTailKeywords) {
        const qsizetype p = qbesql::findKeyword(text, w, from);
        if (p >= 0 && (best < 0 || p < best))
            best = p;
    }
    return best;
}

QString unquoteName(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'[') )
        name = name.mid(1, name.size() - 2);
    return name;
}

// A table of the FROM part: "BI_ZELCU", "BI_ZELCU Z", "BI_ZELCU AS Z", "(SELECT ...) X".
QbeTableRef parseTable(QStringView piece)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = piece.toString().split(blanks, Qt::SkipEmptyParts);
    QbeTableRef ref;
    if (words.isEmpty())
        return ref;
    ref.table = words.first();
    // next is the index of the alias candidate: for "BI_ZELCU AS Z" it moves from 1 to 2, and for
    // "BI_ZELCU Z" it stays at 1.
    int next = 1;
    if (next < words.size() && words[next].compare(u"AS", Qt::CaseInsensitive) == 0)
        ++next;
    if (next < words.size() && !isJoinWord(words[next]))
        ref.alias = words[next];
    return ref;
}

// Splits one comma item of the FROM part at its JOIN keywords.
QVector<QbeTableRef> parseFromItem(QStringView item, bool* joined)
{
    QVector<QbeTableRef> refs;
    qsizetype start = 0;
    for (;;) {
        // "A X LEFT JOIN B Y ON X.K = Y.K" is read in two rounds. The first piece, "A X LEFT",
        // gives table A with alias X; the second, "B Y ON ...", is cut at ON and gives table B
        // with alias Y.
        const qsizetype join = qbesql::findKeyword(item, u"JOIN", start);
        QStringView piece = item.mid(start, join < 0 ? item.size() - start : join - start);
        if (start > 0) {
            // The table after JOIN ends at its ON / USING condition.
            const qsizetype cond = firstOf(piece, 0, {u"ON", u"USING"});
            if (cond >= 0)
                piece = piece.left(cond);
        }
        const QbeTableRef ref = parseTable(piece);
        if (!ref.table.isEmpty())
            refs << ref;
        if (join < 0)
            break;
        *joined = true;
        // Continues after the four letters of JOIN. A start above zero also tells the next round
        // that its piece may carry a condition.
        start = join + 4;
    }
    return refs;
}

QbeSelectItem parseSelectItem(const QString& item)
{
    QbeSelectItem out;
    // Only a top-level AS counts, so the one inside "CAST(A AS INTEGER)" is not mistaken for a
    // column alias.
    const qsizetype as = qbesql::findKeyword(item, u"AS");
    if (as > 0) {
        out.expression = item.left(as).trimmed();
        out.outputName = unquoteName(item.mid(as + 2));
        return out;
    }
    out.expression = item;
    // A bare column alias: a trailing word after a blank that follows a complete operand.
    qsizetype w = item.size();
    while (w > 0 && qbesql::isWordChar(item[w - 1]))
        --w;
    if (w < item.size() && w > 0 && item[w - 1].isSpace()) {
        const QString word = item.mid(w);
        const QString before = item.left(w).trimmed();
        const QChar last = before.isEmpty() ? QChar() : before.back();
        // The word is an alias only when a finished operand precedes it. "Z.NOM_CURS CURSO" yields
        // the alias CURSO, but in "A + B" the text before B ends in an operator, so B stays in the
        // expression. END and NULL are excluded because they close "CASE ... END" and "A IS NULL".
        const bool operandEnds = qbesql::isWordChar(last) || last == u')' || last == u'"' || last == u'\'';
        const bool keyword = word.compare(u"END", Qt::CaseInsensitive) == 0
            || word.compare(u"NULL", Qt::CaseInsensitive) == 0;
        if (operandEnds && !keyword && !before.isEmpty()) {
            out.expression = before;
            out.outputName = word;
            return out;
        }
    }
    if (item == u"*" || item.endsWith(u".*")) {
        out.star = true;
        return out;
    }
    // A plain column such as "Z.NOM_CURS" is named by its last part, NOM_CURS. Other expressions,
    // such as "COUNT(*)", keep their whole text as the name.
    static const QRegularExpression column(QStringLiteral("^[\\w$#\"]+(\\.[\\w$#\"]+)*$"));
    if (column.match(item).hasMatch())
        out.outputName = unquoteName(item.mid(item.lastIndexOf(u'.') + 1));
    else
        out.outputName = item;
    return out;
}

} // namespace

QbeStatement QbeStatement::analyze(QStringView sql)
{
    QbeStatement st;
    st.m_text = sql.toString();
    const qsizetype from = qbesql::findKeyword(sql, u"FROM");

    QStringView select = from < 0 ? sql : sql.left(from);
    select = select.trimmed();
    if (qbesql::startsWithKeyword(select, u"SELECT"))
        select = select.mid(6).trimmed();
    // The quantifier is removed so that it does not become part of the first select item.
    for (QStringView quantifier : {QStringView(u"DISTINCT"), QStringView(u"ALL")}) {
        if (qbesql::startsWithKeyword(select, quantifier))
            select = select.mid(quantifier.size()).trimmed();
    }
    if (!select.isEmpty()) {
        for (const QString& item : qbesql::splitTopLevel(select, u','))
            st.m_selectItems << parseSelectItem(item);
    }
    if (from < 0)
        return st;

    const qsizetype afterFrom = from + 4;
    const qsizetype where = qbesql::findKeyword(sql, u"WHERE", afterFrom);
    // Positions for "SELECT * FROM BI_ZELCU Z WHERE Z.COD_EMPR = 1": FROM is at 9, so afterFrom is
    // 13, and WHERE is at 25. The FROM part is the text from 13 to 25, trimmed, and the conditions
    // start at 30. With no tail they run to the end of the text.
    const qsizetype tail = tailStart(sql, where < 0 ? afterFrom : where + 5);
    qsizetype fromEnd = where >= 0 ? where : (tail >= 0 ? tail : sql.size());
    st.m_fromList = sql.mid(afterFrom, fromEnd - afterFrom).trimmed().toString();
    if (where >= 0) {
        st.m_hasWhere = true;
        const qsizetype condEnd = tail >= 0 ? tail : sql.size();
        st.m_whereConditions = sql.mid(where + 5, condEnd - where - 5).trimmed().toString();
    }

    const QStringList items = qbesql::splitTopLevel(st.m_fromList, u',');
    // Must be set before the loop, because parseFromItem only ever switches the flag on when it
    // meets a JOIN.
    st.m_joins = items.size() > 1;
    for (const QString& item : items)
        st.m_tables << parseFromItem(item, &st.m_joins);
    return st;
}

bool QbeStatement::namesTable(QStringView table) const
{
    return std::any_of(m_tables.begin(), m_tables.end(),
                       [&](const QbeTableRef& t) { return t.table.compare(table, Qt::CaseInsensitive) == 0; });
}

QString QbeStatement::qualifierOf(QStringView table) const
{
    // The first match wins, so a table joined to itself is answered with its first qualifier.
    for (const QbeTableRef& t : m_tables) {
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return t.qualifier();
    }
    return QString();
}

QString QbeStatement::sqlNameFor(QStringView fieldName, int position) const
{
    const QString name = fieldName.toString();
    if (!m_joins)
        return hasAlias() ? alias() + u'.' + name : name;

    // The expression is returned instead of the output name because standard SQL does not allow
    // column aliases in a WHERE clause: for "E.NOM_EMPL AS NOMBRE", the field NOMBRE gives
    // E.NOM_EMPL.
    for (const QbeSelectItem& item : m_selectItems) {
        if (!item.star && item.outputName.compare(name, Qt::CaseInsensitive) == 0)
            return item.expression;
    }
    const auto star = std::find_if(m_selectItems.begin(), m_selectItems.end(),
                                   [](const QbeSelectItem& i) { return i.star; });
    if (star == m_selectItems.end()) {
        // The position is used only without a star item, since a star expands to an unknown number
        // of columns and shifts those after it.
        if (position >= 0 && position < m_selectItems.size())
            return m_selectItems[position].expression;
        return tableRef() + u'.' + name;
    }
    // Columns of a star item belong to its table ("E.*"), or to the main table ("*").
    const QString& e = star->expression;
    const QString qualifier = e.endsWith(u".*") ? e.left(e.size() - 2) : tableRef();
    return qualifier + u'.' + name;
}

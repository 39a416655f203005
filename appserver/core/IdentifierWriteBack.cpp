/*
 * Recognises one fixed UPDATE by pattern and appends a condition to it. guarded() relies on
 * matches() having accepted the text: such a statement ends in a WHERE with plain AND conditions,
 * so one more AND can follow.
 */
#include "appserver/core/IdentifierWriteBack.h"

#include "appserver/schema/TableDesc.h"

#include <QRegularExpression>
#include <QSet>

namespace IdentifierWriteBack {

bool matches(const QString& sql, const TableDesc& table)
{
    if (!table.column(u"ADJ_GUID") || table.primaryKey.isEmpty())
        return false;
    static const QRegularExpression shape(
        QStringLiteral("^\\s*UPDATE\\s+(\\w+)\\s+SET\\s+ADJ_GUID\\s*=\\s*:P_ADJ_GUID\\s*,\\s*ACT_USUA\\s*=\\s*:P_ACT_USUA\\s*,"
                       "\\s*ACT_HORA\\s*=\\s*:P_ACT_HORA\\s*,\\s*ACT_ESTA\\s*=\\s*:P_ACT_ESTA\\s+WHERE\\s+(.+?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(sql);
    if (!m.hasMatch() || m.captured(1).compare(table.name, Qt::CaseInsensitive) != 0)
        return false;
    static const QRegularExpression conjunction(QStringLiteral("\\s+AND\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression condition(QStringLiteral("^(\\w+)\\s*=\\s*:P_(\\w+)$"), QRegularExpression::CaseInsensitiveOption);
    QSet<QString> named;
    for (const QString& part : m.captured(2).split(conjunction)) {
        const QRegularExpressionMatch c = condition.match(part.trimmed());
        // The marker must carry the name of the column it is compared with, so K1 = :P_K2 is
        // turned down.
        if (!c.hasMatch() || c.captured(1).compare(c.captured(2), Qt::CaseInsensitive) != 0 || !table.isKeyColumn(c.captured(1)))
            return false;
        const QString column = c.captured(1).toUpper();
        if (named.contains(column))
            return false;
        named.insert(column);
    }
    // The set holds distinct key columns only, so equal sizes mean the whole key is named; for a
    // key of K1 and K2, K1 alone gives 1 against 2 and fails.
    return named.size() == table.primaryKey.size();
}

QString guarded(const QString& sql)
{
    return sql.trimmed() + QStringLiteral(" AND ADJ_GUID IS NULL");
}

} // namespace IdentifierWriteBack

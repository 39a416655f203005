#include "host/session/FilterTokenRule.h"

#include "host/session/SuiteText.h"

namespace {

constexpr QChar kBlank = u' ';
constexpr QChar kQuote = u'"';

bool beginsWithAnd(const QString& token)
{
    return token.startsWith(QStringLiteral("AND"), Qt::CaseInsensitive);
}

} // namespace

QStringList FilterTokenRule::tokens(const QString& filter)
{
    QStringList result;
    QString rest = filter;
    while (!suitetext::trim(rest).isEmpty()) {
        QString token;
        const QString trimmedRest = suitetext::trim(rest);
        qsizetype cursor = 0;
        for (;;) {
            if (cursor >= rest.size()) {
                // Every character has been walked without a separator: the rest is one token.
                result.append(suitetext::trim(token));
                rest.clear();
                break;
            }
            const QChar c = rest.at(cursor);
            if (c != kBlank && c != kQuote)
                token.append(c);
            if (c == kBlank || suitetext::trim(token) == trimmedRest) {
                result.append(suitetext::trim(token));
                // The token is made of the characters walked so far, so its first occurrence
                // starts the text; an empty token removes nothing and the trim below moves on.
                if (!token.isEmpty()) {
                    const qsizetype at = rest.indexOf(token);
                    if (at >= 0)
                        rest.remove(at, token.size());
                }
                rest = suitetext::trim(rest);
                break;
            }
            if (c == kQuote) {
                rest.remove(0, 1);
                const qsizetype closing = rest.indexOf(kQuote);
                if (closing >= 0) {
                    result.append(suitetext::trim(rest.left(closing)));
                    rest = suitetext::trim(rest.mid(closing + 1));
                } else {
                    result.append(QString());
                    rest = suitetext::trim(rest);
                }
                break;
            }
            ++cursor;
        }
    }
    return result;
}

QString FilterTokenRule::reduce(const QString& filter)
{
    if (suitetext::trim(filter).isEmpty())
        return filter;
    QString kept;
    for (const QString& token : tokens(filter)) {
        if (beginsWithAnd(token))
            kept = token;
    }
    return kept;
}

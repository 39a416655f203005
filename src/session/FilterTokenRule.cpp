#include "session/FilterTokenRule.h"

#include "session/SuiteText.h"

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
    // The remaining text is the range [begin, end) of the filter: tokens only ever leave
    // from its front, and its trimmed end never moves, so no text is copied or shifted.
    const QStringView text(filter);
    qsizetype end = text.size();
    while (end > 0 && suitetext::isBlankOrControl(text.at(end - 1)))
        --end;
    auto skipBlanks = [&](qsizetype at) {
        while (at < end && suitetext::isBlankOrControl(text.at(at)))
            ++at;
        return at;
    };
    auto trimmed = [](QStringView part) { return suitetext::trim(part.toString()); };

    QStringList result;
    qsizetype begin = 0;
    while (skipBlanks(begin) < end) {
        qsizetype cursor = begin;
        for (;;) {
            const QChar c = text.at(cursor);
            // The characters walked so far are the token: none of them is a blank or a quote.
            // It equals the trimmed remaining text once the last character of that text is in.
            const bool whole = c != kQuote && cursor == end - 1;
            if (c == kBlank || whole) {
                const qsizetype tokenEnd = c == kBlank ? cursor : cursor + 1;
                result.append(trimmed(text.sliced(begin, tokenEnd - begin)));
                begin = skipBlanks(tokenEnd);
                break;
            }
            if (c == kQuote) {
                // The first character of the remaining text goes, and the token runs to the
                // next quote.
                const qsizetype open = begin + 1;
                const qsizetype closing = text.first(end).indexOf(kQuote, open);
                if (closing >= 0) {
                    result.append(trimmed(text.sliced(open, closing - open)));
                    begin = skipBlanks(closing + 1);
                } else {
                    result.append(QString());
                    begin = skipBlanks(open);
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

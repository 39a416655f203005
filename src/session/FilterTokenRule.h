#pragma once
// The reduction of the initial filter that the host passes at load time. The filter is
// read as blank-separated tokens, where a double-quoted part is one token that keeps its
// inner blanks; only the last token beginning with "AND" (any case) survives.
//
//     FilterTokenRule::reduce(R"(cod_empl 1234 "AND COD_EMPL = 1234")")  // "AND COD_EMPL = 1234"
//     FilterTokenRule::reduce("   ")                                    // "   " (left as it came)
#include <QString>
#include <QStringList>

class FilterTokenRule {
public:
    // The filter as it is stored: unchanged when it is blank, otherwise the last token that
    // begins with "AND", or empty when none does.
    static QString reduce(const QString& filter);

    // The tokens in the order they are taken off the text, each trimmed. A quoted token
    // without its closing quote is empty, and the text after the quote is tokenised on.
    static QStringList tokens(const QString& filter);
};

#pragma once
// Reading statement text at its top level: outside quoted literals ('it''s'), quoted
// names ("A B") and parentheses. Keywords match whole words, without regard to case, so
// a column FEC_FROM or a sub-select in the select list never looks like the statement's
// own FROM.
//
//     qbesql::findKeyword(u"SELECT (SELECT 1 FROM X) FROM T", u"FROM"); // 25
#include <QString>
#include <QStringList>
#include <QStringView>

namespace qbesql {

// Position of the first top-level occurrence of keyword at or after from; -1 when absent.
qsizetype findKeyword(QStringView text, QStringView keyword, qsizetype from = 0);

// The text split at top-level occurrences of separator; pieces are trimmed.
QStringList splitTopLevel(QStringView text, QChar separator);

// True when text, after leading blanks, begins with keyword as a whole word.
bool startsWithKeyword(QStringView text, QStringView keyword);

// Characters that may continue a word (letters, digits, '_', '$', '#').
bool isWordChar(QChar c);

} // namespace qbesql

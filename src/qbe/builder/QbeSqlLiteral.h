#pragma once
// Values written into query-by-example statements as SQL text. Text is quoted with its
// quotes doubled, so it can never end the literal; numbers and dates are read first and
// written in a canonical form, so nothing but the value reaches the statement.
//
//     QbeSqlLiteral::quoted(u"O'Neil");                 // 'O''Neil'
//     QbeSqlLiteral::companyCode(u" 12 ");              // 12
//     QbeSqlLiteral::parseDate(u"31/01/2024", u"dd/mm/yyyy"); // 2024-01-31
#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

class QbeSqlLiteral {
public:
    static QString quoted(QStringView text);

    // The company to restrict to: none for an empty code or 0; EConvertError when the
    // code is not a whole number.
    static std::optional<qint64> companyCode(QStringView code);

    // A date written as "yyyy-MM-dd", or in the day, month and year order of format
    // ("dd/mm/yyyy", "MM-dd-yy", ...) between any separators; two-digit years fall in
    // 1950..2049. Invalid when the text is not such a date.
    static QDate parseDate(QStringView text, QStringView format);
    // 'yyyy-MM-dd', as the database compares dates and date-times.
    static QString dateLiteral(const QDate& date);
};

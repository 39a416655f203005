/*
 * Converts user-entered values for use in SQL text, keeping no state between calls. Company codes
 * and dates are parsed into a number or a QDate, while free text is only quoted. A date typed in
 * the dialog's format goes through parseDate to a QDate, and dateLiteral turns that into a quoted
 * literal by way of quoted.
 */
#include "qbe/builder/QbeSqlLiteral.h"

#include "platform/core/Exception.h"

#include <QRegularExpression>

#include <algorithm>

QString QbeSqlLiteral::quoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (QChar c : text) {
        if (c == u'\'')
            out += u'\'';
        out += c;
    }
    out += u'\'';
    return out;
}

std::optional<qint64> QbeSqlLiteral::companyCode(QStringView code)
{
    const QStringView trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Text such as "12a" or "1.5", or a number beyond 64 bits, leaves ok false and raises the
    // error below.
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("Código de empresa no válido: '%1'").arg(trimmed));
    if (value == 0)
        return std::nullopt;
    return value;
}

QDate QbeSqlLiteral::parseDate(QStringView text, QStringView format)
{
    // The ISO form is tried first whatever the format says, so "2024-01-31" is read correctly even
    // under "dd/mm/yyyy".
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression parts(QStringLiteral("^(\\d{1,4})[^\\d]+(\\d{1,4})[^\\d]+(\\d{1,4})$"));
    const QString t = text.trimmed().toString();
    if (const auto m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());

    const auto m = parts.match(t);
    if (!m.hasMatch())
        return QDate();
    // The order of day, month and year in the format; day-month-year when it names none.
    const QString f = format.toString().toLower();
    struct Slot {
        QChar letter;
        qsizetype at;
    };
    Slot order[] = {{u'd', f.indexOf(u'd')}, {u'm', f.indexOf(u'm')}, {u'y', f.indexOf(u'y')}};
    if (order[0].at < 0 || order[1].at < 0 || order[2].at < 0) {
        order[0].at = 0;
        order[1].at = 1;
        order[2].at = 2;
    }
    // Sorting by position lines the letters up with the captured groups: "MM-dd-yy" gives m at 0,
    // d at 3 and y at 6, so the groups are month, day, year.
    std::sort(std::begin(order), std::end(order), [](const Slot& a, const Slot& b) { return a.at < b.at; });
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString digits = m.captured(i + 1);
        const int v = digits.toInt();
        if (order[i].letter == u'd')
            day = v;
        else if (order[i].letter == u'm')
            month = v;
        else {
            year = v;
            // With up to two digits, 49 becomes 2049 and 50 becomes 1950; four digits are taken as
            // written.
            if (digits.size() <= 2)
                year += v < 50 ? 2000 : 1900;
            else if (digits.size() == 3)
                return QDate();
        }
    }
    return QDate(year, month, day);
}

QString QbeSqlLiteral::dateLiteral(const QDate& date)
{
    return quoted(date.toString(QStringLiteral("yyyy-MM-dd")));
}

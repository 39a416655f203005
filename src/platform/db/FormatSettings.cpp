/*
 * Formats dates and times through Qt patterns and reads them back by collecting runs of digits
 * instead of matching the pattern. Parsing accepts ISO text first; other text is split into
 * numbers, which are handed to day, month and year in the order the date pattern names them.
 * Failures travel as invalid QDate, QTime or QDateTime values, so callers test isValid(). The
 * process-wide set lives in one function-local static that setCurrent replaces as a whole, and a
 * reference obtained from current() sees that replacement.
 */
#include "platform/db/FormatSettings.h"

#include "platform/core/WallClock.h"

#include <QLocale>
#include <QVector>

namespace {
FormatSettings& currentSettings()
{
    static FormatSettings settings;
    return settings;
}

// Runs of digits of a text, in order; false when anything but digits, blanks and
// separators appears.
bool digitGroups(QStringView text, QVector<int>* groups, QVector<int>* widths)
{
    int value = 0;
    int width = 0;
    for (QChar ch : text) {
        if (ch.isDigit()) {
            // Nine digits at most keep the value below 1,000,000,000, which fits an int; a tenth
            // digit refuses the whole text.
            if (width >= 9)
                return false;
            value = value * 10 + ch.digitValue();
            ++width;
            continue;
        }
        // Whatever is neither digit nor letter ends a run, so "12-03/2024" gives 12, 3, 2024 with
        // widths 2, 2, 4.
        if (ch.isLetter())
            return false;
        if (width > 0) {
            groups->append(value);
            widths->append(width);
            value = 0;
            width = 0;
        }
    }
    // A run that reaches the end of the text has no separator after it to close it.
    if (width > 0) {
        groups->append(value);
        widths->append(width);
    }
    return true;
}

// Order of day ('d'), month ('M') and year ('y') in a date pattern.
QString dateOrder(const QString& pattern)
{
    // "yyyy/MM/dd" gives "yMd"; repeated letters count once.
    QString order;
    for (QChar ch : pattern) {
        const char c = ch.toLatin1();
        if ((c == 'd' || c == 'M' || c == 'y') && !order.contains(QLatin1Char(c)))
            order.append(QLatin1Char(c));
    }
    // Letters the pattern lacks go at the end, so the result has three in any case: "MM/yy" gives
    // "Myd".
    for (char c : {'d', 'M', 'y'})
        if (!order.contains(QLatin1Char(c)))
            order.append(QLatin1Char(c));
    return order;
}

QDate dateFromGroups(const QVector<int>& g, const QVector<int>& w, const QString& pattern)
{
    if (g.size() < 2 || g.size() > 3)
        return {};
    const QString order = dateOrder(pattern);
    int day = 0, month = 0, year = QDate::currentDate().year();
    int yearWidth = 4;
    int gi = 0;
    for (QChar c : order) {
        // Two groups are a day and a month: "5/3" under dd/MM/yyyy is 5 March of the current year.
        // The group index does not advance for the skipped year.
        if (c == QLatin1Char('y') && g.size() == 2)
            continue;
        if (gi >= g.size())
            break;
        if (c == QLatin1Char('d'))
            day = g[gi];
        else if (c == QLatin1Char('M'))
            month = g[gi];
        else {
            year = g[gi];
            yearWidth = w[gi];
        }
        ++gi;
    }
    // The written width decides, not the value: "24" becomes 2024 and "75" becomes 1975, while
    // "0024" stays year 24.
    if (yearWidth <= 2)
        year += year < 50 ? 2000 : 1900;
    // Parts out of range, such as 31/2, give an invalid date here, so no earlier check is needed.
    return QDate(year, month, day);
}

QTime timeFromText(QStringView text)
{
    QString t = text.trimmed().toString();
    int addHours = 0;
    const QString upper = t.toUpper();
    // The suffix has to go before the split into digits, because digitGroups refuses letters.
    if (upper.endsWith(QLatin1String("PM")) || upper.endsWith(QLatin1String("AM"))) {
        addHours = upper.endsWith(QLatin1String("PM")) ? 12 : 0;
        t.chop(2);
        t = t.trimmed();
        if (t.isEmpty())
            return {};
    }
    QVector<int> g, w;
    if (!digitGroups(t, &g, &w) || g.isEmpty() || g.size() > 4)
        return {};
    int h = g[0];
    // Twelve-hour clock: 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. Hour 0 or 13 with a
    // suffix is refused.
    if (addHours != 0 || upper.endsWith(QLatin1String("AM"))) {
        if (h < 1 || h > 12)
            return {};
        h = h % 12 + addHours;
    }
    int ms = 0;
    if (g.size() == 4) {
        // Fractions: "5" is 500 ms, "05" 50 ms, "005" 5 ms.
        ms = g[3];
        for (int i = w[3]; i < 3; ++i)
            ms *= 10;
        // Digits past the third are cut, not rounded: "123456" ends as 123 ms.
        for (int i = 3; i < w[3]; ++i)
            ms /= 10;
    }
    // Groups not given count as zero, so "8" is 08:00:00.
    return QTime(h, g.size() > 1 ? g[1] : 0, g.size() > 2 ? g[2] : 0, ms);
}
} // namespace

const FormatSettings& FormatSettings::current() { return currentSettings(); }

void FormatSettings::setCurrent(const FormatSettings& settings) { currentSettings() = settings; }

FormatSettings FormatSettings::withNumbersOf(const QLocale& locale) const
{
    FormatSettings fs = *this;
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // A longer decimal point does not fit a QChar, so the present separator stays.
    if (point.size() == 1)
        fs.decimalSeparator = point.at(0);
    // A locale that does not group (or groups with more than one character) keeps no
    // separator that could be taken for its decimal point.
    fs.thousandSeparator = group.size() == 1 && group.at(0) != fs.decimalSeparator ? group.at(0) : QChar();
    return fs;
}

QLocale FormatSettings::workstationLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Spanish, QLocale::Colombia);
    return system;
}

void FormatSettings::useWorkstationNumbers() { setCurrent(current().withNumbersOf(workstationLocale())); }

// The C locale keeps names and digits independent of the workstation's language.
QString FormatSettings::formatDate(const QDate& d) const { return QLocale::c().toString(d, dateFormat); }

QString FormatSettings::formatTime(const QTime& t) const { return QLocale::c().toString(t, timeFormat); }

QString FormatSettings::formatDateTime(const QDateTime& dt) const
{
    if (!dt.isValid())
        return QString();
    if (dt.time() == QTime(0, 0))
        return formatDate(dt.date());
    return formatDate(dt.date()) + QLatin1Char(' ') + formatTime(dt.time());
}

QString FormatSettings::formatWithPattern(const QDateTime& dt, const QString& pattern)
{
    return QLocale::c().toString(dt, pattern);
}

QDate FormatSettings::parseDate(const QString& text) const
{
    const QString t = text.trimmed();
    const QDate iso = QDate::fromString(t, Qt::ISODate);
    // The length test comes first so that t[4] exists. Text in the form "2024-03-05" is read as
    // ISO even when the date format starts with the day.
    if (iso.isValid() && t.size() == 10 && t[4] == QLatin1Char('-'))
        return iso;
    QVector<int> g, w;
    if (!digitGroups(t, &g, &w))
        return {};
    return dateFromGroups(g, w, dateFormat);
}

QTime FormatSettings::parseTime(const QString& text) const { return timeFromText(text); }

QDateTime FormatSettings::parseDateTime(const QString& text) const
{
    const QString t = text.trimmed();
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    // Sixteen characters reach the minutes, as in "2024-03-05T08:30". The date and time are taken
    // as written, so an offset in the text does not shift the hour.
    if (iso.isValid() && t.size() >= 16 && t[4] == QLatin1Char('-'))
        return wallclock::toDateTime(iso.date(), iso.time());
    // The date ends where the first blank after a digit is.
    qsizetype split = -1;
    for (qsizetype i = 1; i < t.size(); ++i)
        if (t[i].isSpace() && t[i - 1].isDigit()) {
            split = i;
            break;
        }
    // "5/3/2024 8:30" splits at index 8; without a split the whole text is the date and the time
    // is midnight.
    const QDate d = parseDate(split < 0 ? t : t.left(split));
    if (!d.isValid())
        return {};
    if (split < 0)
        return QDateTime(d, QTime(0, 0));
    const QTime tm = parseTime(t.mid(split));
    if (!tm.isValid())
        return {};
    return wallclock::toDateTime(d, tm);
}

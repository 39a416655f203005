#pragma once
// The session's text formats for dates, times and numbers, used by fields to turn values
// into text and back (asString, setAsString, displayText). One process-wide current set,
// changed by the session when it knows the user's formats.
//
//     FormatSettings fs = FormatSettings::current();
//     fs.dateFormat = QStringLiteral("yyyy/MM/dd");
//     FormatSettings::setCurrent(fs);
//
// Date and time formats are Qt patterns (dd, MM, yyyy, HH, mm, ss, zzz, AP). Parsing is
// lenient in the classic way: the day, month and year are read in the order the date
// format gives them, between any separators; two-digit years fall in 1950..2049; a
// missing year is the current one.
#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

struct FormatSettings {
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString timeFormat = QStringLiteral("HH:mm:ss");
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QString currencyString = QStringLiteral("$");
    int currencyDecimals = 2;

    static const FormatSettings& current();
    static void setCurrent(const FormatSettings& settings);

    // The number formats of a locale (its decimal and thousands separators), the other
    // formats as they are here.
    FormatSettings withNumbersOf(const QLocale& locale) const;
    // The locale whose number formats the workstation's user chose (LC_ALL, LC_NUMERIC,
    // LANG), Colombian Spanish when none is chosen (the C locale): "3,4", "24.678.060".
    static QLocale workstationLocale();
    // Makes the workstation's number formats current; programs call it at start-up and the
    // module when a host loads it. The date format stays the session's.
    static void useWorkstationNumbers();

    QString formatDate(const QDate& d) const;
    QString formatTime(const QTime& t) const;
    // Date and time; the time is left out at midnight, as the classic general format does.
    QString formatDateTime(const QDateTime& dt) const;
    // With an explicit pattern (a field's display format).
    static QString formatWithPattern(const QDateTime& dt, const QString& pattern);

    // Invalid results when the text does not read as a date / time / date-time.
    QDate parseDate(const QString& text) const;
    QTime parseTime(const QString& text) const;
    QDateTime parseDateTime(const QString& text) const;

    bool operator==(const FormatSettings&) const = default;
};

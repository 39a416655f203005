#pragma once
// A condition typed in a date row of the query-by-example grid, as SQL that selects what
// the user meant on every engine. The user writes dates in the dialog's format
// ("09/03/2021", "'09/03/2021'", with or without a time "09/03/2021 10:30"); the database
// compares ISO text (SQLite keeps dates and date-times as "yyyy-MM-dd[ HH:mm:ss.zzz]",
// PostgreSQL reads 'yyyy-MM-dd' whatever its date style). A date names its whole day (a
// time, its whole minute or second), so equality also finds date-times of that day:
//
//     QbeDateCondition::term(u"FEC_INIC", u"09/03/2021", u"dd/mm/yyyy");
//     // "(FEC_INIC >= '2021-03-09' AND FEC_INIC < '2021-03-10')"
//     QbeDateCondition::term(u"FEC_INIC", u"> '09/03/2021'", u"dd/mm/yyyy");
//     // "(FEC_INIC >= '2021-03-10')"
//
// Read: =, <>, !=, >, >=, <, <= followed by a date; a date alone (equality);
// [NOT] BETWEEN a AND b; [NOT] IN (a, b, ...); IS [NOT] NULL; such terms joined by AND and
// OR. Anything else is SQL of the user's own: it goes in as typed after "column ", with
// each quoted date of the format rewritten as its ISO literal (the start of its day).
// A condition that starts with a digit must read as above: EConvertError otherwise.
#include <QString>
#include <QStringView>

class QbeDateCondition {
public:
    static QString term(const QString& column, QStringView condition, QStringView format);
};

#pragma once
// One field offered to the query-by-example dialog: the name it takes in SQL, its label,
// its type letter and the condition the user entered for it the last time.
#include "platform/db/FieldType.h"

#include <QChar>
#include <QString>
#include <QVector>

struct QbeFieldDescriptor {
    // Type letters as the dialog reads them.
    static constexpr QChar Text = u'S';
    static constexpr QChar Date = u'D';
    static constexpr QChar Memo = u'M';
    static constexpr QChar Other = u'I';

    QString fieldName; // the dataset's field name; remembered conditions follow it
    QString sqlName;   // as it must appear in SQL ("Z.NOM_CURS", "UPPER(E.NOM_EMPL)")
    QString label;
    QChar type = Other;
    QString condition;

    // S for fixed or variable text, D for dates and date-times, M for memos, I otherwise.
    static QChar typeLetter(FieldType type);

    bool operator==(const QbeFieldDescriptor&) const = default;
};

using QbeFieldDescriptors = QVector<QbeFieldDescriptor>;

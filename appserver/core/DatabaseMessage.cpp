/*
 * Reduces a database error to its first line and its DETAIL lines, joined by spaces; the QSqlError
 * overload only picks which text to reduce.
 */
#include "appserver/core/DatabaseMessage.h"

#include <QSqlError>
#include <QStringList>

QString DatabaseMessage::forUser(const QSqlError& error)
{
    return forUser(error.databaseText().isEmpty() ? error.text() : error.databaseText());
}

QString DatabaseMessage::forUser(const QString& databaseText)
{
    // "ERROR: duplicate key", then "DETAIL: Key (a)=(1) exists." comes out as "duplicate key Key
    // (a)=(1) exists."
    QStringList kept;
    const QStringList lines = databaseText.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (i == 0) {
            if (line.startsWith(QLatin1String("ERROR:")))
                line = line.mid(6).trimmed();
            kept << line;
        } else if (line.startsWith(QLatin1String("DETAIL:"))) {
            kept << line.mid(7).trimmed();
        }
    }
    return kept.join(u' ');
}

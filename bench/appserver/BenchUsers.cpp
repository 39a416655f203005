/*
 * Makes benchmark users by copying the rows of TARVEL in four user tables under new user codes.
 * For each table it reads the column names from the database, deletes the earlier BENCH rows and
 * runs one prepared INSERT per user. One transaction spans all tables, so a partly copied set of
 * users is not committed.
 */
#include "BenchUsers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <stdexcept>

QString BenchUsers::code(int i)
{
    return QStringLiteral("BENCH%1").arg(i + 1, 3, 10, QLatin1Char('0'));
}

void BenchUsers::add(QSqlDatabase& db, bool postgres, int count)
{
    QSqlQuery q(db);
    if (!db.transaction())
        throw std::runtime_error(db.lastError().text().toStdString());
    for (const QString& table : {QStringLiteral("GN_USUAR"), QStringLiteral("GN_UEMPR"), QStringLiteral("SV_USERS"),
                                 QStringLiteral("SV_RIGHTS")}) {
        const QSqlRecord record = db.record(postgres ? table.toLower() : table);
        QStringList columns, values;
        for (int c = 0; c < record.count(); ++c) {
            const QString column = record.fieldName(c).toUpper();
            columns << column;
            // Each column selects itself except COD_USUA, which becomes the bound code. A user
            // with several rows in a table gets all of them copied by one INSERT.
            values << (column == QLatin1String("COD_USUA") ? QStringLiteral(":CODE") : column);
        }
        if (!q.exec(QStringLiteral("DELETE FROM %1 WHERE COD_USUA LIKE 'BENCH%'").arg(table)))
            throw std::runtime_error(q.lastError().text().toStdString());
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE COD_USUA = 'TARVEL'")
                      .arg(table, columns.join(u','), values.join(u',')));
        for (int i = 0; i < count; ++i) {
            q.bindValue(QStringLiteral(":CODE"), code(i));
            if (!q.exec())
                throw std::runtime_error(table.toStdString() + ": " + q.lastError().text().toStdString());
        }
    }
    if (!db.commit())
        throw std::runtime_error(db.lastError().text().toStdString());
}

/*
 * Opens a short-lived SQLite connection for one statement and closes it before returning. Problems
 * are reported as non-fatal expectations, so the function runs on and the caller may get an
 * invalid value.
 */
#include "support/EmbeddedDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace testsupport {

QVariant embeddedValue(const QString& sql, const QVariantList& values)
{
    const QString name = QStringLiteral("testsupport-embedded");
    QVariant first;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(qEnvironmentVariable("TARVEL_HOME") + QStringLiteral("/data/tarvel.db"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " " << sql.toStdString();
        if (q.next())
            first = q.value(0);
        q.finish();
        db.close();
    }
    // The handle and query went out of scope above, as Qt requires before a connection is removed;
    // the fixed name can then be used again.
    QSqlDatabase::removeDatabase(name);
    return first;
}

} // namespace testsupport

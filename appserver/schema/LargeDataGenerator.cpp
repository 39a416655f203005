#include "appserver/schema/LargeDataGenerator.h"

#include "appserver/schema/BulkInserter.h"
#include "appserver/schema/CourseRecordFactory.h"
#include "appserver/schema/DemoSeeder.h"
#include "appserver/schema/SchemaDescription.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The GN_CORMT rule: the counter never goes below the numbers already in the table.
void moveCounter(QSqlDatabase& db, int company, int last)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = ? WHERE COD_EMPR = ? AND NOM_TABL = 'BI_ZELCU' AND RMT_MAXI < ?"));
    q.addBindValue(last);
    q.addBindValue(company);
    q.addBindValue(last);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    q.prepare(QStringLiteral("SELECT 1 FROM GN_CORMT WHERE COD_EMPR = ? AND NOM_TABL = 'BI_ZELCU'"));
    q.addBindValue(company);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    if (q.next())
        return;
    q.finish();
    q.prepare(QStringLiteral("INSERT INTO GN_CORMT VALUES (?, 'BI_ZELCU', ?)"));
    q.addBindValue(company);
    q.addBindValue(last);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
}

} // namespace

LargeDataGenerator::Result LargeDataGenerator::generate(QSqlDatabase& db, const SqlDialect& dialect, int courseRecords,
                                                        bool withProfileRows, quint64 seed)
{
    // Over a database that holds other data the factory works with whatever companies,
    // employees and courses it finds there.
    if (!DemoSeeder::isSeeded(db))
        DemoSeeder::seed(db, dialect);
    Result result;
    if (dialect.engineCode() == u"SQLITE") {
        // The whole load is one transaction: a page cache that holds it avoids spilling
        // dirty pages to the file before the commit.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA cache_size = -262144"));
    }
    SqlTransactionGuard tx(db, dialect.beginWriteSql());
    CourseRecordFactory factory(db, seed);
    const SchemaDescription& s = SchemaDescription::standard();
    BulkInserter zelcu(db, dialect, *s.table(u"BI_ZELCU"));
    BulkInserter dtpnf(db, dialect, *s.table(u"BI_DTPNF"));
    for (int i = 0; i < courseRecords; ++i) {
        const CourseRecordFactory::Row row = factory.make();
        zelcu.add(row.record);
        if (withProfileRows && !row.profiles.isEmpty()) {
            dtpnf.add(row.profiles.first());
            ++result.profileRows;
        }
    }
    zelcu.flush();
    dtpnf.flush();
    result.courseRecords = courseRecords;
    for (auto it = factory.lastNumbers().cbegin(); it != factory.lastNumbers().cend(); ++it)
        moveCounter(db, it.key(), it.value());
    tx.commit();
    return result;
}

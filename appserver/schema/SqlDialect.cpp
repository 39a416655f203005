/*
 * Picks the dialect for a connection's driver and holds the SQL building and value binding that
 * the engines share. The DDL methods assemble text from a TableDesc and leave the column type to
 * the virtual columnType, while engineCode helps decide whether an auto-increment key becomes
 * SQLite's rowid. bindValue converts date and time variants to text and swaps empty values for
 * typed nulls; a subclass can handle a type itself and pass the rest here.
 */
#include "appserver/schema/SqlDialect.h"

#include "appserver/schema/PostgresDialect.h"
#include "appserver/schema/SqlDateTimeText.h"
#include "appserver/schema/SqliteDialect.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/core/WallClock.h"

const SqlDialect& SqlDialect::sqlite()
{
    // Built on first use, once even with several threads, and alive until the program ends, so
    // callers may keep the reference.
    static const SqliteDialect d;
    return d;
}

const SqlDialect& SqlDialect::postgres()
{
    static const PostgresDialect d;
    return d;
}

const SqlDialect* SqlDialect::forDriver(const QString& driverName)
{
    if (driverName.compare(u"QSQLITE", Qt::CaseInsensitive) == 0)
        return &sqlite();
    if (driverName.compare(u"QPSQL", Qt::CaseInsensitive) == 0)
        return &postgres();
    return nullptr;
}

const SqlDialect& SqlDialect::forDatabase(const QSqlDatabase& db)
{
    const SqlDialect* d = forDriver(db.driverName());
    if (!d)
        throw EDatabaseError(QStringLiteral("Motor de base de datos no soportado: %1").arg(db.driverName()));
    return *d;
}

QString SqlDialect::quoteIdentifier(QStringView name) const
{
    QString q;
    q.reserve(name.size() + 2);
    q += u'"';
    for (QChar c : name) {
        // An embedded quote is written twice, so a"b becomes "a""b".
        if (c == u'"')
            q += u'"';
        q += c;
    }
    q += u'"';
    return q;
}

// Keeps two similar cases apart: an invalid default gives an empty string, which createTableSql
// reads as no DEFAULT clause, while a null one gives the word NULL.
QString SqlDialect::defaultLiteral(const ColumnDesc& column) const
{
    const QVariant& v = column.defaultValue;
    if (!v.isValid())
        return {};
    if (var::isNull(v))
        return QStringLiteral("NULL");
    // 17 significant digits bring a double back exactly: 0.1 is written 0.10000000000000001.
    if (isIntegerType(column.type) || isFloatType(column.type))
        return QString::number(v.toDouble(), 'g', 17);
    QString s = v.toString();
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

QString SqlDialect::createTableSql(const TableDesc& table) const
{
    // True for a one-column auto-increment key on SQLite. That column then carries the key itself,
    // so the table constraint below is left out: SQLite refuses a second primary key.
    const bool sqliteRowidKey = engineCode() == u"SQLITE" && table.primaryKey.size() == 1
                                && table.column(table.primaryKey.first())
                                && table.column(table.primaryKey.first())->autoIncrement;
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table.name + QStringLiteral(" (\n");
    for (int i = 0; i < table.columns.size(); ++i) {
        const ColumnDesc& c = table.columns[i];
        sql += QStringLiteral("  ") + c.name + u' ';
        if (sqliteRowidKey && table.isKeyColumn(c.name)) {
            // The rowid alias: SQLite numbers it when an insert leaves it out.
            sql += QStringLiteral("INTEGER PRIMARY KEY");
        } else {
            sql += columnType(c);
            const QString def = defaultLiteral(c);
            if (!def.isEmpty())
                sql += QStringLiteral(" DEFAULT ") + def;
            if (!c.nullable)
                sql += QStringLiteral(" NOT NULL");
        }
        // The last column gets a comma only if the constraint line follows it.
        if (i + 1 < table.columns.size() || (!table.primaryKey.isEmpty() && !sqliteRowidKey))
            sql += u',';
        sql += u'\n';
    }
    if (!table.primaryKey.isEmpty() && !sqliteRowidKey)
        sql += QStringLiteral("  CONSTRAINT PK_") + table.name + QStringLiteral(" PRIMARY KEY (")
               + table.primaryKey.join(QStringLiteral(", ")) + QStringLiteral(")\n");
    sql += u')';
    return sql;
}

QString SqlDialect::createIndexSql(const TableDesc& table, const IndexDesc& index) const
{
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name, table.name,
             index.columns.join(QStringLiteral(", ")));
}

QStringList SqlDialect::createTableStatements(const TableDesc& table) const
{
    // The table comes first because the indexes refer to it.
    QStringList out{createTableSql(table)};
    for (const IndexDesc& ix : table.indexes)
        out << createIndexSql(table, ix);
    return out;
}

namespace {

// A plain date counts as its midnight.
qint64 wallOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return wallclock::fromDateTime(value.toDate(), QTime(0, 0));
    return wallclock::fromDateTime(value.toDateTime());
}

QMetaType nullTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::Smallint:
    case FieldType::Integer:
        return QMetaType(QMetaType::Int);
    case FieldType::Largeint:
        return QMetaType(QMetaType::LongLong);
    case FieldType::Float:
    case FieldType::Currency:
        return QMetaType(QMetaType::Double);
    case FieldType::Boolean:
        return QMetaType(QMetaType::Bool);
    case FieldType::Blob:
        return QMetaType(QMetaType::QByteArray);
    // Dates and times land here too, since bindValue sends them as text.
    default:
        return QMetaType(QMetaType::QString);
    }
}

} // namespace

QVariant SqlDialect::bindValue(FieldType type, const QVariant& value) const
{
    // Runs before the switch, so the conversions below work on real values only.
    if (var::isNullOrEmpty(value))
        return QVariant(nullTypeOf(type));
    switch (type) {
    case FieldType::DateTime:
        // A QDate of 2024-03-05 becomes "2024-03-05 00:00:00.000". Text passes through unparsed,
        // so its shape stays the caller's.
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
            return sqltime::fromWall(wallOf(value));
        return value;
    case FieldType::Date:
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
            return sqltime::dateFromWall(wallOf(value));
        return value;
    case FieldType::Time:
        if (value.typeId() == QMetaType::QTime || value.typeId() == QMetaType::QDateTime)
            return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        return value;
    default:
        return value;
    }
}

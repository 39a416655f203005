/*
 * Writes the chosen fields of a dataset into a new SQLite file with a single table, although its
 * messages speak of MS Access. ExportarDataSet checks the input and settles the file name, then
 * write loads all rows, creates the table and inserts them in one transaction. The work is done on
 * the temporary path of an ExportFile, which is committed only after the database connection is
 * closed. Errors are thrown; a false result means that the user cancelled the file dialog.
 */
#include "exports/TKAccessExport.h"

#include "exports/ExportFile.h"
#include "exports/ExportProgress.h"
#include "platform/core/DialogService.h"
#include "platform/db/TDataSet.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

// Gives each connection its own name (tarvel_export_0, tarvel_export_1 and so on), because Qt
// replaces an existing connection when its name is used again.
QAtomicInt g_connections;

// A connection of its own, removed with the scope.
class SqliteFile {
public:
    // A failed open is kept in m_ok and m_error instead of thrown: an exception from a constructor
    // skips the destructor, and the connection would stay registered.
    explicit SqliteFile(const QString& path)
        : m_name(QStringLiteral("tarvel_export_%1").arg(g_connections.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_ok = db.open();
        if (!m_ok)
            m_error = db.lastError().text();
    }
    ~SqliteFile()
    {
        {
            // The inner block makes this handle go away before removeDatabase, which needs all
            // handles and queries of the connection gone.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

// The dataset's controls disabled and the progress ended on every path.
class Scope {
public:
    // Disabling and enabling are a pair, so the constructor does one and the destructor the other,
    // even when a row fails halfway.
    Scope(TDataSet* ds, ExportProgress& progress) : m_ds(ds), m_progress(progress) { m_ds->disableControls(); }
    ~Scope()
    {
        m_progress.end();
        m_ds->enableControls();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    TDataSet* m_ds;
    ExportProgress& m_progress;
};

const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// Turns a field value into what SQLite can hold: it has no date types, so dates and times become
// ISO text, and booleans become 1 or 0. Null stays null.
QVariant storedValue(const TField& f, const QVariant& v)
{
    if (v.isNull())
        return QVariant();
    switch (f.dataType()) {
    case FieldType::Date:
        return v.toDate().toString(Qt::ISODate);
    case FieldType::DateTime: {
        // A value that holds just a date is taken as midnight of that day. The empty date is
        // dropped only when both parts match, so 08:30 on that same day is still stored.
        const QDateTime dt = v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        // The suite's empty date is no date (compared by its parts: a comparison of
        // date-times would convert both to UTC).
        if (!dt.isValid() || (dt.date() == kZeroDate.date() && dt.time() == kZeroDate.time()))
            return QVariant();
        // Wall-clock time, as the suite keeps it: no zone.
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz") : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    case FieldType::Time:
        return v.toTime().toString(Qt::ISODate);
    case FieldType::Float:
    case FieldType::Currency:
        return v.toDouble();
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

} // namespace

// The leading space lets the type be joined straight to the quoted name. A text field of size 0
// gives VARCHAR (1), as the length is at least 1. An empty result means that the field cannot be
// exported, and write leaves it out.
QString TKAccessExport::columnType(const TField& field)
{
    switch (field.dataType()) {
    case FieldType::String:
    case FieldType::FixedChar: return QStringLiteral(" VARCHAR (%1)").arg(std::max(field.size(), 1));
    case FieldType::Smallint: return QStringLiteral(" SMALLINT");
    case FieldType::Integer: return QStringLiteral(" INTEGER");
    case FieldType::Largeint: return QStringLiteral(" BIGINT");
    case FieldType::Float:
    case FieldType::Currency: return QStringLiteral(" DOUBLE");
    case FieldType::Boolean: return QStringLiteral(" BOOLEAN");
    case FieldType::Date:
    case FieldType::DateTime: return QStringLiteral(" DATETIME");
    case FieldType::Time: return QStringLiteral(" TIME");
    case FieldType::Blob: return QStringLiteral(" LONGBINARY");
    case FieldType::Memo:
    case FieldType::WideMemo: return QStringLiteral(" MEMO");
    case FieldType::Unknown: break;
    }
    return QString();
}

// Lets names with spaces or reserved words stand in the statements; an inner quote is doubled, so
// a"b becomes "a""b".
QString TKAccessExport::quoted(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString TKAccessExport::tableName(const TDataSet& dataSet)
{
    return dataSet.name().trimmed().isEmpty() ? QStringLiteral("Datos") : dataSet.name();
}

// Dataset and fields are checked before the user is asked for a file. A preset file name skips the
// dialog, and m_written changes only after write has succeeded.
bool TKAccessExport::ExportarDataSet()
{
    if (!m_dataSet)
        throw Exception(QStringLiteral("Propiedad Dataset no ha sido asignada."));
    if (m_campos.isEmpty())
        throw Exception(QStringLiteral("Los campos a Exportar no han sido asignados."));
    QString target = m_fileName;
    if (target.isEmpty()) {
        FileRequest request;
        request.filter = QStringLiteral("Base de Datos SQLite (*.sqlite *.db)|*.sqlite;*.db");
        request.defaultExtension = QStringLiteral("sqlite");
        const std::optional<QString> chosen = DialogService::instance().saveFile(request);
        if (!chosen || chosen->isEmpty())
            return false;
        target = *chosen;
    }
    write(target);
    m_written = target;
    return true;
}

void TKAccessExport::write(const QString& target)
{
    TDataSet* ds = m_dataSet;
    if (!ds->active())
        throw Exception(QStringLiteral("La consulta no contiene registros para exportar."));
    // Brings in the remaining packets so that the row count below covers the whole result; a
    // packet without rows ends the loop even if more is announced.
    while (ds->moreToFetch() && ds->fetchNextPacket() > 0) {
    }

    std::vector<const TField*> columns;
    QStringList defs;
    for (const QString& name : m_campos) {
        const TField* f = ds->fieldByName(name);
        // Only fields with data of their own are written; calculated ones are passed over, as are
        // those without a column type. If none remain, the export ends with the same message as an
        // empty choice.
        if (f->fieldKind() != FieldKind::Data)
            continue;
        const QString type = columnType(*f);
        if (type.isEmpty())
            continue;
        columns.push_back(f);
        defs << quoted(f->fieldName()) + type;
    }
    if (columns.empty())
        throw Exception(QStringLiteral("Los campos a Exportar no han sido asignados."));

    const int rows = ds->recordCount();
    // With no progress set a shared default takes its place, so the code below needs no null
    // checks.
    ExportProgress& progress = m_progress ? *m_progress : ExportProgress::none();
    Scope scope(ds, progress);
    progress.begin(QStringLiteral("Exportando MS Access, espere por favor."), rows);

    ExportFile out(target);
    {
        // This block must end before out.commit, so that the file is closed by then. The handle
        // and the queries are declared after the connection and so are destroyed before it is
        // removed.
        SqliteFile file(out.tempPath());
        if (!file.ok())
            out.fail(file.error());
        QSqlDatabase db = file.db();
        const QString table = quoted(tableName(*ds));
        QSqlQuery q(db);
        // A failed export throws the whole file away, so there is nothing to roll back
        // and no journal file to leave beside it.
        q.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(u','))))
            out.fail(q.lastError().text());
        // One transaction for all rows; otherwise SQLite would commit each insert on its own,
        // which is far slower.
        if (!db.transaction())
            out.fail(db.lastError().text());
        QStringList marks;
        QStringList names;
        // Marks and names are built in the order of columns, so position c means the same field in
        // the statement and in the binding. Three columns give VALUES (?,?,?).
        for (const TField* f : columns) {
            marks << QStringLiteral("?");
            names << quoted(f->fieldName());
        }
        QSqlQuery ins(db);
        if (!ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u','))))
            out.fail(ins.lastError().text());
        // Rows are read by number, and the field's index in the dataset, not its position among
        // the chosen ones, picks the value. Without rows the loop is skipped and the file holds an
        // empty table.
        for (int r = 0; r < rows; ++r) {
            for (size_t c = 0; c < columns.size(); ++c)
                ins.bindValue(int(c), storedValue(*columns[c], ds->valueAt(r, columns[c]->index())));
            if (!ins.exec())
                out.fail(ins.lastError().text());
            // Progress is told at each full step and at the last row: were the step 100, 250 rows
            // would report at 100, 200 and 250. A refusal from advance stops the export.
            const int done = r + 1;
            if ((done % ExportProgress::kRowsPerCheck == 0 || done == rows) && !progress.advance(done))
                out.stopped();
        }
        // Releases the insert statement before the transaction is committed.
        ins.finish();
        if (!db.commit())
            out.fail(db.lastError().text());
    }
    out.commit();
}

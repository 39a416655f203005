/*
 * Keeps attachment files on disk together with rows that describe them, in a local SQLite file and
 * optionally in a second database shared with the suite. open() must run first, since it makes the
 * folders and tables the other calls query. upload, drop and dropAll hold m_writes while they
 * change the databases in separate transactions; the file is written before its rows and removed
 * after them. list and fetch take no lock and read just the SQLite side. Disk and SQL errors leave
 * as DocStoreFailure, while an unknown group or file in upload, fetch or a drop gives answer code
 * 1.
 */
#include "services/docstore/DocStore.h"

#include "appserver/schema/DatabaseUrl.h"
#include "platform/core/Exception.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QXmlStreamWriter>

#include <limits>

namespace {

// Values are bound to the ? marks by position, so their order must follow the SQL text. The
// returned query stands before its first row: a caller that reads must call next() and handle
// false. Failed prepare and exec calls become DocStoreFailure, so callers need no error test of
// their own.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DocStoreFailure(("cannot prepare a statement: " + q.lastError().text()).toStdString());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw DocStoreFailure(("a statement failed: " + q.lastError().text()).toStdString());
    return q;
}

// Rolls back unless committed.
class Transaction {
public:
    // An invalid connection gives an inert object whose commit and destructor do nothing, which
    // lets upload and the drops run the same code with or without a suite database. If the begin
    // fails, the constructor throws and no rollback follows, as the destructor of an unfinished
    // object does not run.
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db))
    {
        if (m_db.isValid() && !m_db.transaction())
            throw DocStoreFailure(("cannot begin a transaction: " + m_db.lastError().text()).toStdString());
        m_open = m_db.isValid();
    }
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    void commit()
    {
        if (!m_open)
            return;
        // A failed commit leaves m_open true, so the destructor still rolls back.
        if (!m_db.commit())
            throw DocStoreFailure(("cannot commit: " + m_db.lastError().text()).toStdString());
        m_open = false;
    }

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// Qt allows a database connection to be used just in the thread that created it, so the thread id
// becomes part of the connection name.
QString threadTag()
{
    return QString::number(quintptr(QThread::currentThreadId()), 16);
}

// Wall-clock text, the form both engines keep date-times in (see SqlDateTimeText.h).
QVariant stampTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

} // namespace

// The root is made absolute once, so a later change of the working folder does not move the store.
// The object's address in the prefix keeps the connection names of two stores in one process
// apart, since Qt registers those names process-wide.
DocStore::DocStore(QString root, QString suiteDatabase, QString stampUser, QString suiteSchema)
    : m_root(QDir(root).absolutePath()),
      m_suiteDatabase(std::move(suiteDatabase)),
      m_suiteSchema(std::move(suiteSchema)),
      m_stampUser(std::move(stampUser)),
      m_connectionPrefix(QStringLiteral("docstore-%1").arg(quintptr(this), 0, 16))
{
}

DocStore::~DocStore() = default;

void DocStore::open()
{
    // Has to come before metaConnection(): SQLite creates a missing database file but not a
    // missing folder.
    if (!QDir().mkpath(m_root + QStringLiteral("/files")))
        throw DocStoreFailure(("cannot create the root folder " + m_root).toStdString());
    const QSqlDatabase meta = QSqlDatabase::database(metaConnection(), false);
    // The column order of both tables matters, because upload inserts into them without naming
    // columns. The UNIQUE pair lets a group be found by its GUID within one company.
    run(meta, QStringLiteral("CREATE TABLE IF NOT EXISTS DS_GROUP (COD_EMPR INTEGER NOT NULL, RAD_CONT INTEGER NOT NULL, "
                             "ADJ_GUID TEXT NOT NULL, RAD_TABL TEXT, PRO_CODI TEXT, RAD_LLAV TEXT, ACT_HORA TEXT, "
                             "PRIMARY KEY (COD_EMPR, RAD_CONT), UNIQUE (COD_EMPR, ADJ_GUID))"));
    run(meta, QStringLiteral("CREATE TABLE IF NOT EXISTS DS_FILE (COD_EMPR INTEGER NOT NULL, RAD_CONT INTEGER NOT NULL, "
                             "ADJ_CONT INTEGER NOT NULL, ADJ_NOMB TEXT NOT NULL, TIP_DOCU INTEGER, UPL_INTF TEXT, "
                             "FIL_SIZE INTEGER NOT NULL, ACT_HORA TEXT, PRIMARY KEY (COD_EMPR, RAD_CONT, ADJ_CONT))"));
    if (!m_suiteDatabase.isEmpty()) {
        const QSqlDatabase suite = QSqlDatabase::database(suiteConnection(), false);
        // Asked of the database itself, so a table found through the search path counts
        // on PostgreSQL as it does on SQLite.
        for (const char* table : {"GN_RADJU", "GN_ADJUN", "GN_CORMT"}) {
            QSqlQuery probe(suite);
            // The condition is false for every row, so the probe reads no data and fails just when
            // the table cannot be queried.
            if (!probe.exec(QStringLiteral("SELECT 1 FROM %1 WHERE 1 = 0").arg(QLatin1String(table))))
                throw DocStoreFailure(QStringLiteral("the suite database has no table %1").arg(QLatin1String(table)).toStdString());
        }
    }
}

// Opens the connection of the calling thread on first use and finds it by name afterwards. Callers
// get the name, not the handle, and look the connection up themselves.
QString DocStore::metaConnection()
{
    const QString name = m_connectionPrefix + QStringLiteral("-meta-") + threadTag();
    if (QSqlDatabase::contains(name))
        return name;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_root + QStringLiteral("/docstore.db"));
    // A statement that meets another connection's lock waits up to 10000 ms for it instead of
    // failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        throw DocStoreFailure(("cannot open the metadata file: " + db.lastError().text()).toStdString());
    // With write-ahead logging readers go on while a writer is busy, which list and fetch profit
    // from because they do not take m_writes.
    run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    return name;
}

// Returns an empty name when no suite database is configured; upload and the drops take that as
// the sign to skip the suite side.
QString DocStore::suiteConnection()
{
    if (m_suiteDatabase.isEmpty())
        return {};
    const QString name = m_connectionPrefix + QStringLiteral("-suite-") + threadTag();
    if (QSqlDatabase::contains(name))
        return name;
    try {
        const DatabaseUrl url = DatabaseUrl::parse(m_suiteDatabase);
        QSqlDatabase db = url.open(name);
        // The search path belongs to the session, so it is set once for each new connection.
        // SQLite has no such setting and is left out.
        if (!m_suiteSchema.isEmpty() && !url.isSqlite()) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SET search_path TO %1").arg(url.dialect().quoteIdentifier(m_suiteSchema)))) {
                const QString why = q.lastError().text();
                db.close();
                db = QSqlDatabase();
                // The name is taken out of Qt's registry again. Otherwise the next call on this
                // thread would find it through contains() and go on without the schema set.
                QSqlDatabase::removeDatabase(name);
                throw DocStoreFailure(("cannot use the schema " + m_suiteSchema + " of the suite database: " + why).toStdString());
            }
        }
    } catch (const Exception& e) {
        throw DocStoreFailure(("cannot open the suite database: " + e.message()).toStdString());
    }
    return name;
}

// Company 1, group 46, file 3 gives <root>/files/1/46/3. upload, fetch and the drops build the
// path here, so a change of layout needs the existing files moved.
QString DocStore::filePath(int company, int radCont, quint32 adjCont) const
{
    return QStringLiteral("%1/files/%2/%3/%4").arg(m_root).arg(company).arg(radCont).arg(adjCont);
}

// The suite's running number of GN_RADJU: its per-company counter in GN_CORMT, never below
// the numbers already in the table, so headers the application server makes and ours
// never meet.
int DocStore::nextGroupNumber(const QString& suiteName, int company)
{
    // Must run inside the caller's suite transaction: the counter update and the rows that use the
    // number then stand or fall together.
    const QSqlDatabase suite = QSqlDatabase::database(suiteName, false);
    const bool postgres = suite.driverName() == QLatin1String("QPSQL");
    // Makes sure the counter row exists, so that the later SELECT has a row to lock and the UPDATE
    // a row to change. An existing row keeps its value.
    run(suite,
        postgres ? QStringLiteral("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (?, 'GN_RADJU', 0) ON CONFLICT DO NOTHING")
                 : QStringLiteral("INSERT OR IGNORE INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (?, 'GN_RADJU', 0)"),
        {company});
    // On PostgreSQL FOR UPDATE holds the counter row until the transaction ends, so a second
    // session that locks the same row waits and then reads the raised number.
    QSqlQuery counter = run(suite,
                            QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = ? AND UPPER(NOM_TABL) = 'GN_RADJU'")
                                + (postgres ? QStringLiteral(" FOR UPDATE") : QString()),
                            {company});
    const qint64 stored = counter.next() ? counter.value(0).toLongLong() : 0;
    QSqlQuery highest = run(suite, QStringLiteral("SELECT MAX(RAD_CONT) FROM GN_RADJU WHERE COD_EMPR = ?"), {company});
    const qint64 inTable = highest.next() ? highest.value(0).toLongLong() : 0;
    // With a counter of 41 and a highest RAD_CONT of 45 the next number is 46, and the counter
    // jumps to 46. On an empty table MAX gives NULL, which reads as 0, so the first number is 1.
    const qint64 next = qMax(stored, inTable) + 1;
    if (next > std::numeric_limits<qint32>::max())
        throw DocStoreFailure("the running number of GN_RADJU is exhausted");
    run(suite, QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = ? WHERE COD_EMPR = ? AND UPPER(NOM_TABL) = 'GN_RADJU'"), {next, company});
    return int(next);
}

// Stores one file in an existing group, or in a new one when u.guid is empty, and answers with the
// group's GUID. An unknown GUID is answered before anything is written. u.data is read during the
// call and has to stay valid until it returns.
DocStoreAnswer DocStore::upload(const DocStoreUpload& u)
{
    // File numbers are found as MAX + 1 and inserted later, so two uploads running together could
    // pick the same one; the mutex covers the whole span.
    QMutexLocker lock(&m_writes);
    const QSqlDatabase meta = QSqlDatabase::database(metaConnection(), false);
    const QString suiteName = suiteConnection();
    const QSqlDatabase suite = suiteName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(suiteName, false);

    QString guid = u.guid;
    int radCont = 0;
    const bool newGroup = guid.isEmpty();
    if (!newGroup) {
        QSqlQuery g = run(meta, QStringLiteral("SELECT RAD_CONT FROM DS_GROUP WHERE COD_EMPR = ? AND ADJ_GUID = ?"), {u.company, guid});
        if (!g.next())
            return {1, QStringLiteral("There is no attachment group %1 in company %2").arg(guid).arg(u.company)};
        radCont = g.value(0).toInt();
    }

    // Declared outside the try block so it is still open in the catch handler and rolls back when
    // the exception leaves the function.
    Transaction suiteTx(suite);
    if (newGroup) {
        guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (suite.isValid()) {
            radCont = nextGroupNumber(suiteName, u.company);
        } else {
            QSqlQuery m = run(meta, QStringLiteral("SELECT COALESCE(MAX(RAD_CONT), 0) + 1 FROM DS_GROUP WHERE COD_EMPR = ?"), {u.company});
            radCont = m.next() ? m.value(0).toInt() : 1;
        }
        // The suite's counter knows nothing of DS_GROUP, so a suite database that was reset or
        // exchanged can hand out a number used here before. Stopping at this point keeps the old
        // group's files from being mixed with the new ones.
        QSqlQuery taken = run(meta, QStringLiteral("SELECT 1 FROM DS_GROUP WHERE COD_EMPR = ? AND RAD_CONT = ?"), {u.company, radCont});
        if (taken.next())
            throw DocStoreFailure("the group numbers of the store and of the suite database are out of step");
    }
    qint64 adjCont = 0;
    {
        QSqlQuery m = run(meta, QStringLiteral("SELECT COALESCE(MAX(ADJ_CONT), 0) FROM DS_FILE WHERE COD_EMPR = ? AND RAD_CONT = ?"),
                          {u.company, radCont});
        // The higher of both sides counts: 2 in DS_FILE and 4 in GN_ADJUN give file number 5.
        // Without a suite database it would be 3, and a group with no files starts at 1.
        adjCont = m.next() ? m.value(0).toLongLong() : 0;
        if (suite.isValid()) {
            QSqlQuery s = run(suite, QStringLiteral("SELECT MAX(ADJ_CONT) FROM GN_ADJUN WHERE COD_EMPR = ? AND RAD_CONT = ?"),
                              {u.company, radCont});
            if (s.next())
                adjCont = qMax(adjCont, s.value(0).toLongLong());
        }
        ++adjCont;
        if (adjCont > std::numeric_limits<qint32>::max())
            throw DocStoreFailure("the attachment numbers of the group are exhausted");
    }

    const QString path = filePath(u.company, radCont, quint32(adjCont));
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw DocStoreFailure(("cannot create the folder of " + path).toStdString());
    {
        // QSaveFile writes to a temporary file and renames it in commit(), so a failed write
        // leaves no partial file under the final name. A size of 0 skips write() and still creates
        // an empty file.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || (u.size > 0 && out.write(u.data, u.size) != u.size) || !out.commit())
            throw DocStoreFailure(("cannot write " + path + ": " + out.errorString()).toStdString());
    }
    bool metaCommitted = false;
    try {
        const QVariant stamp = stampTime();
        if (suite.isValid()) {
            if (newGroup)
                run(suite,
                    QStringLiteral("INSERT INTO GN_RADJU (ACT_ESTA, ACT_USUA, ACT_HORA, COD_EMPR, RAD_CONT, RAD_TABL, PRO_CODI, RAD_LLAV, ADJ_GUID) "
                                   "VALUES ('A', ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {m_stampUser, stamp, u.company, radCont, u.table, u.program, u.key, guid});
            run(suite,
                QStringLiteral("INSERT INTO GN_ADJUN (COD_EMPR, RAD_CONT, ADJ_CONT, ADJ_NOMB, ACT_ESTA, ACT_HORA, ADJ_TIPO, ACT_USUA, "
                               "TIP_DOCU, ADJ_GUID, UPL_INTF) VALUES (?, ?, ?, ?, 'A', ?, 'M', ?, ?, ?, 'N')"),
                {u.company, radCont, adjCont, u.fileName, stamp, m_stampUser, u.docType, guid});
        }
        // Local to the try block, so on an error it has rolled back before the handler starts.
        Transaction metaTx(meta);
        // The values follow the column order given in open(); a new column there needs its value
        // here too.
        if (newGroup)
            run(meta, QStringLiteral("INSERT INTO DS_GROUP VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {u.company, radCont, guid, u.table, u.program, u.key, stamp});
        run(meta, QStringLiteral("INSERT INTO DS_FILE VALUES (?, ?, ?, ?, ?, 'N', ?, ?)"),
            {u.company, radCont, adjCont, u.fileName, u.docType, u.size, stamp});
        metaTx.commit();
        // Two databases cannot commit as one. From here the SQLite rows are permanent, so if the
        // suite commit then fails, the handler has to delete them by hand.
        metaCommitted = true;
        suiteTx.commit();
    } catch (...) {
        if (metaCommitted) {
            run(meta, QStringLiteral("DELETE FROM DS_FILE WHERE COD_EMPR = ? AND RAD_CONT = ? AND ADJ_CONT = ?"), {u.company, radCont, adjCont});
            if (newGroup)
                run(meta, QStringLiteral("DELETE FROM DS_GROUP WHERE COD_EMPR = ? AND RAD_CONT = ?"), {u.company, radCont});
        }
        // No rows point to the file by now, so it goes too, and the original exception continues
        // to the caller.
        QFile::remove(path);
        throw;
    }
    return {0, guid};
}

DocStoreAnswer DocStore::list(int company, const QString& guid)
{
    const QSqlDatabase meta = QSqlDatabase::database(metaConnection(), false);
    QSqlQuery q = run(meta,
                      QStringLiteral("SELECT F.RAD_CONT, F.ADJ_CONT, F.ADJ_NOMB, F.TIP_DOCU, G.ADJ_GUID, F.UPL_INTF "
                                     "FROM DS_GROUP G JOIN DS_FILE F ON F.COD_EMPR = G.COD_EMPR AND F.RAD_CONT = G.RAD_CONT "
                                     "WHERE G.COD_EMPR = ? AND G.ADJ_GUID = ? ORDER BY F.ADJ_CONT"),
                      {company, guid});
    QString xml;
    QXmlStreamWriter w(&xml);
    // The document is started at the first row. Without rows the text stays empty, not an ADJUNTOS
    // element with nothing in it.
    bool any = false;
    while (q.next()) {
        if (!any) {
            w.writeStartDocument();
            w.writeStartElement(QStringLiteral("ADJUNTOS"));
            any = true;
        }
        w.writeStartElement(QStringLiteral("ADJUNTO"));
        w.writeTextElement(QStringLiteral("COD_EMPR"), QString::number(company));
        w.writeTextElement(QStringLiteral("RAD_CONT"), q.value(0).toString());
        w.writeTextElement(QStringLiteral("ADJ_CONT"), q.value(1).toString());
        w.writeTextElement(QStringLiteral("ADJ_NOMB"), q.value(2).toString());
        w.writeTextElement(QStringLiteral("TIP_DOCU"), QString::number(q.value(3).toInt()));
        w.writeTextElement(QStringLiteral("ADJ_GUID"), q.value(4).toString());
        w.writeTextElement(QStringLiteral("UPL_INTF"), q.value(5).toString());
        w.writeEndElement();
    }
    if (any) {
        w.writeEndElement();
        w.writeEndDocument();
    }
    return {0, xml};
}

// The DS_FILE row decides whether the attachment exists. A missing row is answer code 1, but a row
// whose file cannot be read is a failure of the store. bytes must not be null.
DocStoreAnswer DocStore::fetch(int company, int radCont, quint32 adjCont, QByteArray* bytes)
{
    const QSqlDatabase meta = QSqlDatabase::database(metaConnection(), false);
    QSqlQuery q = run(meta, QStringLiteral("SELECT FIL_SIZE FROM DS_FILE WHERE COD_EMPR = ? AND RAD_CONT = ? AND ADJ_CONT = ?"),
                      {company, radCont, qint64(adjCont)});
    if (!q.next())
        return {1, QStringLiteral("There is no attachment %1 in group %2 of company %3").arg(adjCont).arg(radCont).arg(company)};
    const QString path = filePath(company, radCont, adjCont);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw DocStoreFailure(("cannot read " + path + ": " + in.errorString()).toStdString());
    const qint64 size = in.size();
    // Keeps the cast to qsizetype from cutting the size off. It matters with a 32-bit qsizetype,
    // where the limit is just under 1 GiB.
    if (size > std::numeric_limits<qsizetype>::max() / 2)
        throw DocStoreFailure("the file is too large to send");
    bytes->resize(qsizetype(size));
    if (size > 0 && in.read(bytes->data(), size) != size)
        throw DocStoreFailure(("cannot read " + path + ": " + in.errorString()).toStdString());
    return {0, {}};
}

// A negative adjCont means the whole group, as dropAll passes it. The GN_RADJU row stays in both
// cases. The caller holds the transaction.
void DocStore::removeSuiteRows(const QString& suiteName, int company, int radCont, qint64 adjCont)
{
    const QSqlDatabase suite = QSqlDatabase::database(suiteName, false);
    if (adjCont < 0)
        run(suite, QStringLiteral("DELETE FROM GN_ADJUN WHERE COD_EMPR = ? AND RAD_CONT = ?"), {company, radCont});
    else
        run(suite, QStringLiteral("DELETE FROM GN_ADJUN WHERE COD_EMPR = ? AND RAD_CONT = ? AND ADJ_CONT = ?"), {company, radCont, adjCont});
}

DocStoreAnswer DocStore::drop(int company, int radCont, quint32 adjCont)
{
    QMutexLocker lock(&m_writes);
    const QSqlDatabase meta = QSqlDatabase::database(metaConnection(), false);
    const QString suiteName = suiteConnection();
    QSqlQuery q = run(meta, QStringLiteral("SELECT 1 FROM DS_FILE WHERE COD_EMPR = ? AND RAD_CONT = ? AND ADJ_CONT = ?"),
                      {company, radCont, qint64(adjCont)});
    if (!q.next())
        return {1, QStringLiteral("There is no attachment %1 in group %2 of company %3").arg(adjCont).arg(radCont).arg(company)};
    Transaction suiteTx(suiteName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(suiteName, false));
    if (!suiteName.isEmpty())
        removeSuiteRows(suiteName, company, radCont, adjCont);
    Transaction metaTx(meta);
    run(meta, QStringLiteral("DELETE FROM DS_FILE WHERE COD_EMPR = ? AND RAD_CONT = ? AND ADJ_CONT = ?"), {company, radCont, qint64(adjCont)});
    // The suite goes first: if its commit throws, metaTx is still open and rolls back, so neither
    // side has changed.
    suiteTx.commit();
    metaTx.commit();
    // Comes after both commits, because a file without a row is merely unused space, while a row
    // without its file would make fetch fail.
    QFile::remove(filePath(company, radCont, adjCont));
    return {0, QStringLiteral("Attachment %1 removed").arg(adjCont)};
}

DocStoreAnswer DocStore::dropAll(int company, int radCont)
{
    QMutexLocker lock(&m_writes);
    const QSqlDatabase meta = QSqlDatabase::database(metaConnection(), false);
    const QString suiteName = suiteConnection();
    QSqlQuery g = run(meta, QStringLiteral("SELECT 1 FROM DS_GROUP WHERE COD_EMPR = ? AND RAD_CONT = ?"), {company, radCont});
    if (!g.next())
        return {1, QStringLiteral("There is no attachment group %1 in company %2").arg(radCont).arg(company)};
    // The numbers are collected before the rows are deleted, since the paths are built from them
    // afterwards.
    QList<quint32> files;
    QSqlQuery f = run(meta, QStringLiteral("SELECT ADJ_CONT FROM DS_FILE WHERE COD_EMPR = ? AND RAD_CONT = ?"), {company, radCont});
    while (f.next())
        files << quint32(f.value(0).toLongLong());
    Transaction suiteTx(suiteName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(suiteName, false));
    if (!suiteName.isEmpty())
        removeSuiteRows(suiteName, company, radCont, -1);
    Transaction metaTx(meta);
    // The DS_GROUP row is kept, so the GUID stays valid: list answers with an empty text and a
    // later upload can add to the group again.
    run(meta, QStringLiteral("DELETE FROM DS_FILE WHERE COD_EMPR = ? AND RAD_CONT = ?"), {company, radCont});
    suiteTx.commit();
    metaTx.commit();
    for (quint32 a : files)
        QFile::remove(filePath(company, radCont, a));
    return {0, QStringLiteral("%1 attachments removed").arg(files.size())};
}

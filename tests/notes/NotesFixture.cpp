/*
 * Gives the notes tests one logged-in in-process server for the suite and a new connection over it
 * for each test. The database file lives in a temporary directory and is not cleared between
 * tests, so rows stay behind and tests keep apart by taking their own form names. Ordinary rows
 * are written and read through client datasets on that connection, as the application does, while
 * rows the session may not write go into the SQLite file through a short-lived connection of their
 * own. Suite setup must have run first, because the file path and the connection both come from
 * its static members.
 */
#include "NotesFixture.h"

#include "appserver/core/LocalAppServer.h"
#include "platform/db/TClientDataSet.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

AppServerPtr NotesFixture::s_server;
std::unique_ptr<QTemporaryDir> NotesFixture::s_dir;

namespace {
// Counts over the whole process and is not reset between suites, so two suites in one run cannot
// get the same form name.
int g_forms = 0;
}

void NotesFixture::SetUpTestSuite()
{
    // The directory comes first because the database path is built from it.
    s_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(s_dir->isValid());
    s_server = LocalAppServer::create(s_dir->filePath(QStringLiteral("tarvel.db")));
    // The third element starts empty and is printed as the failure message when the login result
    // is not 0.
    QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                   QStringLiteral("KBiZelcu"), QString(), QStringLiteral("LOCAL")},
                      QVariantList(), QString()};
    ASSERT_EQ(s_server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
}

void NotesFixture::TearDownTestSuite()
{
    // The server goes before the directory: destroying the QTemporaryDir deletes the file the
    // server works on.
    s_server.reset();
    s_dir.reset();
}

void NotesFixture::SetUp()
{
    // The pointer is null when suite setup stopped at its directory check; the test then fails
    // here instead of building a connection over nothing.
    ASSERT_TRUE(s_server);
    connection = std::make_unique<TestConnection>(s_server);
}

void NotesFixture::TearDown()
{
    connection.reset();
}

std::unique_ptr<TestConnection> NotesFixture::connectionAs(const QString& user, const QString& password)
{
    // A second server object on the same file gives the other user a login of their own and leaves
    // the session in s_server as it was.
    AppServerPtr server = LocalAppServer::create(s_dir->filePath(QStringLiteral("tarvel.db")));
    QVariantList args{QVariantList{QString(), user, password, QStringLiteral("D"), 1, QStringLiteral("KBiZelcu"), QString(),
                                   QStringLiteral("LOCAL")},
                      QVariantList(), QString()};
    // An ASSERT macro returns without a value and does not compile in a function that returns one,
    // so a refused login marks the test as failed and the connection is still returned.
    EXPECT_EQ(server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
    return std::make_unique<TestConnection>(server);
}

QString NotesFixture::databaseFile()
{
    return s_dir->filePath(QStringLiteral("tarvel.db"));
}

void NotesFixture::setMailbox(const QString& user, const QString& name, const QString& mailbox, const QString& password)
{
    {
        // The handle and the query live in an inner block because removeDatabase expects no object
        // to be using the connection any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mailboxes"));
        db.setDatabaseName(databaseFile());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE GN_USUAR SET NOM_USUA = ?, USU_MBOX = ?, PAS_MBOX = ? WHERE COD_USUA = ?"));
        q.addBindValue(name);
        // An empty text is bound as null, so a test can describe a user without a mailbox or
        // without a password.
        q.addBindValue(mailbox.isEmpty() ? QVariant() : QVariant(mailbox));
        q.addBindValue(password.isEmpty() ? QVariant() : QVariant(password));
        q.addBindValue(user);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // An update that matches no user still executes without error; the row count is what
        // catches a wrong user code.
        ASSERT_EQ(q.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mailboxes"));
}

QString NotesFixture::freshForm()
{
    // The counter is raised before use: the first call gives FrmNota1, the second FrmNota2.
    return QStringLiteral("FrmNota%1").arg(++g_forms);
}

void NotesFixture::storeNote(const StoredNote& note)
{
    // The server lets a session write only its own notes: another author's note is put in
    // the database directly, as that user's own session would have stored it.
    if (note.author.compare(QStringLiteral("TARVEL"), Qt::CaseInsensitive) != 0) {
        const QString name = QStringLiteral("notes-seed");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(s_dir->filePath(QStringLiteral("tarvel.db")));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, CAM_NOTA, CON_CAMP, ALE_NOTA, TIP_ALER, TEM_NOTA, "
                                     "USU_NOTA, USU_ALTE, FEC_NOTA) VALUES (?, ?, ?, ?, 'N', ?, ?, ?, ?, '2024-05-02 09:00:00.000')"));
            // The eight values follow the order of the eight placeholders, with the author bound
            // twice, for USU_NOTA and USU_ALTE. A note without a field gets null in both CAM_NOTA
            // and CON_CAMP, even if a value was set.
            for (const QVariant& v : {QVariant(note.form), QVariant(note.number),
                                      note.field.isEmpty() ? QVariant() : QVariant(note.field),
                                      note.field.isEmpty() ? QVariant() : QVariant(note.value), QVariant(note.type),
                                      QVariant(note.topic), QVariant(note.author), QVariant(note.author)})
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
        return;
    }
    TClientDataSet ds;
    // The session's own notes take the normal way, through the provider, so the server's rules
    // apply to them.
    ds.setRemoteServer(connection->provider());
    ds.setProviderName(QStringLiteral("DtsPGnNotas"));
    ds.setCommandText(QStringLiteral("SELECT * FROM GN_NOTAS WHERE FOR_NOTA = :F"));
    ds.params().paramByName(QStringLiteral("F")).setAsString(note.form);
    ds.open();
    ds.append();
    ds.fieldByName(QStringLiteral("FOR_NOTA"))->setAsString(note.form);
    ds.fieldByName(QStringLiteral("RMT_NOTA"))->setAsInteger(note.number);
    // Left unset for a form-level note, which matches the nulls of the direct insert above.
    if (!note.field.isEmpty()) {
        ds.fieldByName(QStringLiteral("CAM_NOTA"))->setAsString(note.field);
        ds.fieldByName(QStringLiteral("CON_CAMP"))->setAsString(note.value);
    }
    ds.fieldByName(QStringLiteral("ALE_NOTA"))->setAsString(QStringLiteral("N"));
    ds.fieldByName(QStringLiteral("TIP_ALER"))->setAsString(note.type);
    ds.fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(note.topic);
    ds.fieldByName(QStringLiteral("USU_NOTA"))->setAsString(note.author);
    ds.fieldByName(QStringLiteral("USU_ALTE"))->setAsString(note.author);
    // The same moment as the text literal in the direct insert, so notes from both paths carry one
    // date.
    ds.fieldByName(QStringLiteral("FEC_NOTA"))->setAsDateTime(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    ds.post();
    // Posting only records the row in the dataset; applyUpdates sends it to the server. The
    // argument 0 tolerates no errors, and the result is the number of errors.
    ASSERT_EQ(ds.applyUpdates(0), 0);
}

void NotesFixture::storeFile(const QString& form, int number, const QString& path)
{
    // The file row is tied to its note by form and number alone, and nothing here checks that such
    // a note exists.
    TClientDataSet ds;
    ds.setRemoteServer(connection->provider());
    ds.setProviderName(QStringLiteral("DtsPGnNfile"));
    ds.setCommandText(QStringLiteral("SELECT * FROM GN_NFILE WHERE FOR_NOTA = :F"));
    ds.params().paramByName(QStringLiteral("F")).setAsString(form);
    ds.open();
    ds.append();
    ds.fieldByName(QStringLiteral("FOR_NOTA"))->setAsString(form);
    ds.fieldByName(QStringLiteral("RMT_NOTA"))->setAsInteger(number);
    ds.fieldByName(QStringLiteral("RUT_FILE"))->setAsString(path);
    ds.fieldByName(QStringLiteral("DES_FILE"))->setAsString(QStringLiteral("Archivo"));
    ds.post();
    ASSERT_EQ(ds.applyUpdates(0), 0);
}

QList<QVariantMap> NotesFixture::rows(const QString& sql, const QVariantMap& params)
{
    TClientDataSet ds;
    ds.setRemoteServer(connection->provider());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setCommandText(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        ds.params().paramByName(it.key()).setValue(it.value());
    ds.open();
    QList<QVariantMap> out;
    for (ds.first(); !ds.eof(); ds.next()) {
        QVariantMap row;
        // Keys are put in upper case so that callers can look columns up by one spelling, whatever
        // case the database reports.
        for (TField* f : ds.fields())
            row.insert(f->fieldName().toUpper(), f->value());
        out << row;
    }
    return out;
}

QList<int> NotesFixture::numbersOf(const QString& form)
{
    // Stays empty when the form has no notes; otherwise the numbers are in ascending order, so a
    // test can compare the whole list.
    QList<int> numbers;
    for (const QVariantMap& r : rows(QStringLiteral("SELECT RMT_NOTA FROM GN_NOTAS WHERE FOR_NOTA = :F ORDER BY RMT_NOTA"),
                                     {{QStringLiteral("F"), form}}))
        numbers << r.value(QStringLiteral("RMT_NOTA")).toInt();
    return numbers;
}

int NotesFixture::filesOf(const QString& form, int number)
{
    // The rows are fetched and counted on this side, giving 0 for a note without files.
    return int(rows(QStringLiteral("SELECT RUT_FILE FROM GN_NFILE WHERE FOR_NOTA = :F AND RMT_NOTA = :N"),
                    {{QStringLiteral("F"), form}, {QStringLiteral("N"), number}})
                   .size());
}

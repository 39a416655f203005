/*
 * Logs in one counting connection per test suite and gives each test a new data module bound to
 * it, with a recording dialog service in place. Statements take two routes: rows and scalar go
 * through the module's scratch dataset, while execute writes straight to the SQLite file over a Qt
 * connection of its own. The course helpers work on the module's QryBiZelcu dataset. The finders
 * pick a demo employee or course by MIN or ORDER BY, so the same data give the same choice. The
 * suite's login has to come before SetUp, which hands the connection to the module.
 */
#include "DtmFixture.h"

#include "support/LocalServerLogin.h"
#include "session/TSessionContext.h"
#include "platform/db/TField.h"

#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace dtmtest {

QObject* DtmFixture::s_owner = nullptr;
CountingConnection* DtmFixture::s_connection = nullptr;

void DtmFixture::SetUpTestSuite()
{
    s_owner = new QObject;
    s_connection = new CountingConnection(s_owner);
    s_connection->setName(QStringLiteral("DCOMCnction"));
    testsupport::configureLocal(s_connection);
    // An empty result is taken as a successful login; another text fails the suite's set-up and
    // appears in the failure message.
    ASSERT_EQ(testsupport::logInLocal(s_connection, int(kCompany)), QString());
    sessionContext().gSmEmpresaActual = kCompany;
}

void DtmFixture::TearDownTestSuite()
{
    // The connection was created with s_owner as its parent and goes with it, so its pointer is
    // just cleared afterwards.
    delete s_owner;
    s_owner = nullptr;
    s_connection = nullptr;
}

void DtmFixture::SetUp()
{
    // A fatal failure in SetUp keeps the test body from running, so the module is not given a null
    // connection.
    ASSERT_NE(s_connection, nullptr);
    // Set again for each test because the session context is shared:
    // RequiredScoreFollowsTheCompanyRule switches it to company 2 for some of its cases.
    sessionContext().gSmEmpresaActual = kCompany;
    dialogScope = std::make_unique<DialogService::Scope>(dialogs);
    dtm = std::make_unique<TDtmBiZelcu>();
    // The server has to be known before inicializar is given the dataset.
    dtm->QryBiZelcu()->setRemoteServer(s_connection);
    dtm->inicializar(dtm->QryBiZelcu(), QStringLiteral("TARVEL"), QStringLiteral("SQLITE"));
}

void DtmFixture::TearDown()
{
    // The module goes first, so that a message raised while it is destroyed would still reach the
    // recording service.
    dtm.reset();
    dialogScope.reset();
}

QList<QVariantList> DtmFixture::rows(const QString& sql, const QVariantList& values)
{
    // The scratch dataset is reused by the next call, so the values are copied out before
    // returning.
    SClientDataSet* q = dtm->qryTemporal();
    dtm->consultar(q, sql, values);
    QList<QVariantList> out;
    for (q->first(); !q->eof(); q->next()) {
        QVariantList row;
        for (TField* f : q->fields())
            row << f->value();
        out << row;
    }
    return out;
}

QVariant DtmFixture::scalar(const QString& sql, const QVariantList& values)
{
    const QList<QVariantList> r = rows(sql, values);
    return r.isEmpty() ? QVariant() : r.first().value(0);
}

void DtmFixture::execute(const QString& sql, const QVariantList& values)
{
    // Test data go straight into the embedded database: the server lets the program's
    // statements write only what the session's rights allow (no parameter tables).
    const QString name = QStringLiteral("dtm-fixture");
    // The false argument fetches the registered connection without opening it, so the isOpen check
    // below decides. The connection stays registered under this name and later calls reuse it.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!db.isOpen()) {
        db.setDatabaseName(QDir(qEnvironmentVariable("TARVEL_HOME")).filePath(QStringLiteral("data/tarvel.db")));
        // Waits up to 10000 ms for a lock held by another connection to the file, such as the
        // server's, before giving up.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    // Values are bound by position for both ? and named placeholders, so the list has to follow
    // the order in the statement.
    for (const QVariant& v : values)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

void DtmFixture::openCourses(const QString& where)
{
    SClientDataSet* q = dtm->QryBiZelcu();
    // Closed first, since the new text takes effect on open. The condition is pasted behind
    // COD_EMPR = 1 and so has to begin with AND.
    q->close();
    q->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 ") + where + QStringLiteral(" ORDER BY RMT_ZELC"));
    q->open();
}

int DtmFixture::insertCourse(double employee, const QString& modality, const QString& course)
{
    SClientDataSet* q = dtm->QryBiZelcu();
    q->append();
    q->fieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(employee);
    // The modality is set before the course because a course code is looked up within its
    // modality.
    q->fieldByName(QStringLiteral("MOD_ACAD"))->setAsString(modality);
    q->fieldByName(QStringLiteral("COD_PROF"))->setAsString(course);
    // Thirty days back keeps clear of the check that refuses a start date later than today.
    q->fieldByName(QStringLiteral("FEC_INIC"))->setAsDateTime(QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0)));
    q->fieldByName(QStringLiteral("NOM_INST"))->setAsString(QStringLiteral("Instituto de prueba"));
    // An exception from post passes to the caller and skips the return; the tests then cancel the
    // pending row themselves.
    q->post();
    // Read after post, because a new record holds 0 here until the server assigns its number.
    return q->fieldByName(QStringLiteral("RMT_ZELC"))->asInteger();
}

double DtmFixture::employeeWithContract()
{
    return scalar(QStringLiteral("SELECT MIN(C.COD_EMPL) FROM NM_CONTR C, BI_EMPLE E WHERE C.COD_EMPR = :E AND C.IND_ACTI = 'A' "
                                 "AND E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL"),
                  {kCompany})
        .toDouble();
}

double DtmFixture::employeeWithoutContract()
{
    return scalar(QStringLiteral("SELECT MIN(E.COD_EMPL) FROM BI_EMPLE E WHERE E.COD_EMPR = :E AND NOT EXISTS (SELECT 1 FROM "
                                 "NM_CONTR C WHERE C.COD_EMPR = E.COD_EMPR AND C.COD_EMPL = E.COD_EMPL AND C.IND_ACTI = 'A')"),
                  {kCompany})
        .toDouble();
}

QVariantList DtmFixture::profiledCourse(qint16 company)
{
    // The columns are used by index in the tests: 0 modality, 1 course, 2 requirement, 3
    // specification, 4 register type.
    const QList<QVariantList> r = rows(
        QStringLiteral("SELECT D.COD_MODI, D.COD_PROF, D.COD_REQU, D.COD_ESPE, D.COD_REGI FROM BI_DMODA D, AC_ESPEC S, AC_REQUI R "
                       "WHERE D.COD_EMPR = :E AND D.TIP_EDUC = 'N' AND S.COD_EMPR = D.COD_EMPR AND S.COD_REQU = D.COD_REQU "
                       "AND S.COD_ESPE = D.COD_ESPE AND S.TIP_APLI = 'AC' AND S.TIP_ESTA = 'A' AND R.COD_EMPR = D.COD_EMPR "
                       "AND R.COD_REQU = D.COD_REQU AND R.TIP_APLI = 'AC' AND R.TIP_REGI = D.COD_REGI AND R.TIP_ESTA = 'A' "
                       "ORDER BY D.COD_MODI, D.COD_PROF"),
        {company});
    return r.isEmpty() ? QVariantList() : r.first();
}

QVariantList DtmFixture::courseWithoutProfile()
{
    // Gives two columns, modality and course. Both profile codes have to be NULL, so that posting
    // such a course raises both questions about the missing definition.
    const QList<QVariantList> r = rows(QStringLiteral("SELECT COD_MODI, COD_PROF FROM BI_DMODA WHERE COD_EMPR = :E AND TIP_EDUC = 'N' "
                                                      "AND COD_REQU IS NULL AND COD_ESPE IS NULL ORDER BY COD_MODI, COD_PROF"),
                                       {kCompany});
    return r.isEmpty() ? QVariantList() : r.first();
}

} // namespace dtmtest

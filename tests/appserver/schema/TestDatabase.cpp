/*
 * Opens, queries and tears down the private database of one test. The constructor numbers a
 * connection, opens it through DatabaseUrl and, on PostgreSQL, points search_path at a new schema
 * so that unqualified table names land there; the dialect is then chosen from the open connection.
 * The query helpers run on that connection and report SQL errors as test failures instead of
 * throwing. Teardown goes schema, connection, then the temporary folder, which goes with its
 * member after the destructor body.
 */
#include "TestDatabase.h"

#include "appserver/schema/DatabaseUrl.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {
// Raised once per TestDatabase, so objects of one process differ in connection name and in schema
// name.
int g_counter = 0;
}

QString engineName(Engine e)
{
    return e == Engine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

bool engineAvailable(Engine e)
{
    // A variable that is set but empty counts as no PostgreSQL.
    return e == Engine::Sqlite || !qEnvironmentVariableIsEmpty("TARVEL_TEST_PG");
}

TestDatabase::TestDatabase(Engine engine) : m_engine(engine)
{
    m_connection = QStringLiteral("schema-test-%1").arg(++g_counter);
    if (engine == Engine::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = DatabaseUrl::parse(QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("tarvel.db"))).open(m_connection);
    } else {
        m_db = DatabaseUrl::parse(qEnvironmentVariable("TARVEL_TEST_PG")).open(m_connection);
        m_schema = QStringLiteral("t_schema_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_counter);
        QSqlQuery q(m_db);
        // Keeps the notices of DROP SCHEMA IF EXISTS and CASCADE out of the output.
        q.exec(QStringLiteral("SET client_min_messages = warning"));
        // A run that was killed may have left a schema under the same process id and counter.
        EXPECT_TRUE(q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema))) << q.lastError().text().toStdString();
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema))) << q.lastError().text().toStdString();
        EXPECT_TRUE(q.exec(QStringLiteral("SET search_path TO %1").arg(m_schema))) << q.lastError().text().toStdString();
    }
    m_dialect = &SqlDialect::forDatabase(m_db);
}

TestDatabase::~TestDatabase()
{
    // Stays empty on SQLite, whose file goes with m_dir. The query lives inside this block so that
    // it is gone before the connection closes.
    if (!m_schema.isEmpty()) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("SET client_min_messages = warning"));
        q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
    }
    m_db.close();
    // Qt complains when a connection is removed while a QSqlDatabase still refers to it, so the
    // member lets go first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

void TestDatabase::exec(const QString& sql)
{
    QSqlQuery q(m_db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QVariant TestDatabase::scalar(const QString& sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    // No row is a failure, while a row holding NULL comes back as a null QVariant without one.
    if (!q.next()) {
        ADD_FAILURE() << sql.toStdString() << ": no row";
        return {};
    }
    return q.value(0);
}

QString TestDatabase::dump(const QString& sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    QStringList rows;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Both engines print numbers alike: integral doubles without a fraction.
            if (v.isNull())
                cols << QString();
            else if (v.typeId() == QMetaType::Double && v.toDouble() == double(qint64(v.toDouble())))
                cols << QString::number(qint64(v.toDouble()));
            else
                cols << v.toString();
        }
        rows << cols.join(u'|');
    }
    return rows.join(u'\n');
}

// The host's initial filter as the menu passes it to the docked program, on the embedded
// database (protocol LOCAL) and on PostgreSQL behind tarvel-appserver (protocol HTTP).
#include "MenuEnvironment.h"
#include "MessageBoxWatch.h"

#include "appserver/schema/DatabaseUrl.h"
#include "menu/host/TMenuWindow.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "support/EmbeddedDatabase.h"

#ifdef TARVEL_APPSERVER_BIN
#include "../appserver/http/AppServerProcess.h"
#endif

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

enum class Engine { Sqlite, Postgres };

// Empty when TARVEL_TEST_PG is not set, and then engines() leaves PostgreSQL out.
QString pgConninfo() { return qEnvironmentVariable("TARVEL_TEST_PG"); }
// The process id keeps test runs on the same database apart: process 4711 works in t_menu_4711.
// Setup, checks and clean-up all call this, so they agree on the schema.
QString pgSchema() { return QStringLiteral("t_menu_%1").arg(QCoreApplication::applicationPid()); }

// Read while the tests are registered, before any SetUp runs. SQLite needs nothing; PostgreSQL
// needs both a build that knows the server program and a connection text.
std::vector<Engine> engines()
{
    std::vector<Engine> e{Engine::Sqlite};
#ifdef TARVEL_APPSERVER_BIN
    if (!pgConninfo().isEmpty())
        e.push_back(Engine::Postgres);
#endif
    return e;
}

// A statement straight on the PostgreSQL schema the server of the test serves.
QVariant pgValue(const QString& sql, const QVariantList& values)
{
    const QString name = QStringLiteral("t_menu_check");
    QVariant result;
    {
        // The inner block ends the life of db and q before removeDatabase is called; Qt warns
        // about a connection still in use if a copy of it is left.
        QSqlDatabase db = DatabaseUrl::parse(pgConninfo()).open(name);
        QSqlQuery q(db);
        // Lets the statements name tables without a schema, as they do on SQLite. The setting
        // belongs to the connection, so it is repeated on each opening.
        EXPECT_TRUE(q.exec(QStringLiteral("SET search_path TO %1").arg(pgSchema()))) << q.lastError().text().toStdString();
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        // The first column of the first row; without a row the result stays an invalid QVariant.
        if (q.next())
            result = q.value(0);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}


// Runs the same test body on each engine. SetUp chooses settings, which say where the menu logs
// in, together with value, which queries that same database directly, so the expected counts come
// from the data the program shows.
class MenuInitialFilter : public ::testing::TestWithParam<Engine> {
protected:
    static void SetUpTestSuite() { menutest::useTestFolders(); }

    void SetUp() override
    {
        // From here on the dialogs of the platform go to the recorder, so an unexpected message
        // can be checked instead of blocking the test.
        scope = std::make_unique<DialogService::Scope>(dialogs);
        settings = LoginSettings::demo();
        if (GetParam() == Engine::Sqlite) {
            value = [](const QString& sql, const QVariantList& v) { return testsupport::embeddedValue(sql, v); };
            // The embedded database needs no server; the rest of SetUp is for PostgreSQL.
            return;
        }
#ifdef TARVEL_APPSERVER_BIN
        const QStringList db{QStringLiteral("--db"), pgConninfo(), QStringLiteral("--schema"), pgSchema()};
        QByteArray output;
        // The schema is created by a run of its own, which must end with 0 before the server is
        // started on it.
        ASSERT_EQ(AppServerProcess::run(db + QStringList{QStringLiteral("--init-db")}, &output), 0) << output.constData();
        server = std::make_unique<AppServerProcess>(db);
        ASSERT_TRUE(server->waitListening()) << server->log().constData();
        // Host and port are read from the running server, so no port is fixed here.
        const QUrl url(server->url());
        settings.protocol = QStringLiteral("HTTP");
        settings.address = QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
        value = pgValue;
#endif
    }

    void TearDown() override
    {
        scope.reset();
#ifdef TARVEL_APPSERVER_BIN
        if (server) {
            // The server stops first so that it no longer uses the schema. The role is dropped
            // after the schema because PostgreSQL refuses to drop a role while objects still
            // depend on it.
            server.reset();
            const QString name = QStringLiteral("t_menu_drop");
            {
                QSqlDatabase db = DatabaseUrl::parse(pgConninfo()).open(name);
                QSqlQuery q(db);
                q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(pgSchema()));
                q.exec(QStringLiteral("DROP ROLE IF EXISTS %1_client").arg(pgSchema()));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
#endif
    }

    RecordingDialogService dialogs;
    // Declared after dialogs, so it is destroyed before the recorder it refers to.
    std::unique_ptr<DialogService::Scope> scope;
    LoginSettings settings;
    std::function<QVariant(const QString&, const QVariantList&)> value;
#ifdef TARVEL_APPSERVER_BIN
    std::unique_ptr<AppServerProcess> server;
#endif
};

// A filter on a column without a persistent field (ANO_CURS), and one with UPPER( on both
// sides of its condition, open the program on the rows they select.
TEST_P(MenuInitialFilter, OpensTheProgramOnTheRowsTheFilterSelects)
{
    // The login creates the embedded database on first use.
    MessageBoxWatch boxes;
    TMenuWindow window(menutest::libraryFolder());
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(window.loginDirectly(settings)) << dialogs.messages().join(u'|').toStdString();
    // Year and modality are read from stored rows, after the login, so the filters fit whatever
    // the database holds.
    const QVariant year = value(QStringLiteral("SELECT MIN(ANO_CURS) FROM BI_ZELCU WHERE COD_EMPR = 1"), {});
    const QString modality = value(QStringLiteral("SELECT MIN(MOD_ACAD) FROM BI_ZELCU WHERE COD_EMPR = 1 AND ANO_CURS = ?"), {year})
                                 .toString()
                                 .trimmed();
    ASSERT_TRUE(year.isValid() && !modality.isEmpty());
    struct Case {
        QString filter; // as the host passes it: the quoted clause is kept
        QString where;  // the same rows, for the check
    };
    // With year 2020 and modality AB the second filter is "AND UPPER(MOD_ACAD) = UPPER('ab') AND
    // ANO_CURS = 2020", quotes included. The lower case makes it depend on UPPER being carried
    // through to the database, while the check beside it compares with AB directly.
    const QList<Case> cases{
        {QStringLiteral("\"AND ANO_CURS = %1\"").arg(year.toInt()), QStringLiteral("ANO_CURS = %1").arg(year.toInt())},
        {QStringLiteral("\"AND UPPER(MOD_ACAD) = UPPER('%1') AND ANO_CURS = %2\"").arg(modality.toLower()).arg(year.toInt()),
         QStringLiteral("MOD_ACAD = '%1' AND ANO_CURS = %2").arg(modality).arg(year.toInt())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        const int expected = value(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = 1 AND ") + c.where, {}).toInt();
        // With no rows expected, an empty grid would pass and prove nothing.
        ASSERT_GT(expected, 0);
        ASSERT_TRUE(window.openProgram(QStringLiteral("KBiZelcu"), c.filter)) << window.lastError().toStdString();
        auto* grid = window.programForm()->findChild<QAbstractItemView*>(QStringLiteral("DBGFrm"));
        ASSERT_TRUE(grid && grid->model());
        EXPECT_EQ(grid->model()->rowCount(), expected);
        EXPECT_EQ(boxes.texts, QStringList());
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
        boxes.texts.clear();
        // The filter is given on opening, so the program is closed before the next case opens it
        // with another one.
        window.closeProgram();
    }
}

// The names become the last part of the test name, as in
// OpensTheProgramOnTheRowsTheFilterSelects/SQLite; googletest accepts just letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Engines, MenuInitialFilter, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             return std::string(i.param == Engine::Sqlite ? "SQLite" : "PostgreSQL");
                         });

} // namespace

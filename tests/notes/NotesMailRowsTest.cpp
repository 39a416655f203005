// The employees of a note's mail rows (GN_CONOT) in the notes window, on SQLite and (when
// TARVEL_TEST_PG is set) PostgreSQL: one employee number with contracts in two companies.
#include "NotesFixture.h"

#include "appserver/core/Database.h"
#include "appserver/core/LocalAppServer.h"
#include "appserver/core/ServerCore.h"
#include "appserver/schema/DatabaseUrl.h"
#include "data/SClientDataSet.h"
#include "notes/TFrmNotas.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

enum class Engine { Sqlite, Postgres };

QString pgConninfo() { return qEnvironmentVariable("TARVEL_TEST_PG"); }
// The process id keeps simultaneous runs on one PostgreSQL server apart: process 4321 works in
// t_notes_4321.
QString pgSchema() { return QStringLiteral("t_notes_%1").arg(QCoreApplication::applicationPid()); }

std::vector<Engine> engines()
{
    // SQLite needs no setup and is in the list in every run; PostgreSQL joins only when the
    // variable holds a connection text.
    std::vector<Engine> e{Engine::Sqlite};
    if (!pgConninfo().isEmpty())
        e.push_back(Engine::Postgres);
    return e;
}

void pgAdmin(const QStringList& statements)
{
    const QString name = QStringLiteral("t_notes_admin");
    {
        // Runs outside any server session, since the schema has to exist before a server can be
        // created on it. A failing statement does not stop the ones after it.
        QSqlDatabase db = DatabaseUrl::parse(pgConninfo()).open(name);
        QSqlQuery q(db);
        for (const QString& s : statements)
            q.exec(s);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Drops the PostgreSQL schema of the run at its end.
class PgSchemaDrop : public ::testing::Environment {
public:
    void TearDown() override
    {
        // Without a PostgreSQL test in the run there is nothing to drop and no connection is
        // opened. The schema goes first, because PostgreSQL refuses to drop a role that still
        // holds privileges on existing objects.
        if (used)
            pgAdmin({QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(pgSchema()),
                     QStringLiteral("DROP ROLE IF EXISTS %1_client").arg(pgSchema())});
    }
    // Set by the first PostgreSQL test. It tells later tests that the schema is already built, and
    // this class that it must be dropped.
    static inline bool used = false;
};
// The variable exists for its initializer, which registers the environment before the tests start.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_drop = ::testing::AddGlobalTestEnvironment(new PgSchemaDrop);

// Runs each test once per engine. SQLite tests start from a file of their own, while PostgreSQL
// tests share one schema for the whole run and see each other's rows.
class NotesMailRows : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ServerConfig config;
        if (GetParam() == Engine::Sqlite) {
            config.databaseUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("tarvel.db"));
        } else {
            config.databaseUrl = pgConninfo();
            config.databaseSchema = pgSchema();
            if (!PgSchemaDrop::used) {
                // Dropped before it is created because an earlier process with the same id may
                // have left its schema behind.
                pgAdmin({QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(pgSchema()),
                         QStringLiteral("CREATE SCHEMA %1").arg(pgSchema())});
                PgSchemaDrop::used = true;
                // The tables are set up once, through a temporary Database object that is gone
                // again before the server below is created.
                Database db(config);
                db.initialize(true);
            }
        }
        server = LocalAppServer::create(config);
        QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                       QStringLiteral("KBiZelcu"), QString(), QStringLiteral("LOCAL")},
                          QVariantList(), QString()};
        ASSERT_EQ(server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
        connection = std::make_unique<TestConnection>(server);
    }
    void TearDown() override
    {
        // The connection is built over the server, so it is released first.
        connection.reset();
        server.reset();
    }

    void execDirect(const QString& sql, const QVariantList& values = {})
    {
        // Uses the server's own database connection and so passes by the session's rules. Values
        // are bound by position, in the order of the question marks.
        QSqlQuery q(server->core().database().connection());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // Declared before the server, so the directory outlives it on destruction.
    QTemporaryDir m_dir;
    std::shared_ptr<LocalAppServer> server;
    std::unique_ptr<TestConnection> connection;
};

// The employee holds an ended contract in company 1 (written first) and the active one in
// company 2, under another name there. Entering the number gives the mail row company 2
// and that company's name, and the saved row is listed with it; a row naming company 1
// shows company 1's name.
TEST_P(NotesMailRows, EmployeeNameComesFromTheCompanyOfTheRow)
{
    const double employee = 987001;
    // The engine's number is part of the name: FrmMailRows0 on SQLite, FrmMailRows1 on PostgreSQL.
    const QString form = QStringLiteral("FrmMailRows%1").arg(int(GetParam()));
    execDirect(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL) VALUES (1, ?, 'ANTES', 'ANA')"), {employee});
    execDirect(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (1, ?, 1, 'I')"), {employee});
    execDirect(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL) VALUES (2, ?, 'AHORA', 'ANA MARIA')"), {employee});
    execDirect(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (2, ?, 1, 'A')"), {employee});
    execDirect(QStringLiteral("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TIP_ALER, ALE_NOTA, TEM_NOTA, USU_NOTA, USU_ALTE) "
                              "VALUES (?, 1, 'U', 'N', 'Correo', 'TARVEL', 'TARVEL')"),
               {form});
    // This row names company 1 explicitly and must keep that company's name in the final list,
    // although the active contract is in company 2.
    execDirect(QStringLiteral("INSERT INTO GN_CONOT (FOR_NOTA, RMT_NOTA, COD_EMPR, COD_EMPL) VALUES (?, 1, 1, ?)"), {form, employee});

    QStringList shown;
    // The driver acts in place of a user once the dialog runs, so it must be installed before
    // pGenerarNotas is called and stay in scope until that returns.
    ModalRunner::DriverScope driver([&](QDialog* d) {
        auto* f = static_cast<TFrmNotas*>(d);
        SClientDataSet* rows = f->qryGnConot();
        rows->insert();
        rows->fieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(employee);
        // Checked before the post: setting the employee number alone must fill in the company.
        // Company 2 is expected because its contract is marked 'A', while the one in company 1 is
        // 'I'.
        EXPECT_EQ(rows->fieldByName(QStringLiteral("COD_EMPR"))->asInteger(), 2);
        EXPECT_EQ(rows->fieldByName(QStringLiteral("DtfNmbEmpleado"))->asString(), QStringLiteral("AHORA ANA MARIA"));
        rows->post();
        EXPECT_EQ(rows->changeCount(), 0) << "applied at once";

        for (rows->first(); !rows->eof(); rows->next())
            shown << rows->fieldByName(QStringLiteral("COD_EMPR"))->asString() + QLatin1Char(':')
                    + rows->fieldByName(QStringLiteral("DtfNmbEmpleado"))->asString();
        return int(QDialog::Accepted);
    });
    TFrmNotas w;
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QString(), QString(), QString());
    // Sorting makes the comparison independent of the order in which the dataset lists the rows.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1:ANTES ANA"), QStringLiteral("2:AHORA ANA MARIA")}));
}

INSTANTIATE_TEST_SUITE_P(Engines, NotesMailRows, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             // GoogleTest appends this text to the test name, so it must be unique
                             // for each engine and free of spaces and punctuation.
                             return std::string(i.param == Engine::Sqlite ? "SQLite" : "PostgreSQL");
                         });

} // namespace

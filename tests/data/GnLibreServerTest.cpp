// The general services data module through the application server, as the module uses it:
// the country and political division lists and the error report's log rows, read over the
// wire from a server core on a fresh SQLite file and (when TARVEL_TEST_PG is set) on a
// PostgreSQL schema of this program.
#include "appserver/core/RequestDispatcher.h"
#include "appserver/core/ServerCore.h"
#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "data/TDtmGnLibre.h"
#include "platform/core/Exception.h"
#include "platform/db/TParams.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"
#include "support/PgTestSchema.h"
#include "support/FixedConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Installed during static initialisation, before any test runs; SetUp dereferences the pointer
// only in its PostgreSQL branch.
testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_gns");

enum class Engine { Sqlite, Postgres };

// PostgreSQL joins the list only when a connection string is configured. Without one its tests are
// not generated at all, so they do not show up as skipped.
std::vector<Engine> engines()
{
    std::vector<Engine> e{Engine::Sqlite};
    if (!testsupport::pgConninfo().isEmpty())
        e.push_back(Engine::Postgres);
    return e;
}

// Each test gets its own server core, a logged-in client and a connection. Test data goes in by
// plain SQL on the core's database, past the remote layer, while the data module under test reads
// it back through m_connection.
class GnLibreThroughServer : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ServerConfig config;
        if (GetParam() == Engine::Sqlite) {
            config.databaseUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("tarvel.db"));
        } else {
            config = g_pg->config();
        }
        m_core = std::make_shared<ServerCore>(config);
        // PostgreSQL keeps one schema for the whole run.
        exec(QStringLiteral("DELETE FROM GN_DIVIP WHERE COD_PAIS >= 990"));
        // The tests use country codes from 990 and log sessions from 950, so these deletions clear
        // what an earlier test left and touch no lower codes. Without them old rows on PostgreSQL
        // would upset the comparisons of whole lists.
        exec(QStringLiteral("DELETE FROM GN_PAISE WHERE COD_PAIS >= 990"));
        exec(QStringLiteral("DELETE FROM GN_DLOGE WHERE RMT_LOGP >= 950"));
        auto dispatcher = std::make_shared<RequestDispatcher>(m_core);
        auto transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
            return dispatcher->handle(rq, PeerInfo{QStringLiteral("192.0.2.30"), 5000, false, QStringLiteral("HTTP")});
        });
        auto client = std::make_shared<RemoteAppServer>(transport);
        // The third element goes in as an empty text and is read back after the call as the
        // message shown when the login does not return 0.
        QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"), 1,
                                       QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                          QVariantList(), QString()};
        ASSERT_EQ(client->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
        m_connection = std::make_unique<testsupport::FixedConnection>(client);
    }

    // Values bind by position, values[0] to the first question mark. ASSERT leaves just this
    // function, so the calling test records the failure and goes on.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(m_core->database().connection());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // A failed query gives -1, which COUNT(*) cannot return, so an error is not mistaken for an
    // empty table.
    int count(const QString& sql)
    {
        QSqlQuery q(m_core->database().connection());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    // NOM_MPIO holds the name whatever the level of the row; the level follows from which codes
    // are zero. 990/1/0/0 is a department, 990/1/5/0 a municipality and 990/1/5/7 a locality.
    void place(int pais, int dpto, int mpio, int loca, const QString& name)
    {
        exec(QStringLiteral("INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES (?, ?, ?, ?, ?)"),
             {pais, dpto, mpio, loca, name});
    }
    // The bound values follow the column order, not the parameter order: the session goes to
    // RMT_LOGP before the user, and the thread to RMT_THRD after it.
    void logRow(int company, int session, int thread, const QString& user, const QString& text)
    {
        exec(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
                            "VALUES ('TARVEL', '2024-05-01 08:00:00.000', 'A', ?, ?, ?, 'KBiZelcu', '2024-05-01 00:00:00.000', ?, ?)"),
             {company, session, user, thread, text});
    }

    // Members are destroyed in reverse order, so the connection and the fixture's hold on the core
    // go first and the directory with the database file last.
    QTemporaryDir m_dir;
    std::shared_ptr<ServerCore> m_core;
    std::unique_ptr<testsupport::FixedConnection> m_connection;
};

// Keeps the order of the list, so comparing the result also checks how the places are sorted.
QStringList names(const QList<GnDivision>& places)
{
    QStringList out;
    for (const GnDivision& d : places)
        out << d.nombre;
    return out;
}

TEST_P(GnLibreThroughServer, DivisionListsFollowTheLevelRules)
{
    exec(QStringLiteral("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (990, 'PAIS DE PRUEBA'), (991, 'O''HIGGINS')"));
    // The rows go in out of order, NORTE before ANDINO and VILLA before ALTO, so the lists
    // expected further down cannot come from insertion order.
    place(990, 2, 0, 0, QStringLiteral("NORTE"));
    place(990, 1, 0, 0, QStringLiteral("ANDINO"));
    place(990, 1, 5, 0, QStringLiteral("VILLA"));
    place(990, 1, 3, 0, QStringLiteral("ALTO"));
    place(990, 1, 5, 7, QStringLiteral("VEREDA"));
    // Rows that break the level rules belong to no level.
    place(990, 1, 0, 9, QStringLiteral("SIN MUNICIPIO"));
    place(990, 0, 4, 0, QStringLiteral("SIN DEPARTAMENTO"));

    TDtmGnLibre gn;
    EXPECT_THROW(gn.NombrePais(990), EDatabaseError); // no connection yet
    gn.setRemoteServer(m_connection.get());

    // An empty name stands for no place. 990/1/0/9 and 990/0/4/0 exist as rows but skip a level;
    // 990/2/5/0 and 990/1/5/8 have a valid parent but no row, and the parent's name must not be
    // given in their stead.
    const struct {
        int pais, dpto, mpio, loca;
        const char* name;
    } cases[] = {
        {990, 0, 0, 0, "PAIS DE PRUEBA"}, {991, 0, 0, 0, "O'HIGGINS"}, {990, 1, 0, 0, "ANDINO"},
        {990, 1, 5, 0, "VILLA"},          {990, 1, 5, 7, "VEREDA"},   {990, 1, 0, 9, ""},
        {990, 0, 4, 0, ""},               {990, 9, 0, 0, ""},         {992, 0, 0, 0, ""},
        {990, 2, 5, 0, ""},               {990, 1, 5, 8, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gn.NombreDivision(qint16(c.pais), qint16(c.dpto), qint16(c.mpio), qint16(c.loca)).toStdString(), c.name)
            << c.pais << '/' << c.dpto << '/' << c.mpio << '/' << c.loca;
    EXPECT_EQ(gn.NombrePais(991), QStringLiteral("O'HIGGINS"));
    EXPECT_EQ(gn.NombreDepartamento(990, 2), QStringLiteral("NORTE"));
    EXPECT_EQ(gn.NombreMunicipio(990, 1, 3), QStringLiteral("ALTO"));
    EXPECT_EQ(gn.NombreLocalidad(990, 1, 5, 7), QStringLiteral("VEREDA"));
    // The level's own operation never takes a place of another level.
    EXPECT_EQ(gn.NombreDepartamento(990, 0), QString());
    EXPECT_EQ(gn.NombreMunicipio(990, 1, 0), QString());
    EXPECT_EQ(gn.NombreLocalidad(990, 1, 0, 9), QString());

    EXPECT_EQ(names(gn.Departamentos(990)), (QStringList{QStringLiteral("ANDINO"), QStringLiteral("NORTE")}));
    EXPECT_EQ(names(gn.Municipios(990, 1)), (QStringList{QStringLiteral("ALTO"), QStringLiteral("VILLA")}));
    EXPECT_EQ(gn.Localidades(990, 1, 5), (QList<GnDivision>{GnDivision{990, 1, 5, 7, QStringLiteral("VEREDA")}}));
    EXPECT_TRUE(gn.Localidades(990, 1, 3).isEmpty());
    // A row with department 0 and municipality 4 is stored, but it must not turn up as a
    // municipality of department 0.
    EXPECT_TRUE(gn.Municipios(990, 0).isEmpty());
    const QStringList countries = names(gn.Paises());
    EXPECT_TRUE(countries.contains(QStringLiteral("PAIS DE PRUEBA")) && countries.contains(QStringLiteral("O'HIGGINS")));
    // The lists hold every row of the tables, as the server gave them.
    EXPECT_EQ(gn.gn_paise()->recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM GN_PAISE")));
    EXPECT_EQ(gn.gn_divip()->recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM GN_DIVIP")));

    // Read once: a row added later shows after a reload.
    place(990, 3, 0, 0, QStringLiteral("COSTA"));
    // The empty answer shows that the lookup works on the rows already loaded;
    // AbrirDivisionPolitica(true) then fetches them again.
    EXPECT_EQ(gn.NombreDepartamento(990, 3), QString());
    gn.AbrirDivisionPolitica(true);
    EXPECT_EQ(gn.NombreDepartamento(990, 3), QStringLiteral("COSTA"));
}

TEST_P(GnLibreThroughServer, ErrorReportReadsTheSessionsRowsOfTheCompany)
{
    // One log row can carry several errors. This text has two lines, each with a code in bold, and
    // becomes two entries of thread 2, with codes 100 and ABC.
    logRow(1, 950, 2, QStringLiteral("TARVEL"), QStringLiteral("<b>100:</b>  No existe el empleado\r\n<b>ABC:</b>  Fecha <errada>"));
    // Without a bold prefix the code stays empty and the whole text is the message. Thread 1 is
    // inserted after thread 2 but comes first in the expected entries.
    logRow(1, 950, 1, QStringLiteral("TARVEL"), QStringLiteral("Sin código"));
    logRow(1, 951, 1, QStringLiteral("TARVEL"), QStringLiteral("otra sesión"));
    logRow(2, 950, 1, QStringLiteral("TARVEL"), QStringLiteral("otra empresa"));

    TDtmGnLibre gn;
    gn.setRemoteServer(m_connection.get());
    // The company dataset of the report: its row gives the company, its connection the rows.
    SClientDataSet company;
    company.setRemoteServer(m_connection.get());
    company.setProviderName(QStringLiteral("DtsPGnEmpre"));
    // The dataset is set up but not opened; GenerarRptError opens it, as the check of active()
    // below confirms.
    company.params().createParam(FieldType::Smallint, QStringLiteral("P_COD_EMPR")).setAsSmallInt(1);

    QList<GnErrorReport> shown;
    // The presenter is static and this lambda refers to a local list, so it is removed right after
    // the call, ahead of the first ASSERT that could leave the test early.
    TDtmGnLibre::setErrorReportPresenter([&](const GnErrorReport& r) { shown << r; });
    const QString html = gn.GenerarRptError(950, &company, false);
    TDtmGnLibre::setErrorReportPresenter({});

    ASSERT_EQ(shown.size(), 1);
    const GnErrorReport& r = shown[0];
    EXPECT_EQ(r.company, 1);
    EXPECT_EQ(r.session, 950);
    EXPECT_EQ(r.companyDataSet, &company);
    EXPECT_TRUE(company.active());
    const QList<GnErrorEntry> expected{
        {1, QStringLiteral("TARVEL"), QStringLiteral("KBiZelcu"), QString(), QStringLiteral("Sin código")},
        {2, QStringLiteral("TARVEL"), QStringLiteral("KBiZelcu"), QStringLiteral("100"), QStringLiteral("No existe el empleado")},
        {2, QStringLiteral("TARVEL"), QStringLiteral("KBiZelcu"), QStringLiteral("ABC"), QStringLiteral("Fecha <errada>")},
    };
    EXPECT_EQ(r.entries, expected);
    // The table gives the same entries, their text as text.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>3</td><td>2</td><td>ABC</td><td>Fecha &lt;errada&gt;</td></tr>"))) << html.toStdString();
    // Both excluded rows, the one of session 951 and the one of company 2, contain this word, so
    // one check covers them.
    EXPECT_FALSE(html.contains(QStringLiteral("otra")));
    // Without a presenter only the table comes back.
    EXPECT_FALSE(TDtmGnLibre::hasErrorReportPresenter());
    EXPECT_EQ(gn.GenerarRptError(950, &company, false), html);
}

INSTANTIATE_TEST_SUITE_P(Engines, GnLibreThroughServer, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine>& i) { return i.param == Engine::Sqlite ? "SQLite" : "PostgreSQL"; });

} // namespace

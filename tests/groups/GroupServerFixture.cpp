/*
 * Builds one server core per test and gives the tests two ways into it. Forms and wire clients
 * send requests through a LocalTransport to a RequestDispatcher over that core, while execDirect
 * and scalar use the core's own database connection, so stored rows can be checked without the
 * client in between. SetUp has to run first, since both ways depend on m_core.
 */
#include "GroupServerFixture.h"

#include "appserver/core/RequestDispatcher.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "groups/GroupCommandsFeature.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TDataSource.h"
#include "platform/remote/LocalTransport.h"
#include "session/HostLoadArguments.h"
#include "session/TSessionContext.h"
#include "support/PgTestSchema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_grp");

} // namespace

// GoogleTest takes only letters, digits and underscores in these suffixes and needs them unique,
// so another engine would need its own branch here.
std::string groupEngineName(const ::testing::TestParamInfo<GroupEngine>& info)
{
    return info.param == GroupEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

// Without a connection string the PostgreSQL variants are not instantiated at all, rather than
// reported as skipped.
std::vector<GroupEngine> groupEngines()
{
    std::vector<GroupEngine> e{GroupEngine::Sqlite};
    if (!testsupport::pgConninfo().isEmpty())
        e.push_back(GroupEngine::Postgres);
    return e;
}

GroupProgramForm::GroupProgramForm(AppServerPtr server) : TfrmFormaMaestro(std::move(server))
{
    setObjectName(QStringLiteral("FrmGrupos"));
    qry = new SClientDataSet(this);
    qry->setName(QStringLiteral("QryBiZelcu"));
    qry->setSMainTable(QStringLiteral("BI_ZELCU"));
    qry->setProviderName(QStringLiteral("DtsPBiZelcu"));
    qry->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU"));
    qry->setRemoteServer(DCOMCnction());
    qry->OnReconcileError = qry->tarvelReconcileErrorHandler();
    dtsFrm()->setDataSet(qry);
    qbe().setDataset(qry);
    setNotasFormTitle(QStringLiteral("Registro de Cursos"));
}

// Collects the error as "kind|className|message"; openForm prints the list when access is not
// granted.
void GroupProgramForm::mostrarError(const QString& kind, const QString& className, const QString& message)
{
    errors << kind + QLatin1Char('|') + className + QLatin1Char('|') + message;
}

void GroupServerFixture::SetUp()
{
    ServerConfig config;
    if (GetParam() == GroupEngine::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        config.databaseUrl = QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("tarvel.db"));
    } else {
        config = g_pg->config();
    }
    m_core = std::make_shared<ServerCore>(config);
    // PostgreSQL keeps one schema for the whole run.
    execDirect(QStringLiteral("DELETE FROM BI_ZELCU WHERE COD_EMPL >= 9800000"));
    // Cleaning before the test rather than after it also removes rows left by a run that was cut
    // short.
    execDirect(QStringLiteral("DELETE FROM GN_LOGBO WHERE LOG_USUA IN ('TARVEL', 'CONSULTA')"));
}

// Members are destroyed in reverse order of declaration, so without this reset m_dir would go
// before the core that has its SQLite file open.
void GroupServerFixture::TearDown()
{
    m_core.reset();
}

std::shared_ptr<RemoteAppServer> GroupServerFixture::wireClient()
{
    auto dispatcher = std::make_shared<RequestDispatcher>(m_core);
    // The lambda holds the dispatcher by shared pointer, which keeps it alive after this function
    // returns.
    auto transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
        return dispatcher->handle(rq, PeerInfo{QStringLiteral("192.0.2.20"), 5000, false, QStringLiteral("HTTP")});
    });
    return std::make_shared<RemoteAppServer>(transport);
}

QString GroupServerFixture::login(RemoteAppServer& client, const QString& user, const QString& password, const QString& type, int company)
{
    QVariantList args{QVariantList{QString(), user, password, type, company, QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("HTTP")},
                      QVariantList(), QString()};
    // A result of 1 is the refusal here, and its text is read from the third argument after the
    // call; any other result gives the empty string.
    return client.call(QStringLiteral("ProgramLogin"), args).toInt() == 1 ? args.value(2).toString() : QString();
}

std::unique_ptr<GroupProgramForm> GroupServerFixture::openForm(const QString& user, const QString& password, const QString& companyType)
{
    HostLoadArguments a;
    a.protocol = QStringLiteral("HTTP");
    a.user = user;
    a.password = password;
    a.companyType = companyType;
    a.versionAndDate = QStringLiteral("1.0.0;2024-01-15 10:00:00");
    TSessionContext& s = sessionContext();
    s.clear();
    // The session is filled before the form is built, because the form's start-up logs in with it.
    s.applyLoad(a);
    s.gStNombProg = QStringLiteral("KBiZelcu");
    RecordingDialogService dialogs;
    // This scope ends on return, so a test that expects dialogs later installs its own service.
    DialogService::Scope scope(dialogs);
    auto form = std::make_unique<GroupProgramForm>(wireClient());
    form->groupCommands()->setShowProgress(false);
    form->resize(900, 600);
    form->show();
    EXPECT_TRUE(form->accessGranted()) << form->errors.join(u'\n').toStdString() << dialogs.problems().toStdString();
    return form;
}

// A failed ASSERT leaves only this function; callers go on unless they check HasFatalFailure.
void GroupServerFixture::execDirect(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_core->database().connection());
    ASSERT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// A query without rows also counts as a failure and gives a null QVariant, which toInt turns into
// 0.
QVariant GroupServerFixture::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_core->database().connection());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec() || !q.next()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.value(0);
}

void GroupServerFixture::insertCourses(int company, qint64 employee, int first, int n, const QString& name)
{
    for (int i = 0; i < n; ++i)
        execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, NOM_CURS, NUM_HORA, FEC_INIC) "
                                  "VALUES (?, ?, ?, 'CU', ?, 10, '2021-03-08 10:00:00.000')"),
                   {company, 900000 + first + i, double(employee), name});
}

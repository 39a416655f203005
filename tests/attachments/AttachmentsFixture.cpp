#include "AttachmentsFixture.h"

#include "FtpTestServer.h"

#include "support/PgTestSchema.h"
#include "appserver/core/RequestDispatcher.h"
#include "appserver/schema/DatabaseUrl.h"
#include "appserver/schema/DemoSeeder.h"
#include "attachments/TAdjButton.h"
#include "data/SClientDataSet.h"
#include "platform/core/SuitePaths.h"
#include "platform/remote/LocalTransport.h"
#include "platform/remote/RemoteAppServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QWidget>

#include <stdexcept>

namespace {

using testsupport::pgConninfo;

// The suite's tree of this run.
class SuiteHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("TARVEL_HOME", m_dir.filePath(QStringLiteral("tarvel")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("TMPDIR", m_dir.filePath(QStringLiteral("tmp")).toUtf8());
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
    }
    QTemporaryDir m_dir;
};
[[maybe_unused]] ::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new SuiteHome);

testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_adj");

} // namespace

std::string adjEngineName(const ::testing::TestParamInfo<AdjEngine>& info)
{
    return info.param == AdjEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

std::vector<AdjEngine> adjEngines()
{
    std::vector<AdjEngine> e{AdjEngine::Sqlite};
    if (!pgConninfo().isEmpty())
        e.push_back(AdjEngine::Postgres);
    return e;
}

void clickButton(QWidget* dialog, const char* name)
{
    auto* b = dialog->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
    QTest::mouseClick(b, Qt::LeftButton);
}

QString AttachmentsFixture::companyTwoFolder()
{
    return QDir(SuitePaths::home()).filePath(QStringLiteral("adjuntos/empresa2"));
}

void AttachmentsFixture::SetUp()
{
    ServerConfig config;
    if (GetParam() == AdjEngine::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        config.databaseUrl = QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("tarvel.db"));
    } else {
        config = g_pg->config();
    }
    m_databaseUrl = config.databaseUrl;
    m_databaseSchema = config.databaseSchema;
    m_core = std::make_shared<ServerCore>(config);
    m_owner = std::make_unique<QObject>();
    m_window = new QWidget;
    m_window->resize(200, 100);
    m_window->show();
    QDir(companyTwoFolder()).removeRecursively();
}

void AttachmentsFixture::TearDown()
{
    delete m_window;
    m_window = nullptr;
    m_owner.reset();
    // The PostgreSQL schema is shared by the tests of this run: what they attached goes.
    if (GetParam() == AdjEngine::Postgres) {
        execDirect(QStringLiteral("DELETE FROM GN_ADFIL"));
        execDirect(QStringLiteral("DELETE FROM GN_ADJUN WHERE ADJ_TIPO <> 'U' OR ACT_USUA = 'PRUEBA'"));
        execDirect(QStringLiteral("DELETE FROM GN_RADJU WHERE NOT EXISTS (SELECT 1 FROM GN_ADJUN A WHERE A.COD_EMPR = GN_RADJU.COD_EMPR "
                                  "AND A.RAD_CONT = GN_RADJU.RAD_CONT)"));
        execDirect(QStringLiteral("DELETE FROM GN_WEBSE WHERE COD_EMPR IN (1, 2)"));
        execDirect(QStringLiteral("UPDATE BI_ZELCU SET ADJ_GUID = NULL WHERE COD_EMPR IN (1, 2)"));
        execDirect(QStringLiteral("UPDATE GN_PAZOL SET PES_ARCH = 10240 WHERE COD_EMPR = 1"));
        execDirect(QStringLiteral("UPDATE GN_PAZOL SET FTP_PUER = 2121, FTP_USUA = 'tarvel', FTP_PASS = ?, FTP_RUTA = '/adjuntos' WHERE COD_EMPR = 3"),
                   {DemoSeeder::demoFtpPassword()});
    }
    m_core.reset();
}

QStringList AttachmentsFixture::docStoreSuiteArguments() const
{
    QStringList args{QStringLiteral("--suite-db"), m_databaseUrl};
    if (!m_databaseSchema.isEmpty())
        args << QStringLiteral("--suite-schema") << m_databaseSchema;
    return args;
}

std::unique_ptr<FtpTestServer> AttachmentsFixture::startFtp(int dropAfter, const QString& tlsDir, bool tlsOptional)
{
    QDir().mkpath(ftpFolder());
    auto server = std::make_unique<FtpTestServer>(m_ftpRoot.path(), dropAfter, tlsDir, tlsOptional);
    if (!server->running()) {
        ADD_FAILURE() << server->error().toStdString();
        return server;
    }
    execDirect(QStringLiteral("UPDATE GN_PAZOL SET FTP_HOST = '127.0.0.1', FTP_PUER = ?, FTP_USUA = ?, FTP_PASS = ?, "
                              "FTP_RUTA = '/adjuntos' WHERE COD_EMPR = 3"),
               {server->port(), QLatin1String(FtpTestServer::kUser), QLatin1String(FtpTestServer::kPassword)});
    return server;
}

AppServerPtr AttachmentsFixture::login(const QString& user, const QString& password, int company)
{
    auto dispatcher = std::make_shared<RequestDispatcher>(m_core);
    auto transport = std::make_shared<LocalTransport>([dispatcher](const QByteArray& rq) {
        return dispatcher->handle(rq, PeerInfo{QStringLiteral("192.0.2.10"), 5000, false, QStringLiteral("HTTP")});
    });
    auto server = std::make_shared<RemoteAppServer>(transport);
    QVariantList args{QVariantList{QString(), user, password, QStringLiteral("D"), company, QStringLiteral("KBiZelcu"),
                                   QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                      QVariantList(), QString()};
    const int rc = server->call(QStringLiteral("ProgramLogin"), args).toInt();
    if (rc != 0)
        ADD_FAILURE() << "login of " << user.toStdString() << ": " << args.value(2).toString().toStdString();
    return server;
}

FixedConnection* AttachmentsFixture::connect(const QString& user, const QString& password, int company)
{
    return new FixedConnection(login(user, password, company), m_owner.get());
}

QList<CourseRecord> AttachmentsFixture::freeRecords(int company, int count)
{
    QList<CourseRecord> out;
    const QList<QVariantList> rows = rowsDirect(
        QStringLiteral("SELECT RMT_ZELC, COD_EMPL FROM BI_ZELCU WHERE COD_EMPR = ? ORDER BY RMT_ZELC"), {company});
    for (const QVariantList& r : rows) {
        CourseRecord c{company, r[0].toInt(), qint64(r[1].toDouble())};
        if (valueDirect(QStringLiteral("SELECT COUNT(*) FROM GN_RADJU WHERE COD_EMPR = ? AND RAD_LLAV = ?"), {company, c.key()}).toInt() > 0)
            continue;
        out << c;
        if (out.size() == count)
            break;
    }
    EXPECT_EQ(out.size(), count);
    return out;
}

SClientDataSet* AttachmentsFixture::hostData(FixedConnection* connection, int company, const QList<int>& numbers)
{
    QStringList list;
    for (int n : numbers)
        list << QString::number(n);
    auto* ds = new SClientDataSet(m_owner.get());
    ds->setName(QStringLiteral("QryBiZelcu"));
    ds->setProviderName(QStringLiteral("DtsPBiZelcu"));
    ds->setRemoteServer(connection);
    ds->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = %1 AND RMT_ZELC IN (%2) ORDER BY RMT_ZELC")
                           .arg(company)
                           .arg(list.join(QLatin1Char(','))));
    ds->open();
    return ds;
}

TAdjButton* AttachmentsFixture::button(FixedConnection* connection, SClientDataSet* host, int company)
{
    auto* b = new TAdjButton(m_window);
    b->setTable(QStringLiteral("BI_ZELCU"));
    b->setPrograma(QStringLiteral("KBiZelcu"));
    b->setEmpresa(company);
    b->setUsuario(QStringLiteral("TARVEL"));
    b->setTipoUsuario(QStringLiteral("D"));
    b->setInsert(1);
    b->setDelete(1);
    b->setModAdjuntos(true);
    b->setRemoteServer(connection);
    b->setDataset(host);
    b->show();
    return b;
}

void AttachmentsFixture::execDirect(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_core->database().connection());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QList<QVariantList> AttachmentsFixture::rowsDirect(const QString& sql, const QVariantList& values)
{
    QList<QVariantList> out;
    QSqlQuery q(m_core->database().connection());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return out;
    }
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

QVariant AttachmentsFixture::valueDirect(const QString& sql, const QVariantList& values)
{
    const QList<QVariantList> r = rowsDirect(sql, values);
    return r.isEmpty() || r[0].isEmpty() ? QVariant() : r[0][0];
}

QList<QVariantList> AttachmentsFixture::filesOf(const CourseRecord& record)
{
    return rowsDirect(QStringLiteral("SELECT A.ADJ_CONT, A.ADJ_NOMB, A.ADJ_TIPO FROM GN_ADJUN A, GN_RADJU R WHERE R.COD_EMPR = ? "
                                     "AND R.PRO_CODI = 'KBiZelcu' AND R.RAD_LLAV = ? AND A.COD_EMPR = R.COD_EMPR "
                                     "AND A.RAD_CONT = R.RAD_CONT ORDER BY A.ADJ_CONT"),
                      {record.company, record.key()});
}

QString AttachmentsFixture::makeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(m_files.path()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

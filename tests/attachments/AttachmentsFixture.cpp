/*
 * Builds the surroundings of an attachment test and reaches past the client into the database to
 * prepare and check them. SetUp starts the server and makes an owner object and a window; a test
 * then chains connect, hostData and button, each needing the result of the one before. Sessions
 * and datasets belong to the owner and buttons to the window, which lets TearDown remove the
 * clients before the server. The home folder and the PostgreSQL schema are set up once for the
 * program and shared by its tests.
 */
#include "AttachmentsFixture.h"

#include "FtpTestServer.h"

#include "support/PgTestSchema.h"
#include "support/SuiteHome.h"
#include "appserver/schema/DemoSeeder.h"
#include "attachments/TAdjButton.h"
#include "data/SClientDataSet.h"
#include "platform/core/SuitePaths.h"
#include "platform/remote/RemoteAppServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <stdexcept>

namespace {


// Held only for the effect of its initializer, which runs before main and so before the first
// test; nothing reads it afterwards.
[[maybe_unused]] ::testing::Environment* const g_home = testsupport::SuiteHome::install(testsupport::SuiteHome::Tmp::Own);

testsupport::PgTestSchema* const g_pg = testsupport::PgTestSchema::install("t_adj");

} // namespace

// A click on a disabled button would do nothing and go unnoticed, so that is made a failure. The
// ASSERTs leave only this function: the caller carries on.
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
    m_engine = std::make_unique<testsupport::EngineServer>(GetParam(), g_pg);
    m_owner = std::make_unique<QObject>();
    m_window = new QWidget;
    m_window->resize(200, 100);
    m_window->show();
    // The home folder outlives a single test, so files left by an earlier one are removed. The
    // folder is not made again here; a test that stores in it creates it.
    QDir(companyTwoFolder()).removeRecursively();
}

void AttachmentsFixture::TearDown()
{
    // The buttons go first, as they are bound to datasets and connections that the owner then
    // deletes. The engine goes last, because the statements below still run through it.
    delete m_window;
    m_window = nullptr;
    m_owner.reset();
    // The PostgreSQL schema is shared by the tests of this run: what they attached goes.
    if (GetParam() == AdjEngine::Postgres) {
        execDirect(QStringLiteral("DELETE FROM GN_ADFIL"));
        execDirect(QStringLiteral("DELETE FROM GN_ADJUN WHERE ADJ_TIPO <> 'U' OR ACT_USUA = 'PRUEBA'"));
        // Must follow the deletion of the attachments: only headers left without rows go, and
        // freeRecords then sees their records as free again.
        execDirect(QStringLiteral("DELETE FROM GN_RADJU WHERE NOT EXISTS (SELECT 1 FROM GN_ADJUN A WHERE A.COD_EMPR = GN_RADJU.COD_EMPR "
                                  "AND A.RAD_CONT = GN_RADJU.RAD_CONT)"));
        execDirect(QStringLiteral("DELETE FROM GN_WEBSE WHERE COD_EMPR IN (1, 2)"));
        execDirect(QStringLiteral("UPDATE BI_ZELCU SET ADJ_GUID = NULL WHERE COD_EMPR IN (1, 2)"));
        execDirect(QStringLiteral("UPDATE GN_PAZOL SET PES_ARCH = 10240 WHERE COD_EMPR = 1"));
        execDirect(QStringLiteral("UPDATE GN_PAZOL SET FTP_PUER = 2121, FTP_USUA = 'tarvel', FTP_PASS = ?, FTP_RUTA = '/adjuntos' WHERE COD_EMPR = 3"),
                   {DemoSeeder::demoFtpPassword()});
    }
    m_engine.reset();
}

QStringList AttachmentsFixture::docStoreSuiteArguments() const
{
    QStringList args{QStringLiteral("--suite-db"), m_engine->config().databaseUrl};
    if (!m_engine->config().databaseSchema.isEmpty())
        args << QStringLiteral("--suite-schema") << m_engine->config().databaseSchema;
    return args;
}

std::unique_ptr<FtpTestServer> AttachmentsFixture::startFtp(int dropAfter, const QString& tlsDir, bool tlsOptional)
{
    QDir().mkpath(ftpFolder());
    auto server = std::make_unique<FtpTestServer>(m_ftpRoot.path(), dropAfter, tlsDir, tlsOptional);
    // The stopped server is returned rather than null, so the caller can still test running().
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
    return m_engine->login(user, password, company);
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
        // The employee number is read through a double, which is exact for whole numbers up to
        // 2^53. Company 1, number 5 and employee 123 give the key "1_5_123".
        CourseRecord c{company, r[0].toInt(), qint64(r[1].toDouble())};
        if (valueDirect(QStringLiteral("SELECT COUNT(*) FROM GN_RADJU WHERE COD_EMPR = ? AND RAD_LLAV = ?"), {company, c.key()}).toInt() > 0)
            continue;
        out << c;
        if (out.size() == count)
            break;
    }
    // Too few records mark the test as failed, but the short list is still returned, so callers
    // check its size before indexing.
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
    // A child added to a window already shown stays hidden until it is shown itself, and the tests
    // click it with the mouse.
    b->show();
    return b;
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
    // A short write counts as a failure too; the path is returned either way.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

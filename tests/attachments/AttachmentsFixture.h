#pragma once
// Attachments behind a real server: a server core on a fresh seeded SQLite file, or on a
// PostgreSQL schema of this test program (seeded once, dropped at the end) when
// TARVEL_TEST_PG holds a connection string; clients logged in over the wire codec as the
// HTTP server serves them, each user with a session of its own; host datasets on the
// course records and the attachment button bound to them. The suite's tree (where the
// directory storage keeps its files) is a temporary folder.
#include "data/TCustomRemoteServer.h"
#include "platform/remote/IAppServer.h"
#include "support/EngineServer.h"
#include "support/FixedConnection.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

using testsupport::FixedConnection;

class FtpTestServer;
class SClientDataSet;
class TAdjButton;

// Texts print as texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using AdjEngine = testsupport::Engine;
using testsupport::engineName;
using testsupport::engines;

struct CourseRecord {
    int company = 0;
    int number = 0;
    qint64 employee = 0;
    QString key() const { return QStringLiteral("%1_%2_%3").arg(company).arg(number).arg(employee); }
};

class AttachmentsFixture : public ::testing::TestWithParam<AdjEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A session of its own for a user in a company.
    AppServerPtr login(const QString& user, const QString& password, int company);
    FixedConnection* connect(const QString& user, const QString& password, int company);

    // Course records of a company that have no attachment header yet.
    QList<CourseRecord> freeRecords(int company, int count);
    // The course records of a company with these numbers, in number order, on the connection.
    SClientDataSet* hostData(FixedConnection* connection, int company, const QList<int>& numbers);
    // A button bound to the host dataset with the rights of the administrator.
    TAdjButton* button(FixedConnection* connection, SClientDataSet* host, int company);

    // Statements straight on the server's database.
    void execDirect(const QString& sql, const QVariantList& values = {}) { m_engine->execDirect(sql, values); }
    QList<QVariantList> rowsDirect(const QString& sql, const QVariantList& values = {}) { return m_engine->rowsDirect(sql, values); }
    QVariant valueDirect(const QString& sql, const QVariantList& values = {}) { return m_engine->valueDirect(sql, values); }
    // The attachment rows of a record, in number order: ADJ_CONT, ADJ_NOMB, ADJ_TIPO.
    QList<QVariantList> filesOf(const CourseRecord& record);

    // A file of the test's own.
    QString makeFile(const QString& name, const QByteArray& bytes);
    QString folder() const { return m_files.path(); }
    // The directory storage of company 2 (ARC_PHAT "adjuntos/empresa2" under the suite's tree).
    static QString companyTwoFolder();
    // An FTP server for company 3 (its parameters pointed at it, folder "/adjuntos"); the
    // test fails when it cannot be started.
    // tlsDir given: a server that speaks FTP over TLS (only, unless tlsOptional), its
    // certificate made there.
    std::unique_ptr<FtpTestServer> startFtp(int dropAfter = 0, const QString& tlsDir = {}, bool tlsOptional = false);
    // Where company 3's files land on that server.
    QString ftpFolder() const { return m_ftpRoot.filePath(QStringLiteral("adjuntos")); }

    // The address of the server's database ("sqlite:PATH", or the PostgreSQL connection).
    QString databaseUrl() const { return m_engine->config().databaseUrl; }
    // The arguments that point a tarvel-docstore at the server's database: its address and,
    // on PostgreSQL, the test program's schema.
    QStringList docStoreSuiteArguments() const;

    std::unique_ptr<testsupport::EngineServer> m_engine;
    std::unique_ptr<QObject> m_owner;
    QWidget* m_window = nullptr;

private:
    QTemporaryDir m_files;
    QTemporaryDir m_ftpRoot;
};

// Clicks a push button of the manager with the mouse.
void clickButton(QWidget* dialog, const char* name);

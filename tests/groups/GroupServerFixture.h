#pragma once
// A master form over the course records behind a real server: a server core on a fresh
// seeded SQLite file, or on a PostgreSQL schema of this test program when TARVEL_TEST_PG
// holds a connection string, reached over the wire codec as the HTTP server serves it.
// Rows of the test's own (employee numbers from 9800000 on) are written straight into the
// database and read back from there.
#include "appserver/core/ServerCore.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "platform/remote/RemoteAppServer.h"

#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

class SClientDataSet;

enum class GroupEngine { Sqlite, Postgres };
inline void PrintTo(GroupEngine e, std::ostream* os) { *os << (e == GroupEngine::Sqlite ? "SQLite" : "PostgreSQL"); }
std::string groupEngineName(const ::testing::TestParamInfo<GroupEngine>& info);
std::vector<GroupEngine> groupEngines();

// A program form on BI_ZELCU whose main dataset applies each change at once and raises a
// refused one (as the course records form's does).
class GroupProgramForm : public TfrmFormaMaestro {
    Q_OBJECT
public:
    explicit GroupProgramForm(AppServerPtr server);
    SClientDataSet* qry = nullptr;
    QStringList errors;

protected:
    void mostrarError(const QString& kind, const QString& className, const QString& message) override;
};

class GroupServerFixture : public ::testing::TestWithParam<GroupEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh client over the wire (the form's connection talks through it).
    std::shared_ptr<RemoteAppServer> wireClient();
    // Logs a wire client in; empty on success, the server's text otherwise.
    QString login(RemoteAppServer& client, const QString& user, const QString& password, const QString& type, int company);
    // Opens a form for the user (its start-up logs in); asserts it was granted access.
    std::unique_ptr<GroupProgramForm> openForm(const QString& user, const QString& password, const QString& companyType);

    void execDirect(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Course records of company `company` for employee `employee`, numbers first..first+n-1.
    void insertCourses(int company, qint64 employee, int first, int n, const QString& name = QStringLiteral("GRUPO"));

    std::shared_ptr<ServerCore> m_core;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

#pragma once
// The in-process server for the notes tests: one seeded SQLite file and one login per test
// suite, a connection component over it, and helpers that write and read GN_NOTAS and
// GN_NFILE rows directly. Each test works on a form name of its own.
#include "data/TCustomRemoteServer.h"
#include "platform/remote/IAppServer.h"
#include "support/FixedConnection.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

class QTemporaryDir;

struct StoredNote {
    QString form;
    int number = 0;
    QString author;
    QString type = QStringLiteral("U"); // TIP_ALER
    QString field;                      // empty: a form-level note
    QString value;
    QString topic = QStringLiteral("Tema");
};

using TestConnection = testsupport::FixedConnection;

class NotesFixture : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // A form name no other test uses.
    static QString freshForm();

    // Writes a note row as another workstation would.
    void storeNote(const StoredNote& note);
    void storeFile(const QString& form, int number, const QString& path);
    // The rows of a statement run on the server (values bound by name, in order of the map's keys).
    QList<QVariantMap> rows(const QString& sql, const QVariantMap& params);
    QList<int> numbersOf(const QString& form);
    int filesOf(const QString& form, int number);
    // A connection of another user's session on the same database.
    std::unique_ptr<TestConnection> connectionAs(const QString& user, const QString& password);

    // The SQLite file the in-process server works on (for rows no session may write).
    static QString databaseFile();
    // Writes a user's mailbox (empty texts: null) straight into that file.
    static void setMailbox(const QString& user, const QString& name, const QString& mailbox, const QString& password);

    static AppServerPtr s_server;
    std::unique_ptr<TestConnection> connection;

private:
    static std::unique_ptr<QTemporaryDir> s_dir;
};

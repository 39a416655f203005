#pragma once
// tarvel-docstore as a child process of a test: a root folder of its own, a free loopback
// port, optionally a suite SQLite database (with the suite's schema) it records groups in.
// A docstore that does not come up fails the test that asked for it.
//
//     DocStoreProcess docstore({.suiteDatabase = true});
//     ASSERT_TRUE(docstore.start());
//     TMTOMDBStoreNativeObject service(docstore.url());
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

struct DocStoreSettings {
    bool suiteDatabase = false;
    QStringList extraArguments;
};

class DocStoreProcess {
public:
    explicit DocStoreProcess(DocStoreSettings settings = {});
    ~DocStoreProcess();

    // Starts it and waits until it says where it listens; false (with the reason in
    // lastError) when the program is missing, exits or stays silent.
    bool start(int timeoutMs = 30000);
    QString lastError() const { return m_error; }

    // "http://127.0.0.1:PORT/documentos".
    QString url() const { return m_url; }
    quint16 port() const { return m_port; }
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    // The suite database file (empty without one).
    QString suiteDatabasePath() const { return m_suitePath; }
    qint64 pid() const { return m_process.processId(); }

    // Resets and reads the peak resident memory of the process (VmHWM, in KiB).
    static void resetPeakMemory(qint64 pid);
    static qint64 peakMemoryKiB(qint64 pid);

    // Runs the program to its end with those arguments; its exit code and both channels.
    static int run(const QStringList& arguments, QByteArray* output, int timeoutMs = 30000);
    static QString program();

private:
    DocStoreSettings m_settings;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_url;
    QString m_suitePath;
    QString m_error;
    quint16 m_port = 0;
};

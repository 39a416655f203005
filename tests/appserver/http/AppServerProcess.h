#pragma once
// tarvel-appserver as a child process of a test, on a free loopback port unless the
// arguments say otherwise. Its log goes to a file the test can read.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class AppServerProcess {
public:
    explicit AppServerProcess(const QStringList& arguments);
    ~AppServerProcess();

    // Waits until the server says where it listens; false if it exits or stays silent.
    bool waitListening(int timeoutMs = 60000);
    // Waits for the process to end; its exit code, or -1 if it did not end or crashed.
    int waitExit(int timeoutMs = 30000);
    void signal(int number);

    // The rpc address, e.g. "http://127.0.0.1:41234/rpc".
    QString url() const { return m_url; }
    QByteArray standardOutput();
    // The process's peak resident memory so far (VmHWM), in KiB; -1 when it cannot be read.
    qint64 peakResidentKiB() const;
    QByteArray log() const;

    // Runs the program to its end; returns its exit code and fills output with what it
    // wrote on both channels.
    static int run(const QStringList& arguments, QByteArray* output, int timeoutMs = 120000);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_stdout;
    QString m_url;
};

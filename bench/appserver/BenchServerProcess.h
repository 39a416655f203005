#pragma once
// A tarvel-appserver child process on a free loopback port, for the benchmarks.
#include <QProcess>
#include <QStringList>

class BenchServerProcess {
public:
    // Starts the server with extra arguments (--db ..., --workers ...), its log going to
    // logFile; throws std::runtime_error with the log when it does not come up.
    BenchServerProcess(const QStringList& arguments, const QString& logFile);
    ~BenchServerProcess();

    QString url() const { return m_url; }
    qint64 pid() const { return m_process.processId(); }
    // Peak resident memory of the server so far (VmHWM), in KiB.
    qint64 peakResidentKiB() const;

private:
    QProcess m_process;
    QString m_logFile;
    QString m_url;
};

/*
 * Starts the server program as a child process and watches it through its standard output, its log
 * file and its exit state. The constructor only launches it; waitListening must succeed before
 * url() holds an address. Everything read from standard output is gathered in m_stdout, because
 * reading empties the pipe and later callers still want the whole text.
 */
#include "AppServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

AppServerProcess::AppServerProcess(const QStringList& arguments)
{
    QStringList args = arguments;
    // A settings file may name the address itself, so the free loopback port is put in only when
    // neither option is given.
    if (!args.contains(QStringLiteral("--listen")) && !args.contains(QStringLiteral("--config")))
        args = QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + args;
    m_process.setProgram(QStringLiteral(TARVEL_APPSERVER_BIN));
    m_process.setArguments(args);
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
    m_process.start();
}

AppServerProcess::~AppServerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

bool AppServerProcess::waitListening(int timeoutMs)
{
    static const QRegularExpression listening(QStringLiteral("listening on (https?://\\S+)"));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        m_stdout += m_process.readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(m_stdout));
        if (m.hasMatch()) {
            m_url = m.captured(1) + QStringLiteral("/rpc");
            return true;
        }
        // Checked after reading, so an address printed just before the process ended is still
        // found.
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
    }
    return false;
}

qint64 AppServerProcess::peakResidentKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For "VmHWM:   51200 kB" the text after the sixth character is trimmed to "51200 kB" and
        // its first word gives 51200.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int AppServerProcess::waitExit(int timeoutMs)
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return -1;
    m_stdout += m_process.readAllStandardOutput();
    // A process ended by an unhandled signal is no normal exit and gives -1, so a test expecting 0
    // also proves that the signal was handled.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void AppServerProcess::signal(int number)
{
    ::kill(pid_t(m_process.processId()), number);
}

QByteArray AppServerProcess::standardOutput()
{
    m_stdout += m_process.readAllStandardOutput();
    return m_stdout;
}

QByteArray AppServerProcess::log() const
{
    QFile f(m_dir.filePath(QStringLiteral("server.log")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int AppServerProcess::run(const QStringList& arguments, QByteArray* output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TARVEL_APPSERVER_BIN), arguments);
    // On a timeout the output so far is still handed over before the process is killed, so the
    // test can print it.
    const bool finished = p.waitForFinished(timeoutMs);
    *output = p.readAll();
    if (!finished) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

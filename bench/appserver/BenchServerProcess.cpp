/*
 * Runs the server as a child process for as long as the object lives. The constructor blocks until
 * the server prints its address, which becomes the RPC url, or throws with the collected output;
 * the destructor stops the process. Peak memory is read from Linux's /proc while the server is
 * running.
 */
#include "BenchServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

BenchServerProcess::BenchServerProcess(const QStringList& arguments, const QString& logFile) : m_logFile(logFile)
{
    m_process.setProgram(QStringLiteral(TARVEL_APPSERVER_BIN));
    // Port 0 lets the system pick a free port, so the real one is known only from the server's
    // output.
    m_process.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + arguments);
    m_process.setStandardErrorFile(logFile);
    m_process.start();
    QByteArray out;
    const QRegularExpression listening(QStringLiteral("listening on (https?://[^\\s]+)"));
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))))
            break;
        out += m_process.readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            m_url = m.captured(1) + QStringLiteral("/rpc");
            return;
        }
    }
    // The destructor does not run for a constructor that throws, so the child is ended here.
    m_process.kill();
    m_process.waitForFinished();
    QFile log(m_logFile);
    const QByteArray err = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    throw std::runtime_error("tarvel-appserver did not start: " + (out + err).toStdString());
}

BenchServerProcess::~BenchServerProcess()
{
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

qint64 BenchServerProcess::peakResidentKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmHWM:   52340 kB" loses its six-character label and surrounding blanks, then gives
        // 52340.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

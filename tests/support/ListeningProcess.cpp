/*
 * Starts a child process and watches its standard output until the address appears, the process
 * ends or time runs out.
 */
#include "support/ListeningProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace testsupport {

bool startListening(QProcess& process, const QString& program, const QStringList& args, const QString& name, int timeoutMs,
                    Listening* out, QString* error)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, args);
    // This wait has its own limit of ten seconds; timeoutMs starts counting only afterwards.
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("%1 did not start: %2").arg(name, process.errorString());
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on (http://[^ ]+:(\\d+)(/[^ ]*))"));
    QByteArray printed;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        process.waitForReadyRead(200);
        // Output can arrive in pieces, so it is collected and the whole of it searched each time.
        printed += process.readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(printed));
        if (m.hasMatch()) {
            out->url = m.captured(1);
            out->port = quint16(m.captured(2).toUInt());
            return true;
        }
        // Checked after the search, so an address printed just before the process ended still
        // counts.
        if (process.state() == QProcess::NotRunning)
            break;
    }
    *error = QStringLiteral("%1 did not come up: %2 %3")
                 .arg(name, QString::fromUtf8(printed), QString::fromUtf8(process.readAllStandardError()));
    return false;
}

void stopProcess(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace testsupport

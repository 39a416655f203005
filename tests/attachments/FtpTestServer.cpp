/*
 * Runs the FTP server of the tests as a Python child process and learns its port from the first
 * line it prints. The constructor builds the arguments, starts the process and blocks until that
 * line arrives. On failure the port stays 0 and the reason is kept in m_error, so a caller checks
 * running() before using the server. The destructor ends the process through stop().
 */
#include "FtpTestServer.h"
#include "support/ListeningProcess.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The interpreter with Debian's packages: the system one, whatever else comes first on PATH.
QString python()
{
    // An interpreter named in TARVEL_PYTHON is taken without a check, so a wrong path surfaces as
    // a failed start.
    const QString configured = qEnvironmentVariable("TARVEL_PYTHON");
    if (!configured.isEmpty())
        return configured;
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

} // namespace

FtpTestServer::FtpTestServer(const QString& root, int dropAfter, const QString& tlsDir, bool tlsOptional)
{
    QStringList args{QStringLiteral(TARVEL_FTP_TEST_SERVER), QStringLiteral("--root"), root, QStringLiteral("--user"),
                     QLatin1String(kUser), QStringLiteral("--password"), QLatin1String(kPassword)};
    if (dropAfter > 0)
        args << QStringLiteral("--drop-after") << QString::number(dropAfter);
    if (!tlsDir.isEmpty()) {
        args << QStringLiteral("--tls-dir") << tlsDir;
        m_certificate = tlsDir + QStringLiteral("/cert.pem");
        if (tlsOptional)
            args << QStringLiteral("--tls-optional");
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(python(), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("the FTP test server did not start: ") + m_process.errorString();
        return;
    }
    QByteArray out;
    // The line may come in pieces. Ten seconds limit a single wait, not the whole loop.
    while (!out.contains('\n') && m_process.waitForReadyRead(10000))
        out += m_process.readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("the FTP test server did not listen: ") + QString::fromUtf8(out + m_process.readAllStandardError());
        stop();
        return;
    }
    // "PORT 40123" gives 40123 once its five leading characters are skipped.
    m_port = line.mid(5).toInt();
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

void FtpTestServer::stop()
{
    testsupport::stopProcess(m_process, 5000);
}

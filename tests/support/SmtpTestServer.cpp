/*
 * Launches a Python SMTP script as a child process and reads back what it recorded. The
 * constructor does all the starting: it builds the arguments, waits for a "PORT n" line on
 * standard output and keeps n in m_port, or leaves a reason in m_error and the port at 0. After
 * that the two sides share the temporary folder: messages() and lines() read files from its
 * "record" subfolder, and iniSection() turns the port and the certificate path into client
 * settings.
 */
#include "support/SmtpTestServer.h"
#include "support/ListeningProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

namespace {

// The interpreter with Debian's packages: the system one, whatever else comes first on PATH.
QString python()
{
    const QString configured = qEnvironmentVariable("TARVEL_PYTHON");
    if (!configured.isEmpty())
        return configured;
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

const char* modeName(SmtpTestServer::Mode m)
{
    switch (m) {
    case SmtpTestServer::Mode::Plain: return "plain";
    case SmtpTestServer::Mode::Auth: return "auth";
    case SmtpTestServer::Mode::StartTls: return "starttls";
    case SmtpTestServer::Mode::Tls: return "tls";
    }
    return "plain";
}

} // namespace

SmtpTestServer::SmtpTestServer(Mode mode) : m_mode(mode)
{
    // The record and certificate paths lie in this folder, so without it nothing is launched and
    // running() stays false.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the SMTP test server");
        return;
    }
    QStringList args{QStringLiteral(TARVEL_SMTP_TEST_SERVER), QStringLiteral("--mode"), QLatin1String(modeName(mode)),
                     QStringLiteral("--record"), m_dir.filePath(QStringLiteral("record")), QStringLiteral("--user"),
                     QLatin1String(kUser), QStringLiteral("--password"), QLatin1String(kPassword)};
    // Only the TLS modes get these paths; nothing here writes the two files, which is left to the
    // script.
    if (mode == Mode::StartTls || mode == Mode::Tls)
        args << QStringLiteral("--cert") << certificate() << QStringLiteral("--key") << m_dir.filePath(QStringLiteral("key.pem"));
    // Keeps error output out of the stream that is searched for the port line; it is read
    // separately for m_error.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(python(), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("the SMTP test server did not start: ") + m_process.errorString();
        return;
    }
    QByteArray out;
    // The line may arrive in pieces. The 20 seconds apply to each wait, and an early exit of the
    // script ends the loop too.
    while (!out.contains('\n') && m_process.waitForReadyRead(20000))
        out += m_process.readAllStandardOutput();
    // With no newline, indexOf() gives -1 and left() an empty array, so a half-received port
    // number fails the prefix test below.
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("the SMTP test server did not listen: ") + QString::fromUtf8(out + m_process.readAllStandardError());
        stop();
        return;
    }
    // "PORT 40123" becomes 40123: the prefix with its space is five characters long.
    m_port = line.mid(5).toInt();
}

SmtpTestServer::~SmtpTestServer()
{
    stop();
}

QString SmtpTestServer::certificate() const
{
    return m_dir.filePath(QStringLiteral("cert.pem"));
}

QVector<QJsonObject> SmtpTestServer::messages() const
{
    QVector<QJsonObject> out;
    const QDir record(m_dir.filePath(QStringLiteral("record")));
    // Files are numbered from 1 without gaps; the first number that cannot be opened ends the
    // list.
    for (int n = 1;; ++n) {
        QFile f(record.filePath(QStringLiteral("%1.json").arg(n)));
        if (!f.open(QIODevice::ReadOnly))
            break;
        out << QJsonDocument::fromJson(f.readAll()).object();
    }
    return out;
}

QVector<QJsonObject> SmtpTestServer::waitForMessages(int n, int timeoutMs) const
{
    // On timeout the shorter list is returned without any error, so callers must check its size.
    QElapsedTimer t;
    t.start();
    QVector<QJsonObject> m = messages();
    while (m.size() < n && t.elapsed() < timeoutMs) {
        QThread::msleep(20);
        m = messages();
    }
    return m;
}

QStringList SmtpTestServer::lines(const char* file) const
{
    // A log that does not exist yet gives the same empty list as an empty one.
    QFile f(QDir(m_dir.filePath(QStringLiteral("record"))).filePath(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList SmtpTestServer::commands() const
{
    return lines("commands.log");
}

QStringList SmtpTestServer::authAttempts() const
{
    return lines("auth.log");
}

QString SmtpTestServer::iniSection(bool useSsl, bool useTls, bool exchange, int timeoutSeconds) const
{
    QString s = QStringLiteral("[CORREO]\nSERVIDOR=127.0.0.1\nPORT=%1\nUSEASSL=%2\nUSETLS=%3\nUSEAEXCHANGE=%4\nTIEMPOESPERA=%5\n")
                    .arg(m_port)
                    .arg(useSsl ? QStringLiteral("S") : QStringLiteral("N"))
                    .arg(useTls ? QStringLiteral("S") : QStringLiteral("N"))
                    .arg(exchange ? QStringLiteral("S") : QStringLiteral("N"))
                    .arg(timeoutSeconds);
    // Depends on the server's mode, not on the flags, so a test can combine them in mismatched
    // ways.
    if (m_mode == Mode::StartTls || m_mode == Mode::Tls)
        s += QStringLiteral("CERTIFICADOS=") + certificate() + u'\n';
    return s;
}

void SmtpTestServer::stop()
{
    testsupport::stopProcess(m_process, 5000);
}

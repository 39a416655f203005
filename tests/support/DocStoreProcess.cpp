#include "support/DocStoreProcess.h"

#include "appserver/schema/DatabaseUrl.h"
#include "appserver/schema/SchemaBuilder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>

DocStoreProcess::DocStoreProcess(DocStoreSettings settings) : m_settings(std::move(settings)) {}

DocStoreProcess::~DocStoreProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString DocStoreProcess::program()
{
    return QStringLiteral(TARVEL_DOCSTORE_BIN);
}

bool DocStoreProcess::start(int timeoutMs)
{
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--root"), root()};
    if (m_settings.suiteDatabase) {
        m_suitePath = m_dir.filePath(QStringLiteral("suite.db"));
        const QString name = QStringLiteral("docstore-test-schema");
        {
            const DatabaseUrl url = DatabaseUrl::parse(QStringLiteral("sqlite:") + m_suitePath);
            QSqlDatabase db = url.open(name);
            SchemaBuilder::create(db, url.dialect());
        }
        QSqlDatabase::removeDatabase(name);
        args << QStringLiteral("--suite-db") << QStringLiteral("sqlite:") + m_suitePath;
    }
    args << m_settings.extraArguments;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program(), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("tarvel-docstore did not start: %1").arg(m_process.errorString());
        return false;
    }
    const QRegularExpression listening(QStringLiteral("listening on (http://[^ ]+:(\\d+)(/[^ ]*))"));
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            m_url = m.captured(1);
            m_port = quint16(m.captured(2).toUInt());
            return true;
        }
        if (m_process.state() == QProcess::NotRunning)
            break;
    }
    m_error = QStringLiteral("tarvel-docstore did not come up: %1 %2")
                  .arg(QString::fromUtf8(out), QString::fromUtf8(m_process.readAllStandardError()));
    return false;
}

void DocStoreProcess::resetPeakMemory(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

qint64 DocStoreProcess::peakMemoryKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int DocStoreProcess::run(const QStringList& arguments, QByteArray* output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

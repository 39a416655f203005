/*
 * Runs the docstore program in two ways. An object starts it as a lasting child, after preparing
 * the suite database if one is wanted, and takes the address from the line the child prints. The
 * static run instead waits for a one-off process and uses no object state.
 */
#include "support/DocStoreProcess.h"

#include "support/ListeningProcess.h"

#include "appserver/schema/DatabaseUrl.h"
#include "appserver/schema/SchemaBuilder.h"

#include <QFile>
#include <QSqlDatabase>

DocStoreProcess::DocStoreProcess(DocStoreSettings settings) : m_settings(std::move(settings)) {}

DocStoreProcess::~DocStoreProcess()
{
    // The process is stopped here, before the members are destroyed, because the temporary folder
    // it works in is removed with them.
    testsupport::stopProcess(m_process, 10000);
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
            // The schema is created before the child starts. The inner scope ends the database
            // handle first, since Qt requires that no handle is left when the connection is
            // removed.
            const DatabaseUrl url = DatabaseUrl::parse(QStringLiteral("sqlite:") + m_suitePath);
            QSqlDatabase db = url.open(name);
            SchemaBuilder::create(db, url.dialect());
        }
        QSqlDatabase::removeDatabase(name);
        args << QStringLiteral("--suite-db") << QStringLiteral("sqlite:") + m_suitePath;
    }
    args << m_settings.extraArguments;
    testsupport::Listening up;
    if (!testsupport::startListening(m_process, program(), args, QStringLiteral("tarvel-docstore"), timeoutMs, &up, &m_error))
        return false;
    m_url = up.url;
    m_port = up.port;
    return true;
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
    // A line such as "VmHWM:    5124 kB" loses its six-character label, is trimmed and split at
    // the space, giving 5124.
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
    // A program that cannot start also ends up here, and *output is then left untouched. A crash
    // gives -1 too, but with its output filled in.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

#include "support/TranslationProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

TranslationProcess::TranslationProcess(QString root, QStringList extraArguments)
    : m_root(std::move(root)), m_extra(std::move(extraArguments))
{
}

TranslationProcess::~TranslationProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString TranslationProcess::shippedDefinitions()
{
    return QStringLiteral(TARVEL_TRANSLATION_DEFINITIONS);
}

QString TranslationProcess::program()
{
    return QStringLiteral(TARVEL_TRANSLATION_BIN);
}

bool TranslationProcess::start(int timeoutMs)
{
    const QStringList args = QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--root"), m_root} + m_extra;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program(), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("tarvel-translation did not start: %1").arg(m_process.errorString());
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
    m_error = QStringLiteral("tarvel-translation did not come up: %1 %2")
                  .arg(QString::fromUtf8(out), QString::fromUtf8(m_process.readAllStandardError()));
    return false;
}

int TranslationProcess::run(const QStringList& arguments, QByteArray* output, int timeoutMs)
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

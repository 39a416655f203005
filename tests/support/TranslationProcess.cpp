/*
 * Runs the translation program for tests in two ways: start() keeps it listening as a child and
 * stores the address it reports, while run() executes it once to its end.
 */
#include "support/TranslationProcess.h"

#include "support/ListeningProcess.h"

TranslationProcess::TranslationProcess(QString root, QStringList extraArguments)
    : m_root(std::move(root)), m_extra(std::move(extraArguments))
{
}

TranslationProcess::~TranslationProcess()
{
    testsupport::stopProcess(m_process, 10000);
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
    // Port 0 lets the system choose a free port, so the real one is known only from what
    // startListening() puts in up.
    const QStringList args = QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--root"), m_root} + m_extra;
    testsupport::Listening up;
    if (!testsupport::startListening(m_process, program(), args, QStringLiteral("tarvel-translation"), timeoutMs, &up, &m_error))
        return false;
    m_url = up.url;
    m_port = up.port;
    return true;
}

int TranslationProcess::run(const QStringList& arguments, QByteArray* output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), arguments);
    // On a timeout the child is killed and waited for before p is destroyed, and output is left
    // untouched.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *output = p.readAll();
    // A crash gives -1, the same result as a timeout.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

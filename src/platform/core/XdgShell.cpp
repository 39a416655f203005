/*
 * Hands documents and URLs to the opener program and starts other programs, all detached, so a
 * true result means the process started, not that it finished well. URLs of local files go through
 * the document route and its existence check.
 */
#include "platform/core/XdgShell.h"

#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

XdgShell::XdgShell(QString opener) : m_opener(std::move(opener)) {}

bool XdgShell::openDocument(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    QString local;
    try {
        // A path that cannot be mapped is reported as false, like a missing file.
        local = SuitePaths::toLocal(path);
    } catch (const EInOutError&) {
        return false;
    }
    const QFileInfo info(local);
    if (!info.exists())
        return false;
    // An absolute path cannot be taken for an option of the opener.
    return QProcess::startDetached(m_opener, {info.absoluteFilePath()});
}

bool XdgShell::openUrl(const QString& url)
{
    // fromUserInput completes loosely typed text, such as a host name without a scheme.
    const QUrl u = QUrl::fromUserInput(url.trimmed());
    if (!u.isValid() || u.scheme().isEmpty())
        return false;
    if (u.isLocalFile())
        return openDocument(u.toLocalFile());
    return QProcess::startDetached(m_opener, {u.toString(QUrl::FullyEncoded)});
}

bool XdgShell::runProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    if (program.trimmed().isEmpty())
        return false;
    return QProcess::startDetached(program, arguments, workingFolder);
}

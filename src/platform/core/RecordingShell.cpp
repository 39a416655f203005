/*
 * Stores each shell request as a Call and answers it with the one preset result. Arguments and
 * working folder stay empty for documents and URLs.
 */
#include "platform/core/RecordingShell.h"

bool RecordingShell::openDocument(const QString& path)
{
    m_calls.append({Action::OpenDocument, path, {}, {}});
    return m_result;
}

bool RecordingShell::openUrl(const QString& url)
{
    m_calls.append({Action::OpenUrl, url, {}, {}});
    return m_result;
}

bool RecordingShell::runProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    m_calls.append({Action::RunProgram, program, arguments, workingFolder});
    return m_result;
}

#pragma once
// A shell for tests: keeps every request and starts nothing.
#include "platform/core/IShell.h"

#include <QList>

class RecordingShell : public IShell {
public:
    enum class Action { OpenDocument, OpenUrl, RunProgram };
    struct Call {
        Action action;
        QString target; // path, URL or program
        QStringList arguments;
        QString workingFolder;
    };

    bool openDocument(const QString& path) override;
    bool openUrl(const QString& url) override;
    bool runProgram(const QString& program, const QStringList& arguments, const QString& workingFolder = QString()) override;

    const QList<Call>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    // What every request answers (true unless told otherwise).
    void setResult(bool result) { m_result = result; }

private:
    QList<Call> m_calls;
    bool m_result = true;
};

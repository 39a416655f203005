#pragma once
// The desktop shell: opening documents, folders and web pages with the user's own
// applications, and starting programs. Arguments always travel as a list, never through a
// command interpreter.
#include <QString>
#include <QStringList>

class IShell {
public:
    virtual ~IShell() = default;
    // A file or folder (local or suite path), opened with the desktop's application for it.
    // False when it does not exist or nothing could be started.
    virtual bool openDocument(const QString& path) = 0;
    // A URL ("https://...", "mailto:..."); a text without a scheme is read as the user
    // would type it ("www.example.com", "/home/ana/x.pdf").
    virtual bool openUrl(const QString& url) = 0;
    // Starts a program detached.
    virtual bool runProgram(const QString& program, const QStringList& arguments, const QString& workingFolder = QString()) = 0;
};

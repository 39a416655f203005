#pragma once
// The shell of a freedesktop.org desktop: documents and URLs open through xdg-open,
// programs start detached with QProcess.
#include "platform/core/IShell.h"

class XdgShell : public IShell {
public:
    // opener: the program that opens documents and URLs.
    explicit XdgShell(QString opener = QStringLiteral("xdg-open"));

    bool openDocument(const QString& path) override;
    bool openUrl(const QString& url) override;
    bool runProgram(const QString& program, const QStringList& arguments, const QString& workingFolder = QString()) override;

private:
    QString m_opener;
};

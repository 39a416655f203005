#pragma once
// Points the companion-library search at a folder, and the parameters library's store at a
// private temporary folder, for one test; puts both back afterwards.
//
//     CompanionScope companions(companionFolder());   // the build's libHwParams.so
#include "support/TempDir.h"
#include "platform/core/LibraryLoader.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>

class CompanionScope {
public:
    explicit CompanionScope(const QString& folder)
        : m_previous(LibraryLoader::moduleFolder()), m_hadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")),
          m_runtime(qgetenv("XDG_RUNTIME_DIR"))
    {
        LibraryLoader::setModuleFolder(folder);
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~CompanionScope()
    {
        LibraryLoader::setModuleFolder(m_previous);
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_runtime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    CompanionScope(const CompanionScope&) = delete;
    CompanionScope& operator=(const CompanionScope&) = delete;

    // The build's folder of the companion libraries; empty when they were not built.
    static QString companionFolder()
    {
#ifdef TARVEL_HWPARAMS_DIR
        return QStringLiteral(TARVEL_HWPARAMS_DIR);
#else
        return QString();
#endif
    }

private:
    TempDir m_dir;
    QString m_previous;
    bool m_hadRuntime;
    QByteArray m_runtime;
};

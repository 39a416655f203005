/*
 * Points the environment variables of the test program at folders inside one temporary directory,
 * and returns the library folder fixed at build time.
 */
#include "MenuEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace menutest {

void useTestFolders()
{
    // Deliberately kept by pointer: a QTemporaryDir removes its folder when destroyed, and the
    // variables set below must stay valid until the process ends.
    static QTemporaryDir* folder = nullptr;
    if (folder)
        return;
    folder = new QTemporaryDir;
    const QDir root(folder->path());
    for (const char* sub : {"home", "config", "runtime"})
        root.mkpath(QString::fromLatin1(sub));
    // The XDG rules ask for a runtime folder that its owner alone can use.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("TARVEL_HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")).toLocal8Bit());
    qputenv("TARVEL_HWERROR_LOG", root.filePath(QStringLiteral("hwerror.log")).toLocal8Bit());
}

QString libraryFolder()
{
    return QStringLiteral(TARVEL_LIBRARY_FOLDER);
}

} // namespace menutest

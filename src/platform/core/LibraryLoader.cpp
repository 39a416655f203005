/*
 * Finds and loads a shared library from its Windows file name, trying the module folder first and
 * the system's library search second. resolve() goes through load(), so callers need not load
 * first, and m_error keeps the reason for the latest failed load or lookup. The module folder is
 * shared by the whole process, guarded by a mutex and worked out on first use.
 */
#include "platform/core/LibraryLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <dlfcn.h>

namespace {

QMutex g_folderMutex;
QString g_moduleFolder;

QString defaultModuleFolder()
{
    // Asking for the address of this very function names the binary that contains it, which may be
    // a library inside a host program.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&defaultModuleFolder), &info) != 0 && info.dli_fname) {
        const QFileInfo binary(QString::fromLocal8Bit(info.dli_fname));
        // A relative name would depend on the current directory, so it is not used.
        if (binary.isAbsolute())
            return binary.absolutePath();
    }
    return QCoreApplication::applicationDirPath();
}

QString findInFolder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // QDir reads an empty path as the current directory, hence the separate test.
    if (folder.isEmpty() || !dir.exists())
        return QString();
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Sorted, so the same file wins when several differ only in case.
    const QStringList entries = dir.entryList(QDir::Files | QDir::System, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

} // namespace

LibraryLoader::LibraryLoader(QString suiteName) : m_suiteName(std::move(suiteName)) {}

LibraryLoader::~LibraryLoader() = default;

QString LibraryLoader::baseName(const QString& suiteName)
{
    QString name = suiteName.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash lastIndexOf() gives -1 and mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString LibraryLoader::fileName(const QString& suiteName)
{
    return QStringLiteral("lib") + baseName(suiteName) + QStringLiteral(".so");
}

QString LibraryLoader::moduleFolder()
{
    QMutexLocker lock(&g_folderMutex);
    // Empty means not worked out yet, which is how setting an empty folder restores the default.
    if (g_moduleFolder.isEmpty())
        g_moduleFolder = defaultModuleFolder();
    return g_moduleFolder;
}

void LibraryLoader::setModuleFolder(const QString& folder)
{
    QMutexLocker lock(&g_folderMutex);
    g_moduleFolder = folder;
}

bool LibraryLoader::load()
{
    if (isLoaded())
        return true;
    const QString base = baseName(m_suiteName);
    if (base.isEmpty()) {
        m_error = QStringLiteral("No library name given");
        return false;
    }
    const QString file = fileName(m_suiteName);
    const QString folder = moduleFolder();
    QStringList tried;

    const QString beside = findInFolder(folder, file);
    if (!beside.isEmpty()) {
        m_library.setFileName(beside);
        if (m_library.load()) {
            m_error.clear();
            return true;
        }
        tried << m_library.errorString();
    } else {
        tried << QStringLiteral("%1 not found in %2").arg(file, folder);
    }

    // The bare name is enough here: QLibrary tries the platform's prefix and suffix itself.
    m_library.setFileName(base);
    if (m_library.load()) {
        m_error.clear();
        return true;
    }
    tried << QStringLiteral("not on the library path: %1").arg(m_library.errorString());
    m_error = QStringLiteral("Cannot load %1 (%2)").arg(m_suiteName, tried.join(QStringLiteral("; ")));
    return false;
}

bool LibraryLoader::unload()
{
    return isLoaded() && m_library.unload();
}

QFunctionPointer LibraryLoader::resolve(const char* symbol)
{
    if (!load())
        return nullptr;
    if (QFunctionPointer f = m_library.resolve(symbol)) {
        m_error.clear();
        return f;
    }
    m_error = QStringLiteral("%1 (%2) has no function %3").arg(m_suiteName, m_library.fileName(), QString::fromLatin1(symbol));
    return nullptr;
}

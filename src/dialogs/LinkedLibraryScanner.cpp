/*
 * Locates each package's library and describes it as a row for the dialog. scan() first matches
 * the files mapped in the process, then tries the folders in order through findInFolder, and hands
 * the path found to describe(), which works out the version. Both searches rest on versionSuffix
 * to decide whether a file name belongs to a package. An empty path means not found throughout.
 */
#include "dialogs/LinkedLibraryScanner.h"

#include "dialogs/ElfSoname.h"
#include "platform/core/LibraryLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A version suffix is dot-separated numbers.
bool isVersion(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return re.match(text).hasMatch();
}

// "1.9" < "1.10" < "1.10.1": numbers compared part by part.
bool versionLess(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // For "1.9" and "1.10" the first parts tie and 9 < 10 decides, where a text comparison would
    // put "1.10" first. When all shared parts tie, the shorter version is the lower.
    for (qsizetype i = 0; i < std::min(pa.size(), pb.size()); ++i) {
        const qulonglong na = pa[i].toULongLong();
        const qulonglong nb = pb[i].toULongLong();
        if (na != nb)
            return na < nb;
    }
    return pa.size() < pb.size();
}

QString findInFolder(const QString& folder, const QString& package)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return QString();
    QStringList versioned;
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& entry : entries) {
        // The plain name wins at once, even after versioned names were collected, so the highest
        // version is chosen only when the whole listing lacks it.
        if (entry.compare(package, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
        if (!LinkedLibraryScanner::versionSuffix(entry, package).isEmpty())
            versioned << entry;
    }
    if (versioned.isEmpty())
        return QString();
    const auto highest = std::max_element(versioned.begin(), versioned.end(), [&](const QString& a, const QString& b) {
        return versionLess(LinkedLibraryScanner::versionSuffix(a, package),
                           LinkedLibraryScanner::versionSuffix(b, package));
    });
    return dir.filePath(*highest);
}

LinkedLibrary describe(const QString& package, const QString& path, bool loaded)
{
    LinkedLibrary lib;
    lib.name = package;
    lib.loaded = loaded;
    const QFileInfo file(path);
    lib.folder = QDir::toNativeSeparators(file.absolutePath());
    lib.modified = file.lastModified();
    // Following links lets a plain "libHwError.so" that points to "libHwError.so.1.2" report
    // "1.2", while folder stays that of the link. The canonical path is empty when the file does
    // not exist, hence the fallback.
    const QString real = file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
    lib.version = LinkedLibraryScanner::versionSuffix(QFileInfo(real).fileName(), package);
    // The file is opened for its soname only when its name carries no version; a soname of another
    // package also yields an empty text.
    if (lib.version.isEmpty())
        lib.version = LinkedLibraryScanner::versionSuffix(ElfSoname::read(real), package);
    if (lib.version.isEmpty())
        lib.version = QStringLiteral("-");
    return lib;
}

} // namespace

LinkedLibraryScanner::LinkedLibraryScanner()
    : m_packages(suitePackages()), m_folders(defaultFolders()), m_mapsFile(QStringLiteral("/proc/self/maps"))
{
}

QStringList LinkedLibraryScanner::suitePackages()
{
    return {QStringLiteral("libKBiZelcu.so"), QStringLiteral("libHwParams.so"), QStringLiteral("libHwError.so"),
            QStringLiteral("libHwManRepo.so"), QStringLiteral("libHwrGrafica.so"), QStringLiteral("libHwCorreo.so"),
            QStringLiteral("libHwNota.so"), QStringLiteral("libhwsrlocal.so")};
}

QStringList LinkedLibraryScanner::defaultFolders()
{
    const QString module = LibraryLoader::moduleFolder();
    QStringList folders{module};
    const QString lib = QDir::cleanPath(module + QStringLiteral("/../lib"));
    // When the module already sits in a folder named lib, "/../lib" cleans back to that same
    // folder, which must not be searched twice.
    if (lib != QDir::cleanPath(module))
        folders << lib;
    return folders;
}

QStringList LinkedLibraryScanner::mappedFiles(const QByteArray& maps)
{
    // address perms offset device inode path; the path may hold blanks.
    static const QRegularExpression line(QStringLiteral("^\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+(/.*)$"));
    QStringList files;
    for (const QByteArray& raw : maps.split('\n')) {
        // Anonymous mappings and entries such as "[heap]" have no path starting with a slash, so
        // they do not match.
        const QRegularExpressionMatch m = line.match(QString::fromLocal8Bit(raw));
        if (!m.hasMatch())
            continue;
        QString path = m.captured(1);
        // Linux adds this ending when the mapped file has since been removed, so nothing at that
        // path could be described.
        if (path.endsWith(QLatin1String(" (deleted)")))
            continue;
        // A library is usually mapped in several segments, each on its own line with the same
        // path.
        if (!files.contains(path))
            files << path;
    }
    return files;
}

bool LinkedLibraryScanner::isFileOf(const QString& fileName, const QString& package)
{
    return fileName.compare(package, Qt::CaseInsensitive) == 0 || !versionSuffix(fileName, package).isEmpty();
}

QString LinkedLibraryScanner::versionSuffix(const QString& fileName, const QString& package)
{
    // The size test demands at least one character after the dot and keeps at() within the name.
    // For "libHwError.so.1.2" the package takes 13 characters, position 13 is the dot and the
    // suffix starts at 14.
    if (package.isEmpty() || fileName.size() <= package.size() + 1
        || !fileName.startsWith(package, Qt::CaseInsensitive) || fileName.at(package.size()) != QLatin1Char('.'))
        return QString();
    const QString suffix = fileName.mid(package.size() + 1);
    return isVersion(suffix) ? suffix : QString();
}

QList<LinkedLibrary> LinkedLibraryScanner::scan() const
{
    QStringList loaded;
    if (!m_mapsFile.isEmpty()) {
        QFile maps(m_mapsFile);
        if (maps.open(QIODevice::ReadOnly))
            loaded = mappedFiles(maps.readAll());
    }

    QList<LinkedLibrary> out;
    for (const QString& package : m_packages) {
        QString path;
        bool isLoaded = false;
        for (const QString& file : loaded) {
            if (isFileOf(QFileInfo(file).fileName(), package) && QFileInfo(file).isFile()) {
                path = file;
                isLoaded = true;
                break;
            }
        }
        // The condition on path skips the folders entirely for a loaded library and stops at the
        // first folder with a match. A package found nowhere gets no row.
        for (qsizetype i = 0; path.isEmpty() && i < m_folders.size(); ++i)
            path = findInFolder(m_folders[i], package);
        if (!path.isEmpty())
            out << describe(package, path, isLoaded);
    }
    return out;
}

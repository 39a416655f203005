#pragma once
// Finds the suite's run-time libraries of this installation: the module and the companion
// libraries. For each package, the file loaded in this process (as listed by
// /proc/self/maps) comes first; otherwise the first folder that holds it, where
// "libHwError.so" and its versioned names ("libHwError.so.1.2") match without regard to
// case, the plain name first and then the highest version. The version is the suffix of
// the file's real name (after following links), or else that of its soname; "-" when
// neither has one.
//
//     LinkedLibraryScanner scanner;                  // module folder and the build's lib/
//     scanner.setFolders({"/opt/tarvel/lib"});
//     for (const LinkedLibrary& lib : scanner.scan()) ...
#include "dialogs/LinkedLibrary.h"

#include <QList>
#include <QStringList>

class LinkedLibraryScanner {
public:
    LinkedLibraryScanner();

    // libKBiZelcu.so and the companions, in the order the dialog lists them.
    static QStringList suitePackages();
    // The module's folder and the lib/ folder beside it (where a build puts the
    // companions).
    static QStringList defaultFolders();

    QStringList packages() const { return m_packages; }
    void setPackages(const QStringList& packages) { m_packages = packages; }
    QStringList folders() const { return m_folders; }
    void setFolders(const QStringList& folders) { m_folders = folders; }
    // The memory map read for loaded libraries; empty: none is read.
    QString mapsFile() const { return m_mapsFile; }
    void setMapsFile(const QString& path) { m_mapsFile = path; }

    QList<LinkedLibrary> scan() const;

    // The paths of the files mapped in a process, from the text of its maps file.
    static QStringList mappedFiles(const QByteArray& maps);
    // "libHwError.so.1.2.3" -> "1.2.3" for package "libHwError.so"; empty when the file
    // name has no version or is not of that package.
    static QString versionSuffix(const QString& fileName, const QString& package);
    static bool isFileOf(const QString& fileName, const QString& package);

private:
    QStringList m_packages;
    QStringList m_folders;
    QString m_mapsFile;
};

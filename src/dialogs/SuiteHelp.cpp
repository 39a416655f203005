/*
 * Works out where the suite's help pages live and copies the pages embedded in the program there.
 * The folder is read from the settings file on each call, so install() writes missing settings
 * before installPages() resolves its targets through localPath. Failures are logged as warnings,
 * and the list returned holds only pages actually written.
 */
#include "dialogs/SuiteHelp.h"

#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"
#include "platform/core/TIniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

namespace {

const QString kResourceFolder = QStringLiteral(":/help");
const QString kSection = QStringLiteral("AYUDAS");
const QString kKey = QStringLiteral("ServidorWeb");
const QString kNoServer = QStringLiteral("ERROR");
// The suite's own tree: its help folder is $TARVEL_HOME/Ayudas.
const QString kOwnTree = QStringLiteral("C:\\Tarvel");
// Pages the program ships carry this mark; only they are ever replaced by newer ones.
const QByteArray kShippedMark = QByteArrayLiteral("<meta name=\"generator\" content=\"TarveL");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Outside any namespace, as the resource's initialiser is declared.
static void initResource() { Q_INIT_RESOURCE(help); }

QString SuiteHelp::settingsFile() { return QStringLiteral("c:\\Tarvel\\Version\\help.ini"); }

QString SuiteHelp::folder()
{
    const TIniFile ini(settingsFile());
    const QString server = ini.readString(kSection, kKey, kNoServer);
    // The value "C:\Tarvel" gives "C:\Tarvel\Ayudas". A missing key reads as kNoServer, so a file
    // that literally holds that word also selects the default folder.
    return server == kNoServer ? QStringLiteral("C:\\TarveL\\Ayuda") : server + QStringLiteral("\\Ayudas");
}

QString SuiteHelp::localPath(const QString& page)
{
    return SuitePaths::resolveUnder(SuitePaths::toLocal(folder()), page);
}

QStringList SuiteHelp::shippedPages()
{
    // The embedded help has to be registered before the iterator can list it.
    initResource();
    QStringList pages;
    for (QDirIterator it(kResourceFolder, QDir::Files); it.hasNext();)
        pages << QFileInfo(it.next()).fileName();
    pages.sort();
    return pages;
}

QStringList SuiteHelp::install()
{
    try {
        // Only a missing file is written; an existing one without the key stays untouched. If
        // writing fails, the pages are still installed, in the folder that folder() then gives.
        if (!QFileInfo::exists(SuitePaths::toLocal(settingsFile())))
            TIniFile(settingsFile()).writeString(kSection, kKey, kOwnTree);
    } catch (const Exception& e) {
        qWarning().noquote() << QStringLiteral("No fue posible escribir %1: %2").arg(settingsFile(), e.message());
    }
    return installPages();
}

QStringList SuiteHelp::installPages()
{
    QStringList written;
    try {
        for (const QString& page : shippedPages()) {
            const QByteArray shipped = readAll(kResourceFolder + u'/' + page);
            const QString target = localPath(page);
            if (QFileInfo::exists(target)) {
                const QByteArray present = readAll(target);
                // A present page that cannot be read comes back empty, hence without the mark, and
                // is kept like one written by someone else.
                if (present == shipped || !present.contains(kShippedMark))
                    continue;
            }
            QDir().mkpath(QFileInfo(target).absolutePath());
            // QSaveFile replaces the target only on commit, so a failed write leaves the older
            // page intact.
            QSaveFile out(target);
            if (!out.open(QIODevice::WriteOnly) || out.write(shipped) != shipped.size() || !out.commit()) {
                qWarning().noquote() << QStringLiteral("No fue posible instalar la ayuda %1: %2").arg(target, out.errorString());
                continue;
            }
            written << target;
        }
    } catch (const Exception& e) {
        // Unlike a failed write, which skips one page, an exception ends the loop; pages already
        // written are still returned.
        qWarning().noquote() << QStringLiteral("No fue posible instalar la ayuda: %1").arg(e.message());
    }
    return written;
}

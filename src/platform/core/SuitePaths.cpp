/*
 * Translates Windows-style paths into local ones. toLocal() recognises a drive letter or a leading
 * %NAME%, and the mapping helpers turn it into a base folder plus the components left over.
 * resolveUnder() then walks those components below the base, preferring existing entries whatever
 * their case and refusing to climb above it. Other paths come back with only their backslashes
 * turned. Nothing is created on disk, so a result may name something that does not exist.
 */
#include "platform/core/SuitePaths.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

bool isName(const QString& component, const char* name)
{
    return component.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Expects forward slashes. "C:" and "C:/x" qualify; "C:x" does not, so toLocal() leaves it
// unmapped.
bool isDriveLetterPath(const QString& s)
{
    return s.size() >= 2 && s.at(1) == QLatin1Char(':') && s.at(0).isLetter() && s.at(0).unicode() < 128
        && (s.size() == 2 || s.at(2) == QLatin1Char('/'));
}

// A local folder and the components still to be resolved below it.
struct Mapped {
    QString base;
    QStringList rest;
};

// Components below the user's profile folder: the desktop and the temporary folder have
// their own places here.
Mapped underProfile(QStringList rest)
{
    if (!rest.isEmpty() && (isName(rest.first(), "Desktop") || isName(rest.first(), "Escritorio"))) {
        rest.removeFirst();
        return {SuitePaths::desktop(), rest};
    }
    // "AppData/Local/Temp/x.txt" leaves "x.txt" below temp(); the rest of AppData stays below the
    // profile.
    if (rest.size() >= 3 && isName(rest.at(0), "AppData") && isName(rest.at(1), "Local") && isName(rest.at(2), "Temp")) {
        rest.erase(rest.begin(), rest.begin() + 3);
        return {SuitePaths::temp(), rest};
    }
    return {SuitePaths::userProfile(), rest};
}

Mapped mapDrivePath(const QString& s)
{
    // Lower case, so "C:" and "c:" end in the same drive_c folder.
    const QChar drive = s.at(0).toLower();
    QStringList rest = s.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (drive == QLatin1Char('c') && !rest.isEmpty()) {
        const QString first = rest.first();
        if (isName(first, "Tarvel")) {
            rest.removeFirst();
            return {SuitePaths::home(), rest};
        }
        // The user name is dropped, so every Windows profile maps to the current user's:
        // "C:/Users/someone/Desktop/x.txt" becomes x.txt in desktop(). "C:/Users" alone falls
        // through to drive_c.
        if ((isName(first, "Users") || isName(first, "Documents and Settings")) && rest.size() >= 2) {
            rest.erase(rest.begin(), rest.begin() + 2);
            return underProfile(rest);
        }
        if (isName(first, "Temp") || isName(first, "Tmp")) {
            rest.removeFirst();
            return {SuitePaths::temp(), rest};
        }
        if (isName(first, "Windows") && rest.size() >= 2 && isName(rest.at(1), "Temp")) {
            rest.erase(rest.begin(), rest.begin() + 2);
            return {SuitePaths::temp(), rest};
        }
    }
    // Everything else gets a folder per drive: "D:/Data/x.txt" becomes drive_d/Data/x.txt below
    // home().
    rest.prepend(QStringLiteral("drive_") + drive);
    return {SuitePaths::home(), rest};
}

// Maps "%NAME%\..." for the environment variables the suite reads; false for others.
bool mapEnvironmentPath(const QString& s, Mapped* out)
{
    // The search starts at 1 to pass the opening percent sign. The closing one must end the path
    // or precede a slash, so "%TEMP%x" is refused.
    const qsizetype close = s.indexOf(QLatin1Char('%'), 1);
    if (close < 0 || (close + 1 < s.size() && s.at(close + 1) != QLatin1Char('/')))
        return false;
    const QString name = s.mid(1, close - 1);
    const QStringList rest = s.mid(close + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (isName(name, "USERPROFILE")) {
        *out = underProfile(rest);
        return true;
    }
    if (isName(name, "TEMP") || isName(name, "TMP")) {
        *out = {SuitePaths::temp(), rest};
        return true;
    }
    return false;
}

// The existing entry of folder named like name without regard to case: the exact name
// first, else the first match in name order; name itself when nothing matches.
QString matchEntry(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // In a folder that does not exist yet, the name keeps the spelling it was given.
    if (!dir.exists() || QFileInfo::exists(dir.filePath(name)))
        return name;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return name;
}

// Makes the folder absolute and removes "." and ".." parts, so components can be appended to it as
// text.
QString cleanBase(const QString& base)
{
    return QDir::cleanPath(QDir(base).absolutePath());
}

} // namespace

QString SuitePaths::home()
{
    const QString env = qEnvironmentVariable("TARVEL_HOME");
    if (!env.isEmpty())
        return cleanBase(env);
    return cleanBase(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tarvel"));
}

QString SuitePaths::userProfile()
{
    return cleanBase(QDir::homePath());
}

QString SuitePaths::desktop()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return cleanBase(location.isEmpty() ? QDir::homePath() + QStringLiteral("/Desktop") : location);
}

QString SuitePaths::temp()
{
    return cleanBase(QDir::tempPath());
}

QString SuitePaths::resolveUnder(const QString& base, const QString& relative)
{
    const QString root = cleanBase(base);
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Remembered here because splitting drops empty parts, and with them a final slash. A leading
    // slash is lost too, so "/x" and "x" both land below base.
    const bool trailing = rel.endsWith(QLatin1Char('/'));
    QStringList resolved;
    QString current = root;
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // "a/../b" is fine, but in "a/../.." the second ".." finds nothing left to remove and
            // throws.
            if (resolved.isEmpty())
                throw EInOutError(QStringLiteral("La ruta \"%1\" sale de la carpeta %2").arg(relative, root));
            resolved.removeLast();
            current = resolved.isEmpty() ? root : root + QLatin1Char('/') + resolved.join(QLatin1Char('/'));
            continue;
        }
        // current holds the spelling found so far, so each lookup happens in the folder that
        // really exists.
        resolved << matchEntry(current, part);
        current += QLatin1Char('/') + resolved.last();
    }
    QString out = resolved.isEmpty() ? root : root + QLatin1Char('/') + resolved.join(QLatin1Char('/'));
    if (trailing && !out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

QString SuitePaths::toLocal(const QString& suitePath)
{
    if (suitePath.isEmpty())
        return suitePath;
    QString s = suitePath;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    Mapped mapped;
    if (isDriveLetterPath(s))
        mapped = mapDrivePath(s);
    else if (!(s.startsWith(QLatin1Char('%')) && mapEnvironmentPath(s, &mapped)))
        return s;
    // A ".." is still in place here and counts from the mapped base: "C:/Temp/../x" throws instead
    // of reaching drive_c.
    QString out = resolveUnder(mapped.base, mapped.rest.join(QLatin1Char('/')));
    // Joining the components lost the final slash, so "C:/Temp/" gets it back here.
    if (s.endsWith(QLatin1Char('/')) && !out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

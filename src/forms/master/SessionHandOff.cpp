/*
 * Takes the two traces of a menu launch and judges from them and the login result whether the
 * start is refused. take clears what it reads, so call it once and keep its result for refused.
 */
#include "forms/master/SessionHandOff.h"

#include "session/THwParamsLibrary.h"
#include "platform/core/Exception.h"
#include "platform/core/TIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString SessionHandOff::registryFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tarvel/registry.ini"));
}

QString SessionHandOff::takeRegistryValue()
{
    const QString file = registryFile();
    if (!QFileInfo::exists(file))
        return QString();
    TIniFile ini(file);
    if (!ini.sectionExists(registryKey()))
        return QString();
    const QString value = ini.readString(registryKey(), registryValueName());
    try {
        // Emptied, not deleted: the section stays and the next read yields an empty text.
        ini.writeString(registryKey(), registryValueName(), QString());
    } catch (const Exception&) {
        // A read-only file still gave its value; the next start sees it again.
    }
    return value;
}

SessionHandOff::Texts SessionHandOff::take()
{
    Texts t;
    t.launchText = THwParamsLibrary::takeLaunchText();
    t.registryValue = takeRegistryValue();
    return t;
}

bool SessionHandOff::refused(const Texts& texts, int loginResult)
{
    // One text is enough to pass: with a launch text and login result 2 the start goes on, and
    // with both texts empty a result of 0 passes too.
    return texts.launchText.isEmpty() && texts.registryValue.isEmpty() && loginResult == 2;
}

QString SessionHandOff::refusedMessage()
{
    return QStringLiteral("No ha ejecutado el programa a través del Menú TARVEL HCM o el tiempo de sesión ha sido superado.");
}

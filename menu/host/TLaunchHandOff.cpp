/*
 * Hands a launch text to a started program through two independent stores, the HwParams library
 * and an INI file in the user's config folder. leave writes the same text to both and reports each
 * outcome separately, so one can fail while the other succeeds. withdraw goes through the same two
 * stores with an empty text.
 */
#include "menu/host/TLaunchHandOff.h"

#include "platform/core/Exception.h"
#include "platform/core/TIniFile.h"

#include "tarvel/HwParams.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>
#include <QUuid>

namespace {

// SetParams of the parameters library; false when the library or the function is missing
// or the store refused the text.
bool setParams(const QString& text, const QString& libraryFolder, QString& problem)
{
    QLibrary library;
    const QString besides = QDir(libraryFolder).filePath(QStringLiteral("libHwParams.so"));
    // Without a copy in libraryFolder the bare name is used, to which QLibrary adds the platform's
    // prefix and suffix before searching the system's library paths.
    library.setFileName(!libraryFolder.isEmpty() && QFileInfo(besides).isFile() ? besides : QStringLiteral("HwParams"));
    if (!library.load()) {
        problem = QStringLiteral("No se encontró la librería de parámetros HwParams: %1").arg(library.errorString());
        return false;
    }
    auto set = reinterpret_cast<HwSetParamsFunction>(library.resolve("SetParams"));
    const bool stored = set && set(reinterpret_cast<const char16_t*>(text.utf16())) == 0;
    if (!stored)
        problem = QStringLiteral("La librería de parámetros HwParams no guardó el texto de inicio.");
    // The library keeps the text in a file, so unloading it loses nothing.
    library.unload();
    return stored;
}

} // namespace

QString TLaunchHandOff::registryFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tarvel/registry.ini"));
}

QString TLaunchHandOff::newLaunchText(const QString& programCode)
{
    // The fresh UUID makes two starts of the same program leave different texts.
    return programCode + u' ' + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TLaunchHandOff::Result TLaunchHandOff::leave(const QString& launchText, const QString& libraryFolder)
{
    Result r;
    r.parameters = setParams(launchText, libraryFolder, r.problem);
    try {
        QDir().mkpath(QFileInfo(registryFile()).absolutePath());
        TIniFile(registryFile()).writeString(registryKey(), registryValue(), launchText);
        r.registry = true;
    } catch (const Exception& e) {
        r.problem = QStringLiteral("No se pudo escribir el registro del usuario: %1").arg(e.message());
    }
    return r;
}

void TLaunchHandOff::withdraw(const QString& libraryFolder)
{
    QString ignored;
    // An empty text makes SetParams clear its store.
    setParams(QString(), libraryFolder, ignored);
    try {
        TIniFile ini(registryFile());
        // An absent value stays absent instead of being created empty.
        if (ini.valueExists(registryKey(), registryValue()))
            ini.writeString(registryKey(), registryValue(), QString());
    } catch (const Exception&) {
        // Nothing to withdraw from a registry that cannot be written.
    }
}

QString TLaunchHandOff::registryText()
{
    return TIniFile(registryFile()).readString(registryKey(), registryValue());
}

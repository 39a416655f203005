#include "exports/ExportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

ExportFile::ExportFile(const QString& target) : m_target(QFileInfo(target).absoluteFilePath())
{
    const QFileInfo info(m_target);
    if (info.isDir())
        throw EInOutError(QStringLiteral("No fue posible crear el archivo \"%1\": es una carpeta.").arg(m_target));
    if (!info.dir().exists())
        throw EInOutError(QStringLiteral("No fue posible crear el archivo \"%1\": la carpeta no existe.").arg(m_target));
    // The temporary name is reserved by creating it; the writer then writes over it.
    QTemporaryFile reserve(info.dir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(info.fileName())));
    reserve.setAutoRemove(false);
    if (!reserve.open())
        throw EInOutError(
            QStringLiteral("No fue posible crear el archivo \"%1\": %2").arg(m_target, reserve.errorString()));
    m_temp = reserve.fileName();
    reserve.close();
}

ExportFile::~ExportFile()
{
    // A writer still holding the temporary name may have written it again after a
    // failure was reported: it goes here, after the writer.
    if (!m_committed)
        discard();
}

QString ExportFile::folder() const
{
    return QFileInfo(m_target).absolutePath();
}

void ExportFile::commit()
{
    // rename(2) replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_committed = true;
}

void ExportFile::discard()
{
    if (!m_temp.isEmpty())
        QFile::remove(m_temp);
}

void ExportFile::fail(const QString& reason)
{
    discard();
    throw EInOutError(QStringLiteral("No fue posible escribir el archivo \"%1\": %2\rSe eliminó el archivo incompleto.")
                          .arg(m_target, reason));
}

void ExportFile::stopped()
{
    discard();
    throw EExportStopped(stoppedMessage());
}

QString ExportFile::stoppedMessage()
{
    return QStringLiteral("Exportación detenida por el usuario.\rSe eliminó el archivo incompleto.");
}

/*
 * Fills the struct from the kernel's memory text and the current folder's volume. A source that
 * cannot be read leaves its figures at 0 instead of raising an error.
 */
#include "dialogs/WorkstationInfo.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStorageInfo>

namespace {

qint64 memInfoValue(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> parts = line.mid(key.size()).simplified().split(' ');
        bool ok = false;
        const qint64 v = parts.value(0).toLongLong(&ok);
        return ok && v > 0 ? v : 0;
    }
    return 0;
}

} // namespace

WorkstationInfo WorkstationInfo::fromMemInfo(const QByteArray& text)
{
    WorkstationInfo info;
    info.totalMemoryKb = memInfoValue(text, "MemTotal:");
    const qint64 available = memInfoValue(text, "MemAvailable:");
    // Adding half the total before dividing rounds to the nearest percent: 8000 total with 3000
    // available gives (500000 + 4000) / 8000 = 63. The test prevents a division by zero and a
    // negative load.
    if (info.totalMemoryKb > 0 && available <= info.totalMemoryKb)
        info.memoryLoad = int(((info.totalMemoryKb - available) * 100 + info.totalMemoryKb / 2) / info.totalMemoryKb);
    return info;
}

WorkstationInfo WorkstationInfo::current()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    WorkstationInfo info;
    if (meminfo.open(QIODevice::ReadOnly))
        info = fromMemInfo(meminfo.readAll());
    const QStorageInfo disk(QDir::currentPath());
    if (disk.isValid())
        info.freeDiskMb = disk.bytesAvailable() / (1024 * 1024);
    return info;
}

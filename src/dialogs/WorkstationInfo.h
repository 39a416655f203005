#pragma once
// Figures of this workstation shown by the about box: physical memory, how much of it is
// in use, and the free space of the current folder's file system.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct WorkstationInfo {
    qint64 totalMemoryKb = 0;
    // Percentage of physical memory in use (0..100).
    int memoryLoad = 0;
    qint64 freeDiskMb = 0;

    // Reads /proc/meminfo and the current folder's file system.
    static WorkstationInfo current();
    // Memory figures from the text of /proc/meminfo ("MemTotal:" and "MemAvailable:", in
    // kB); zero when they are missing.
    static WorkstationInfo fromMemInfo(const QByteArray& text);
};

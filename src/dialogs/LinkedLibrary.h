#pragma once
// One run-time library of the suite found on this workstation: a row of the linked
// libraries dialog.
#include <QDateTime>
#include <QString>

struct LinkedLibrary {
    // The package's file name as the suite knows it ("libHwError.so").
    QString name;
    // The folder of the file found (or loaded).
    QString folder;
    // "1.2.3", from the file name's suffix or the soname; "-" when there is none.
    QString version;
    // The file's modification time.
    QDateTime modified;
    // Loaded in this process.
    bool loaded = false;
};

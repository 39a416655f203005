#pragma once
// The suite's help pages on this workstation: the folder the help settings name, and the
// pages shipped with the program, put there at its first start.
//
// "c:\Tarvel\Version\help.ini", section AYUDAS, key ServidorWeb: the help folder is that
// value + "\Ayudas", or "C:\TarveL\Ayuda" without a value. A workstation without the file
// gets one that names the suite's own tree ("C:\Tarvel", so the pages live in
// $TARVEL_HOME/Ayudas); a file an administrator wrote is left as it is.
//
//     SuiteHelp::install();                                    // at start-up
//     const QString page = SuiteHelp::localPath("KBiZelcu.html");
#include <QString>
#include <QStringList>

class SuiteHelp {
public:
    // The settings file, as the suite names it.
    static QString settingsFile();
    // The help folder, as a suite path ("C:\Tarvel\Ayudas").
    static QString folder();
    // The local path of a page of the help folder; the name cannot leave the folder
    // (EInOutError otherwise).
    static QString localPath(const QString& page);
    // The pages shipped with the program (file names).
    static QStringList shippedPages();

    // Writes the settings file when there is none, then installPages().
    static QStringList install();
    // Copies each shipped page into the help folder the settings name now, when it is
    // missing there or is an older copy of a shipped page (a page someone else wrote is
    // never replaced). Returns the local paths written; a folder that cannot be written is
    // reported as a warning and skipped, so the program still starts.
    static QStringList installPages();
};

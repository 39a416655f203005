#pragma once
// Maps the workstation paths the suite uses to this machine:
//   "C:\Tarvel\Version\Textos.ini"          -> $TARVEL_HOME/Version/Textos.ini
//   "%USERPROFILE%\Desktop\x", "C:\Users\ana\Escritorio\x", "<home>\Desktop\x"
//                                           -> <desktop folder>/x
//   "%USERPROFILE%\x", "C:\Users\ana\x"     -> <home>/x
//   "%TEMP%\x", "C:\Windows\Temp\x", "C:\Temp\x", "...\AppData\Local\Temp\x"
//                                           -> <temporary folder>/x
//   "D:\Otro\x" (any other drive path)      -> $TARVEL_HOME/drive_d/Otro/x
//   "/home/ana/x", "relative/x"             -> unchanged (backslashes become slashes)
// TARVEL_HOME defaults to ~/.local/share/tarvel (the XDG data folder). Below the mapped
// base, each component is matched against the existing entries without regard to case
// ("Version/TEXTOS.INI" finds "version/Textos.ini"); names that do not exist are kept as
// written. A ".." that would climb out of the base throws EInOutError, so a name typed
// by the user cannot reach files outside the tree. A trailing separator is kept.
#include <QString>

class SuitePaths {
public:
    // The root of the suite's tree (TARVEL_HOME).
    static QString home();
    // The user's profile folder and desktop folder.
    static QString userProfile();
    static QString desktop();
    static QString temp();

    // The local path of a suite path; see above.
    static QString toLocal(const QString& suitePath);
    // base joined with relative (backslashes or slashes), matched without regard to case
    // and kept inside base.
    static QString resolveUnder(const QString& base, const QString& relative);
};

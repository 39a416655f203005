#pragma once
// What the suite menu leaves for a program it starts, so that the program can tell it was
// launched from the menu: the launch text in the parameters library (SetParams of
// libHwParams.so) and the same text in the user's registry value "CoSymUndoAsq"/"CusVerK".
// The registry of the current user is an INI file under the user's config folder:
// $XDG_CONFIG_HOME/tarvel/registry.ini (default ~/.config/tarvel/registry.ini), one section
// per key path, one entry per value:
//
//     [CoSymUndoAsq]
//     CusVerK=KBiZelcu 3f2c...
//
// The program reads both and empties them, so each launch text serves one start.
#include <QString>

class TLaunchHandOff {
public:
    static QString registryKey() { return QStringLiteral("CoSymUndoAsq"); }
    static QString registryValue() { return QStringLiteral("CusVerK"); }
    static QString registryFile();

    // A new launch text for a start of the program.
    static QString newLaunchText(const QString& programCode);

    struct Result {
        bool parameters = false;  // SetParams took the text
        bool registry = false;    // the registry value holds it
        QString problem;          // what failed, for the status line
    };
    // Leaves the text in both places. libHwParams.so is looked for in libraryFolder first.
    static Result leave(const QString& launchText, const QString& libraryFolder);
    // Empties both places again (a start that failed leaves nothing behind).
    static void withdraw(const QString& libraryFolder);

    // The registry value as it stands.
    static QString registryText();
};

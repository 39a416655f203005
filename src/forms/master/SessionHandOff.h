#pragma once
// The check that the program was started by the suite's menu: the menu leaves a launch
// text in the parameters library and a value under the user's registry key
// "CoSymUndoAsq" (an INI file in the user's config folder); both are consumed at once so
// they serve one start only.
//
//     SessionHandOff::Texts t = SessionHandOff::take();
//     if (SessionHandOff::refused(t, loginResult)) throw Exception(SessionHandOff::refusedMessage());
#include <QString>

class SessionHandOff {
public:
    struct Texts {
        QString launchText;
        QString registryValue;
    };

    // Reads and clears both texts.
    static Texts take();
    // Reads the registry value "CusVerK" and overwrites it with an empty text; empty when
    // the key does not exist.
    static QString takeRegistryValue();
    // Both texts empty while the server asked for a menu launch (login result 2).
    static bool refused(const Texts& texts, int loginResult);
    static QString refusedMessage();

    // The user's registry file: $XDG_CONFIG_HOME/tarvel/registry.ini.
    static QString registryFile();
    static QString registryKey() { return QStringLiteral("CoSymUndoAsq"); }
    static QString registryValueName() { return QStringLiteral("CusVerK"); }
};

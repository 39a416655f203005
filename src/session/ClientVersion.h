#pragma once
// The host's version and build date-time, passed at load time as one text "version;date".
#include <QString>

struct ClientVersion {
    QString version;
    QString date;

    // Splits at ";": the text before the first ";" is the version, the text between the
    // first and the second ";" the date; anything after a second ";" is dropped and a
    // missing part stays empty. Nothing is trimmed.
    static ClientVersion split(const QString& text);
};

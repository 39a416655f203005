/*
 * Cuts the text by position at its first two semicolons, so either part may come out empty without
 * an error.
 */
#include "session/ClientVersion.h"

ClientVersion ClientVersion::split(const QString& text)
{
    ClientVersion result;
    const qsizetype first = text.indexOf(u';');
    if (first < 0) {
        result.version = text;
        return result;
    }
    result.version = text.left(first);
    const qsizetype second = text.indexOf(u';', first + 1);
    // For "14;d;x", first is 2 and second is 4, so mid(3, 1) gives "d".
    result.date = second < 0 ? text.mid(first + 1) : text.mid(first + 1, second - first - 1);
    return result;
}

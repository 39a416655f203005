/*
 * Turns a user type and its permission letters into nine flags, and the flags back into letters.
 */
#include "session/UserPermissions.h"

namespace {

bool granted(const QString& letters, qsizetype index)
{
    // A text that ends early grants nothing further: "SSN" gives the first two permissions and no
    // others.
    return index < letters.size() && letters.at(index) == u'S';
}

QChar letter(bool value)
{
    return value ? u'S' : u'N';
}

} // namespace

UserPermissions UserPermissions::derive(const QString& userType, const QString& letters)
{
    UserPermissions p;
    // An auditor returns before a letter is read, so the letters cannot widen these rights.
    if (userType == QLatin1String("A")) {
        p.consult = true;
        p.print = true;
        return p;
    }
    const bool full = userType == QLatin1String("D");
    p.edit = full || granted(letters, 0);
    p.insert = full || granted(letters, 1);
    p.remove = full || granted(letters, 2);
    p.consult = full || granted(letters, 3);
    p.print = full || granted(letters, 4);
    p.updateByRecord = granted(letters, 5);
    p.updateGeneral = granted(letters, 6);
    p.deleteByRecord = granted(letters, 7);
    p.deleteGeneral = granted(letters, 8);
    // Whoever may not consult may neither edit nor print.
    if (!p.consult) {
        p.edit = false;
        p.print = false;
    }
    return p;
}

QString UserPermissions::letters() const
{
    QString text;
    // This order must match the indexes read in derive, since a letter is known by its position
    // alone.
    for (bool value : {edit, insert, remove, consult, print, updateByRecord, updateGeneral, deleteByRecord, deleteGeneral})
        text.append(letter(value));
    return text;
}

#pragma once
// The effective permissions of the session user, derived from the user-type letter and the
// nine permission letters F1..F9 that follow it in the permission text:
//   type "C": each permission is its letter;
//   type "D": edit, insert, delete, consult and print are granted, the group permissions
//             are their letters;
//   type "A" (auditor): only consult and print.
// A letter the text does not carry, or any letter other than "S", counts as "N". Without
// the consult permission, edit and print are withdrawn too.
#include <QString>

struct UserPermissions {
    bool edit = false;            // P1
    bool insert = false;          // P2
    bool remove = false;          // P3 (delete)
    bool consult = false;         // P4
    bool print = false;           // P5
    bool updateByRecord = false;  // P6
    bool updateGeneral = false;   // P7
    bool deleteByRecord = false;  // P8
    bool deleteGeneral = false;   // P9

    static UserPermissions derive(const QString& userType, const QString& letters);

    // The nine permissions as "S"/"N" letters, P1 first.
    QString letters() const;

    bool operator==(const UserPermissions&) const = default;
};

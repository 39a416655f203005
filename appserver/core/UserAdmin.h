#pragma once
// What an administrator does to a user's login (tarvel-appserver --block, --unblock,
// --set-password). Each change raises the user's generation (SV_USERS.GEN_USUA), so the
// sessions the user had end on their next call (ServerCore checks it on every call).
//
//     UserAdmin::block(database, u"CONSULTA"_s, u"Retired"_s);   // false: no such user
#include <QString>

class Database;

class UserAdmin {
public:
    // Blocks the user: no login succeeds (and it answers as a wrong password does).
    static bool block(Database& database, const QString& user, const QString& message = {});
    // Lifts a block and every wait that failed logins earned, from every source.
    static bool unblock(Database& database, const QString& user);
    // Stores a new password (as a salted slow hash) and lifts the waits of failed logins.
    static bool setPassword(Database& database, const QString& user, const QString& password);
};

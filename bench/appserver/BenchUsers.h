#pragma once
// Users of their own for benchmark clients: BENCH001, BENCH002, ... with every row TARVEL
// has in the user tables (name, companies, login data, rights), so each client process or
// thread logs in as a different user, as a site's users do, and the per-user bounds of the
// server do not mix the clients up.
#include <QSqlDatabase>
#include <QString>

class BenchUsers {
public:
    static QString code(int i); // 0 -> "BENCH001"
    // Replaces the BENCH users in db (the schema already on its search path) by count copies
    // of TARVEL. postgres: the driver reports table names in lower case. Throws on failure.
    static void add(QSqlDatabase& db, bool postgres, int count);
};

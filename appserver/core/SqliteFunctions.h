#pragma once
// SQLite's built-in UPPER and LOWER change ASCII letters only, so the suite's
// case-insensitive searches ("UPPER(NOM_MPIO) LIKE UPPER(...)") miss names with accents
// such as "Bogotá". These replacements change every letter, as PostgreSQL does.
#include <QSqlDatabase>

namespace sqlitefunctions {

// Installs Unicode UPPER and LOWER on an open QSQLITE connection; throws EDatabaseError
// when the connection is not SQLite or the functions cannot be installed.
void installUnicodeCase(QSqlDatabase& db);

} // namespace sqlitefunctions

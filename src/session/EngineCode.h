#pragma once
// Database engine codes of the suite: "MSSQL", "ORA" (Oracle) and "PG" (PostgreSQL).
#include <QString>

namespace enginecode {

inline const QString kMsSql = QStringLiteral("MSSQL");
inline const QString kOracle = QStringLiteral("ORA");
inline const QString kPostgres = QStringLiteral("PG");

// A code received from outside, upper-cased and trimmed; "ORACLE" counts as "ORA" and any
// other text gives an empty code.
QString normalize(const QString& code);

} // namespace enginecode

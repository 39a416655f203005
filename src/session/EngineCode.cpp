/*
 * Maps outside spellings onto the known engine codes by exact match, so an empty result tells the
 * caller the engine is unknown.
 */
#include "session/EngineCode.h"

#include "session/SuiteText.h"

namespace enginecode {

QString normalize(const QString& code)
{
    const QString upper = suitetext::trim(code).toUpper();
    if (upper == kOracle || upper == QLatin1String("ORACLE"))
        return kOracle;
    if (upper == kMsSql)
        return kMsSql;
    if (upper == kPostgres)
        return kPostgres;
    return QString();
}

} // namespace enginecode

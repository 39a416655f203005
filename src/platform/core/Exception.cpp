/*
 * Throws EAbort with a fixed message, so control never returns.
 */
#include "platform/core/Exception.h"

void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}

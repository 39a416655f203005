/*
 * Tests e against the known families in a fixed order, the first match winning, and throws a new
 * object that carries only the given message.
 */
#include "data/ExceptionWrap.h"

namespace exceptionwrap {

void raiseAs(const Exception& e, const QString& message)
{
    if (dynamic_cast<const EAccessDenied*>(&e))
        throw EAccessDenied(message);
    if (dynamic_cast<const ERemoteError*>(&e))
        throw ERemoteError(message);
    if (dynamic_cast<const EDatabaseError*>(&e))
        throw EDatabaseError(message);
    if (dynamic_cast<const EConvertError*>(&e))
        throw EConvertError(message);
    throw Exception(message);
}

} // namespace exceptionwrap

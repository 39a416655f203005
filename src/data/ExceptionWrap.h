#pragma once
// Raises an error again with a text of its own while keeping its family, so a handler
// that catches database errors still catches the wrapped one.
#include "platform/core/Exception.h"

namespace exceptionwrap {

// An exception of e's family (EAccessDenied, ERemoteError, EDatabaseError, EConvertError;
// Exception for any other) with the message.
[[noreturn]] void raiseAs(const Exception& e, const QString& message);

} // namespace exceptionwrap

#pragma once
// The exchange with the application server broke off after the request may have reached
// it: the call timed out or the connection closed before the whole answer arrived. The
// server may have done the work; only requests it recognises when repeated (applies carry
// a request identity) are sent again.
#include "platform/core/Exception.h"

TARVEL_EXCEPTION(EConnectionLost, ERemoteError)

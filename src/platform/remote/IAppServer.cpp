#include "platform/remote/IAppServer.h"

#pragma once
// The server of protocol "LOCAL" runs in the program's own process. Its code (the server
// core) is linked only into the programs that offer that protocol: the module library, the
// menu and the tests install its factory once at start-up (localserver/TInProcessServer.h),
// and the local component asks for a server here. Without a factory, "LOCAL" is refused.
//
//     InProcessServer::install([] { return myServer(); });
//     AppServerPtr server = InProcessServer::create();
#include "platform/remote/IAppServer.h"

#include <functional>

namespace InProcessServer {

using Factory = std::function<AppServerPtr()>;

// Sets the factory every later create() uses; returns the one it replaces.
Factory install(Factory factory);
bool isInstalled();
// A new connection to the in-process server; throws ERemoteError when no factory is
// installed.
AppServerPtr create();

} // namespace InProcessServer

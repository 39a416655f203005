// Compiled into the tests that run the program's in-process server (tarvel_add_test
// LOCAL_SERVER): protocol LOCAL is served there, as the module library and the menu do at
// their start.
#include "localserver/TInProcessServer.h"

namespace {

const bool g_installed = (TInProcessServer::install(), true);

} // namespace

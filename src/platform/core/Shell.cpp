/*
 * Hands out the shell that was set, or a shared XdgShell built on first use when there is none.
 */
#include "platform/core/Shell.h"

#include "platform/core/XdgShell.h"

#include <atomic>

namespace {

std::atomic<IShell*> g_shell{nullptr};

IShell& defaultShell()
{
    static XdgShell shell;
    return shell;
}

} // namespace

IShell& Shell::instance()
{
    IShell* s = g_shell.load();
    return s ? *s : defaultShell();
}

IShell* Shell::set(IShell* shell)
{
    return g_shell.exchange(shell);
}

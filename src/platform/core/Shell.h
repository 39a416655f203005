#pragma once
// The process-wide shell: an XdgShell unless one was set.
//
//     RecordingShell shell;
//     Shell::Scope scope(shell);
//     Shell::instance().openUrl("https://example.org");   // recorded, nothing starts
#include "platform/core/IShell.h"

class Shell {
public:
    static IShell& instance();
    // Sets the shell (nullptr: the default) and returns the previous one; the caller keeps
    // ownership.
    static IShell* set(IShell* shell);

    class Scope {
    public:
        explicit Scope(IShell& shell) : m_previous(Shell::set(&shell)) {}
        ~Scope() { Shell::set(m_previous); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        IShell* m_previous;
    };
};

#pragma once
// Where widgets send the errors they catch in their event handlers (a field that rejects
// the typed text, a post that fails when the cursor leaves a row). An exception cannot
// leave a Qt event handler, so widgets report it here and carry on; the program installs a
// handler that shows it (the master form passes it to the suite's error library). EAbort
// is silent and never reaches the handler. Without a handler the message is logged.
//
//     UiErrors::Scope scope([&](const Exception& e) { shown << e.message(); });
#include "platform/core/Exception.h"

#include <functional>

class UiErrors {
public:
    using Handler = std::function<void(const Exception&)>;

    // Reports the exception being handled (call inside a catch block) or a given one.
    static void reportCurrent();
    static void report(const std::exception& e);

    static Handler setHandler(Handler handler);

    // Runs f, reporting what it throws: for callbacks called from event handlers.
    template <typename F>
    static void guard(F&& f)
    {
        try {
            f();
        } catch (...) {
            reportCurrent();
        }
    }

    class Scope {
    public:
        explicit Scope(Handler handler) : m_previous(UiErrors::setHandler(std::move(handler))) {}
        ~Scope() { UiErrors::setHandler(std::move(m_previous)); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Handler m_previous;
    };
};

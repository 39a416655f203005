#pragma once
// Where widgets send the errors they catch in their event handlers (a field that rejects
// the typed text, a post that fails when the cursor leaves a row). An exception cannot
// leave a Qt event handler, so widgets report it here and carry on; the program installs a
// handler that shows it (the master form passes it to the suite's error library). EAbort
// is silent and never reaches the handler. Without a handler the message is logged.
// Every handler the framework connects (buttons, actions, grid and editor signals,
// deferred calls) runs through guard, so nothing a handler raises leaves the event loop.
//
//     UiErrors::Scope scope([&](const Exception& e) { shown << e.message(); });
//     UiErrors::connect(action, &QAction::triggered, form, [this] { exportText(); });
#include "platform/core/Exception.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <type_traits>
#include <utility>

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

    // Connects a signal to f through guard. f takes the signal's arguments or none.
    template <typename Sender, typename Signal, typename F>
    static QMetaObject::Connection connect(const Sender* sender, Signal signal, const QObject* context, F f)
    {
        return QObject::connect(sender, signal, context, [f = std::move(f)](auto&&... args) mutable {
            guard([&] {
                if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                    f(std::forward<decltype(args)>(args)...);
                else
                    f();
            });
        });
    }

    // Runs f once from the event loop, through guard, while context lives.
    template <typename F>
    static void later(const QObject* context, F f)
    {
        QTimer::singleShot(0, context, [f = std::move(f)]() mutable { guard(f); });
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

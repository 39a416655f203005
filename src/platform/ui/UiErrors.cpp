/*
 * Turns what a handler threw into one Exception and passes it to the installed handler or the log.
 * The handler lives in a function-local static, ready at first use.
 */
#include "platform/ui/UiErrors.h"

#include <QtDebug>

namespace {
UiErrors::Handler& currentHandler()
{
    static UiErrors::Handler h;
    return h;
}
} // namespace

UiErrors::Handler UiErrors::setHandler(Handler handler)
{
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

void UiErrors::report(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    const auto* ours = dynamic_cast<const Exception*>(&e);
    // Built even when unused, so that ex can refer to it until the call ends.
    const Exception wrapped(QString::fromUtf8(e.what()));
    const Exception& ex = ours ? *ours : wrapped;
    if (currentHandler())
        currentHandler()(ex);
    else
        qWarning("%s: %s", ex.className(), qPrintable(ex.message()));
}

void UiErrors::reportCurrent()
{
    try {
        // Rethrows the active exception to learn its type; with none active this would terminate
        // the program.
        throw;
    } catch (const std::exception& e) {
        report(e);
    } catch (...) {
        report(Exception(QStringLiteral("Error desconocido")));
    }
}

/*
 * Answers a request by calling the handler that is set, on the caller's own thread. Each entry
 * point first tries the handler whose result it can return unchanged, and otherwise converts:
 * roundTrip() encodes a response, exchange() decodes bytes.
 */
#include "platform/remote/LocalTransport.h"

#include "platform/core/Exception.h"

#include <QCoreApplication>

namespace {

template <typename Run>
auto guarded(Run run)
{
    try {
        return run();
    } catch (const Exception&) {
        // Rethrown unchanged, so the exception keeps its class for callers that catch by it.
        throw;
    } catch (const std::exception& e) {
        throw ERemoteError(QCoreApplication::translate("LocalTransport", "The in-process application server failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

[[noreturn]] void detached()
{
    throw ERemoteError(QCoreApplication::translate("LocalTransport", "No in-process application server is attached"));
}

} // namespace

QByteArray LocalTransport::roundTrip(const QByteArray& request)
{
    if (m_handler)
        return guarded([&] { return m_handler(request); });
    if (m_responseHandler)
        return guarded([&] { return encodeResponse(m_responseHandler(request, WireLimits{})); });
    detached();
}

WireResponse LocalTransport::exchange(const QByteArray& request, const WireLimits& limits)
{
    if (m_responseHandler)
        return guarded([&] { return m_responseHandler(request, limits); });
    // Only the handler runs guarded; what decodeResponse() throws leaves here unwrapped.
    if (m_handler)
        return decodeResponse(guarded([&] { return m_handler(request); }), limits);
    detached();
}

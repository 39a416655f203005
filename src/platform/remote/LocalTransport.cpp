#include "platform/remote/LocalTransport.h"

#include "platform/core/Exception.h"

#include <QCoreApplication>

QByteArray LocalTransport::roundTrip(const QByteArray& request)
{
    if (!m_handler)
        throw ERemoteError(QCoreApplication::translate("LocalTransport", "No in-process application server is attached"));
    try {
        return m_handler(request);
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& e) {
        throw ERemoteError(QCoreApplication::translate("LocalTransport", "The in-process application server failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
